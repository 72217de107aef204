kivo_add_fuzz(ini_file SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/IniFileFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/ini_file LINK kivo_platform)
