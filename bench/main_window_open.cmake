# Opening the large generated run in the real main window. The program starts on the generated installation the
# way the main window's tests start it (tests' support library), with a QApplication on the offscreen platform.
if(KIVO_BUILD_GUI AND TARGET kivo_gui_test_support)
    add_executable(main_window_open_bench ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowOpenBench.cpp
                                          ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp)
    set_target_properties(main_window_open_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(main_window_open_bench PRIVATE ${KIVO_WARNINGS})
    target_compile_definitions(main_window_open_bench PRIVATE KIVO_BENCH_GUI)
    target_link_libraries(main_window_open_bench PRIVATE kivo_app_widgets kivo_gui_test_support benchmark::benchmark)
    target_include_directories(main_window_open_bench PRIVATE ${CMAKE_SOURCE_DIR})
    add_dependencies(main_window_open_bench kivo_expimp kivo_login CurveFitPackage)
endif()
