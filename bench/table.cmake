kivo_add_bench(table_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TableBench.cpp LINK kivo_app kivo_rundump kivo_mkreaderfix)
if(TARGET table_bench)
    # The installation gets the built reader libraries: the opening checks the run through them.
    target_compile_definitions(table_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(table_bench kivo_expimp kivo_login)
endif()
target_include_directories(table_bench PRIVATE ${CMAKE_SOURCE_DIR})
