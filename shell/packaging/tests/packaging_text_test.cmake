# cmake -P packaging_text_test.cmake: the escaping of each packaging format and
# the fixed version, case by case. Exits non-zero on the first wrong answer.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/packaging_text.cmake)

# Run as a child with KELVA_BAD_VERSION set: must stop with a configure error.
if(DEFINED KELVA_BAD_VERSION)
  kelva_fixed_version(ignored "${KELVA_BAD_VERSION}" manifest.json)
  return()
endif()

# expect(<function> <input> <expected>)
function(expect function input expected)
  cmake_language(CALL ${function} actual "${input}")
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${function}(\"${input}\") gave \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

expect(kelva_desktop_string "Kelva desktop standalone — workspace-admin" "Kelva desktop standalone — workspace-admin")
expect(kelva_desktop_string "C:\\temp" "C:\\\\temp")
expect(kelva_desktop_string "two\nlines\tand\rmore" "two\\nlines\\tand\\rmore")
expect(kelva_desktop_string "a\\nb" "a\\\\nb")

expect(kelva_xml_text "Kelva & Co <dev> \"x\"" "Kelva &amp; Co &lt;dev&gt; &quot;x&quot;")
expect(kelva_xml_text "&amp;" "&amp;amp;")
expect(kelva_xml_text "© 2026 — ok" "© 2026 — ok")

expect(kelva_rc_string "say \"hi\"" "say \"\"hi\"\"")
expect(kelva_rc_string "C:\\icons\\icon.ico" "C:\\\\icons\\\\icon.ico")
expect(kelva_rc_string "Copyright © 2026" "Copyright © 2026")

function(expect_version input expected)
  kelva_fixed_version(actual "${input}" manifest.json)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "kelva_fixed_version(\"${input}\") gave \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()
expect_version("1.0.0" "1,0,0,0")
expect_version("7" "7,0,0,0")
expect_version("2.5" "2,5,0,0")
expect_version("1.2.3.4" "1,2,3,4")
expect_version("65535.0.0.65535" "65535,0,0,65535")

foreach(bad "1.0.0.0.0" "1.0-beta" "" "1..0" "v1.0" "65536.0.0" "1.0.")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DKELVA_BAD_VERSION=${bad}" -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(status EQUAL 0 OR NOT error MATCHES "manifest.json: version `")
    message(SEND_ERROR "kelva_fixed_version(\"${bad}\") was accepted or failed without naming the file: ${error}")
  endif()
endforeach()
