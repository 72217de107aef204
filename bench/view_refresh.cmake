# Switching the active process on run 2: the main window's view refresh over the workflow tree controller.
kivo_add_bench(view_refresh_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ViewRefreshBench.cpp LINK kivo_app
               kivo_rundump kivo_mkreaderfix)
if(TARGET view_refresh_bench)
    # The installation gets the built reader libraries: the opening checks the run through them.
    target_compile_definitions(view_refresh_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(view_refresh_bench kivo_expimp kivo_login)
endif()
target_include_directories(view_refresh_bench PRIVATE ${CMAKE_SOURCE_DIR})
