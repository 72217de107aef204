kivo_add_bench(judging_kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JudgingKindsBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/TestRun.cpp LINK kivo_engine)
target_include_directories(judging_kinds_bench PRIVATE ${CMAKE_SOURCE_DIR})
