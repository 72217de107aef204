kivo_add_bench(layouts_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LayoutsBench.cpp
               LINK kivo_app kivo_settings kivo_engine_test_runs kivo_test_support kivo_rundump kivo_mkreaderfix)
if(TARGET layouts_bench)
    # Run 9 is opened as the program opens it: the hash check and signature verification through the reader
    # libraries built here.
    target_compile_definitions(layouts_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(layouts_bench kivo_expimp kivo_login)
endif()
target_include_directories(layouts_bench PRIVATE ${CMAKE_SOURCE_DIR})
