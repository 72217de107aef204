# The print pages dialog on run 2 of the generated installation in the real main window (offscreen): the preview
# rebuild, page navigation and one margin-drag step.
if(KIVO_BUILD_GUI AND TARGET kivo_gui_test_support)
    add_executable(print_pages_dialog_bench ${CMAKE_CURRENT_SOURCE_DIR}/PrintPagesDialogBench.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp)
    set_target_properties(print_pages_dialog_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(print_pages_dialog_bench PRIVATE ${KIVO_WARNINGS})
    target_compile_definitions(print_pages_dialog_bench PRIVATE KIVO_BENCH_GUI)
    target_link_libraries(print_pages_dialog_bench PRIVATE kivo_app_widgets kivo_gui_test_support
                                                           benchmark::benchmark)
    target_include_directories(print_pages_dialog_bench PRIVATE ${CMAKE_SOURCE_DIR})
    add_dependencies(print_pages_dialog_bench kivo_expimp kivo_login CurveFitPackage)
endif()
