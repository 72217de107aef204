kivo_add_bench(dbase_read SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DbaseReadBench.cpp
               LINK kivo_bench_large_table kivo_data kivo_dbfio)
