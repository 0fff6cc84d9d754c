# Text conversions for the packaging files: each format's escaping, and the
# four-number fixed version of the Windows version resource.

# kelva_desktop_string(<out> <text>): a value for a string key of a desktop entry.
function(kelva_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kelva_xml_text(<out> <text>): text for an XML element or a double-quoted attribute.
function(kelva_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kelva_rc_string(<out> <text>): text for a double-quoted resource-script string.
function(kelva_rc_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kelva_fixed_version(<out> <version> <source>): "1.0.0" -> "1,0,0,0", the
# four 16-bit numbers of a fixed version; a configure error naming <source> otherwise.
function(kelva_fixed_version out version source)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "${source}: version `${version}` is not one to four numbers joined by `.`")
  endif()
  string(REPLACE "." ";" parts "${version}")
  foreach(part ${parts})
    if(part GREATER 65535)
      message(FATAL_ERROR "${source}: version `${version}` has a part above 65535")
    endif()
  endforeach()
  list(LENGTH parts length)
  while(length LESS 4)
    list(APPEND parts 0)
    math(EXPR length "${length} + 1")
  endwhile()
  list(JOIN parts "," fixed)
  set(${out} "${fixed}" PARENT_SCOPE)
endfunction()
