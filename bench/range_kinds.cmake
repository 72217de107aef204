kivo_add_bench(range_kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RangeKindsBench.cpp LINK kivo_engine kivo_engine_test_runs)
target_include_directories(range_kinds_bench PRIVATE ${CMAKE_SOURCE_DIR})
