if(KIVO_BUILD_GUI)
    # Charts are widgets: the GUI bench main (charts.cmake) makes a QApplication.
    add_executable(print_generator_bench ${CMAKE_CURRENT_SOURCE_DIR}/PrintGeneratorBench.cpp)
    set_target_properties(print_generator_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(print_generator_bench PRIVATE ${KIVO_WARNINGS})
    target_include_directories(print_generator_bench PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(print_generator_bench PRIVATE kivo_output_widgets kivo_charts_widgets benchmark::benchmark
                                                        kivo_bench_main_gui)
endif()
