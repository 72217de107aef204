kivo_add_bench(bench_curvefit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_curvefit.cpp LINK CurveFitPackage kivo_model)
