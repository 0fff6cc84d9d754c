file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include <string_view>\n"
  "namespace ${NAMESPACE} {\n"
  "namespace { constexpr char text[] = {${bytes} 0}; }\n"
  "std::string_view ${FUNCTION}() { return {text, sizeof text - 1}; }\n"
  "}\n")
