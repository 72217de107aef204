kivo_add_bench(layouts_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LayoutsBench.cpp
               LINK kivo_settings kivo_engine_test_runs kivo_test_support)
target_include_directories(layouts_bench PRIVATE ${CMAKE_SOURCE_DIR})
