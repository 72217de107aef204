kivo_add_bench(sema_map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SemaMapBench.cpp
               LINK kivo_bench_large_table kivo_data kivo_dbfio)
