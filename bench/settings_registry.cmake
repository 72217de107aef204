kivo_add_bench(settings_registry_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsRegistryBench.cpp
               LINK kivo_settings kivo_engine_test_runs kivo_test_support)
target_include_directories(settings_registry_bench PRIVATE ${CMAKE_SOURCE_DIR})
