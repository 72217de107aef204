# The print job's pages: placing a part, and 40 pages to a written PDF. Its own main makes the QGuiApplication that
# header and footer texts need, so it is no kivo_add_bench.
add_executable(print ${CMAKE_CURRENT_SOURCE_DIR}/PrintBench.cpp)
set_target_properties(print PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_compile_options(print PRIVATE ${KIVO_WARNINGS})
target_link_libraries(print PRIVATE kivo_output benchmark::benchmark)
