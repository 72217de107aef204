kivo_add_bench(kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/KindsBench.cpp LINK kivo_engine kivo_engine_test_runs)
target_include_directories(kinds_bench PRIVATE ${CMAKE_SOURCE_DIR})
