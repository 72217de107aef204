kivo_add_fuzz(reader_evaluation SOURCE ${CMAKE_CURRENT_LIST_DIR}/ReaderEvaluationFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/reader_evaluation LINK kivo_settings)
# The evaluation is applied to a run held in memory.
foreach(t reader_evaluation_replay reader_evaluation_fuzz)
    if(TARGET ${t})
        target_link_libraries(${t} PRIVATE kivo_engine_test_runs)
    endif()
endforeach()
