kivo_add_bench(layout_editor_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LayoutEditorBench.cpp LINK kivo_settings
               kivo_test_support)
target_include_directories(layout_editor_bench PRIVATE ${CMAKE_SOURCE_DIR})
