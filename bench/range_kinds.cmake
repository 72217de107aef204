kivo_add_bench(range_kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RangeKindsBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/TestRun.cpp LINK kivo_engine)
target_include_directories(range_kinds_bench PRIVATE ${CMAKE_SOURCE_DIR})
