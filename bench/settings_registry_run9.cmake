# The settings registry on generated run 9 opened through the reader libraries.
kivo_add_bench(settings_registry_run9_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsRegistryRun9Bench.cpp
               LINK kivo_app kivo_rundump kivo_mkreaderfix kivo_engine_test_runs kivo_test_support)
if(TARGET settings_registry_run9_bench)
    target_compile_definitions(settings_registry_run9_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(settings_registry_run9_bench kivo_expimp kivo_login)
endif()
target_include_directories(settings_registry_run9_bench PRIVATE ${CMAKE_SOURCE_DIR})
