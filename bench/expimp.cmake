kivo_add_bench(expimp_check SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ExpImpBench.cpp
               LINK kivo_bench_large_table kivo_readerlib_common kivo_dbfio Qt6::Core)
