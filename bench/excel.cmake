kivo_add_bench(excel_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ExcelExportBench.cpp LINK kivo_output)
target_include_directories(excel_bench PRIVATE ${CMAKE_SOURCE_DIR})
