kivo_add_bench(preview_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PreviewBench.cpp LINK kivo_calcdialogs kivo_engine_test_runs)
target_include_directories(preview_bench PRIVATE ${CMAKE_SOURCE_DIR})
