# embed_text(<output.cpp> <input> <namespace> <function>)
# Writes a source defining `std::string_view <namespace>::<function>()` that
# returns the input file's bytes.
function(embed_text output input namespace function)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -DNAMESPACE=${namespace} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_text_run.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_text_run.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
