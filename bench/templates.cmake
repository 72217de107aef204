kivo_add_bench(templates_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TemplatesBench.cpp
               LINK kivo_settings kivo_dal_fixture)
target_include_directories(templates_bench PRIVATE ${CMAKE_SOURCE_DIR})
