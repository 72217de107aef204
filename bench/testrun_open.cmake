kivo_add_bench(testrun_open_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TestRunOpenBench.cpp LINK kivo_rundump kivo_mkreaderfix
               kivo_data)
if(TARGET testrun_open_bench)
    # The installation gets the built reader libraries: the opening checks the run through them.
    target_compile_definitions(testrun_open_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(testrun_open_bench kivo_expimp kivo_login)
endif()
target_include_directories(testrun_open_bench PRIVATE ${CMAKE_SOURCE_DIR})
