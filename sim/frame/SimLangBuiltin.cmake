# Writes OUT: a C++ source that holds the bytes of the English language file IN, so the built-in
# English texts are the file's own (sim/frame/SimLangTable.h, BuiltinEnglishText).
file(READ ${IN} content HEX)
string(LENGTH "${content}" hexLength)
math(EXPR size "${hexLength} / 2")
# Every byte as a hex escape, so no text of the file can end the literal; 32 bytes a line.
set(lines "")
set(offset 0)
while(offset LESS hexLength)
  string(SUBSTRING "${content}" ${offset} 64 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "    \"${chunk}\"\n")
  math(EXPR offset "${offset} + 64")
endwhile()
file(WRITE ${OUT}.tmp
  "// Generated from sim/sample/lang/en.txt by sim/frame/SimLangBuiltin.cmake: do not edit.\n"
  "#include \"sim/frame/SimLangTable.h\"\n\n"
  "namespace sim {\n\n"
  "std::string_view BuiltinEnglishText() {\n"
  "    static const char kText[] =\n${lines}        \"\";\n"
  "    return {kText, ${size}};\n"
  "}\n\n"
  "}  // namespace sim\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
