# The print job's pages: placing a part, and 40 pages to a written PDF. Header and footer texts need a
# QGuiApplication: the bench main is compiled in here with it instead of linking kivo_bench_main.
add_executable(print ${CMAKE_CURRENT_SOURCE_DIR}/PrintBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp)
set_target_properties(print PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_compile_options(print PRIVATE ${KIVO_WARNINGS})
target_compile_definitions(print PRIVATE KIVO_BENCH_QTGUI)
target_link_libraries(print PRIVATE kivo_output benchmark::benchmark)
