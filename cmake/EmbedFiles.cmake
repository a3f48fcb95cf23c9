# cmake -DOUTPUT=<file.h> -DNAMES="a;b" -DFILES="x;y" -P EmbedFiles.cmake
# Writes a header holding each file's bytes as a constant array <name> with
# its size <name>Size.
set(content "#pragma once\n// Generated at build time; do not edit.\n#include <cstddef>\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND content "inline constexpr unsigned char ${name}[] = {${bytes}};\n")
  string(APPEND content "inline constexpr std::size_t ${name}Size = ${size};\n")
endforeach()
file(WRITE ${OUTPUT} "${content}")
