# embed_text(<output.cpp> <input> <namespace> <function>)
# Writes a source defining `std::string_view <namespace>::<function>()` that
# returns the input file's bytes.
function(embed_text output input namespace function)
  set(runner ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_text_run.cmake)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -DNAMESPACE=${namespace} -DFUNCTION=${function}
            -P ${runner}
    DEPENDS ${input} ${runner}
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
