kivo_add_fuzz(registry_json SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/RegistryJsonFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/registry_json LINK kivo_platform)
