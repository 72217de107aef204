kivo_add_fuzz(curvefit_results SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/targets/CurveFitResultsFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/curvefit_results LINK curvefit_core kivo_model)
