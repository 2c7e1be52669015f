# Writes OUT: the table of res/ResourceNames.h, made from the ids the headers of DIR (res/)
# declare as "constexpr int ID... = ...;" and the dialog results of the window layer. The table
# names the constants, so the compiler, not this script, gives every number.
file(GLOB headers RELATIVE ${DIR} ${DIR}/*.h)
list(SORT headers)
set(includes "")
set(entries "")
foreach(header ${headers})
  file(STRINGS ${DIR}/${header} lines REGEX "^constexpr int ID[A-Z0-9_]* = ")
  set(names "")
  set(dialog 0)
  foreach(line ${lines})
    string(REGEX REPLACE "^constexpr int (ID[A-Z0-9_]*) = .*" "\\1" name "${line}")
    list(APPEND names ${name})
    if(dialog STREQUAL "0" AND name MATCHES "^IDD_")
      set(dialog ${name})
    endif()
  endforeach()
  if(names)
    string(APPEND includes "#include \"res/${header}\"\n")
    foreach(name ${names})
      string(APPEND entries "        {\"${name}\", ${name}, ${dialog}},\n")
    endforeach()
  endif()
endforeach()
file(STRINGS ${RESULTS} lines REGEX "^constexpr int ID[A-Z0-9_]* = ")
foreach(line ${lines})
  string(REGEX REPLACE "^constexpr int (ID[A-Z0-9_]*) = .*" "\\1" name "${line}")
  string(APPEND entries "        {\"${name}\", ${name}, 0},\n")
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from the res/ headers by res/ResourceNames.cmake: do not edit.\n"
  "#include \"res/ResourceNames.h\"\n\n"
  "${includes}"
  "#include \"platform/runtime/Messages.h\"\n\n"
  "namespace markui {\n\n"
  "std::span<const SResourceName> ResourceNames() {\n"
  "    static constexpr SResourceName kNames[] = {\n${entries}    };\n"
  "    return kNames;\n"
  "}\n\n"
  "}  // namespace markui\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
