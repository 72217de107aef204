kivo_add_fuzz(layout_document SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/LayoutDocumentFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/layout_document LINK kivo_settings)
# The layouts are applied to a run held in memory.
foreach(t layout_document_replay layout_document_fuzz)
    if(TARGET ${t})
        target_link_libraries(${t} PRIVATE kivo_engine_test_runs)
    endif()
endforeach()
