kivo_add_fuzz(installation_root SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/InstallationRootFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/installation_root LINK kivo_platform)
