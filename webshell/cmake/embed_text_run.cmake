file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# unsigned: UTF-8 text has bytes above 0x7f.
file(WRITE ${OUTPUT}
  "#include <string_view>\n"
  "namespace ${NAMESPACE} {\n"
  "namespace { constexpr unsigned char text[] = {${bytes} 0}; }\n"
  "std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(text), sizeof text - 1}; }\n"
  "}\n")
