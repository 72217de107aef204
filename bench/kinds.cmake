kivo_add_bench(kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/KindsBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/TestRun.cpp LINK kivo_engine)
target_include_directories(kinds_bench PRIVATE ${CMAKE_SOURCE_DIR})
