kivo_add_bench(calc_dialog_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CalcDialogBench.cpp LINK kivo_app kivo_calcdialogs
               kivo_rundump kivo_mkreaderfix)
if(TARGET calc_dialog_bench)
    # The installation gets the built reader libraries: the opening checks the run through them.
    target_compile_definitions(calc_dialog_bench PRIVATE KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
    add_dependencies(calc_dialog_bench kivo_expimp kivo_login)
endif()
target_include_directories(calc_dialog_bench PRIVATE ${CMAKE_SOURCE_DIR})
