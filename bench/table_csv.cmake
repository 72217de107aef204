kivo_add_bench(table_csv_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TableCsvBench.cpp LINK kivo_views)
