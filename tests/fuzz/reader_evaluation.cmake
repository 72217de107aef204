kivo_add_fuzz(reader_evaluation SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ReaderEvaluationFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/reader_evaluation LINK kivo_settings)
# The evaluation is applied to a run held in memory; its standard curves fit through the build's curve-fit library.
foreach(t reader_evaluation_replay reader_evaluation_fuzz)
    if(TARGET ${t})
        target_link_libraries(${t} PRIVATE kivo_engine_test_runs)
        target_compile_definitions(${t} PRIVATE KIVO_CURVEFIT_LIBRARY="$<TARGET_FILE:CurveFitPackage>")
        add_dependencies(${t} CurveFitPackage)
    endif()
endforeach()
