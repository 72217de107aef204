kivo_add_bench(enzym_kin_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EnzymKinBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/TestRun.cpp LINK kivo_engine)
target_include_directories(enzym_kin_bench PRIVATE ${CMAKE_SOURCE_DIR})
# The enzyme fits go through the library beside the benchmark.
if(TARGET enzym_kin_bench)
    add_dependencies(enzym_kin_bench CurveFitPackage)
endif()
