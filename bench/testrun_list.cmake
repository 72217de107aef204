kivo_add_bench(testrun_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TestRunListBench.cpp LINK kivo_rundump kivo_mkreaderfix
               kivo_data kivo_dbfio kivo_app)
target_include_directories(testrun_list_bench PRIVATE ${CMAKE_SOURCE_DIR})
