kivo_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EngineBench.cpp LINK kivo_engine kivo_engine_test_runs)
target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR})
