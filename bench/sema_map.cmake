kivo_add_bench(sema_map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SemaMapBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LargeTable.cpp
               LINK kivo_data kivo_dbfio)
