# Writes the C++ table FirmwareLines from an Intel HEX file.
#   cmake -DHEX=<file.hex> -DOUT=<file.cpp> -P firmwarelines.cmake
# Every line must be a record of upper-case hexadecimal digits after a colon; anything else
# stops the build instead of producing a table the uploader would send to a board.
if(NOT HEX OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DHEX=<file.hex> -DOUT=<file.cpp> -P firmwarelines.cmake")
endif()
file(READ "${HEX}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")
if(text STREQUAL "")
  message(FATAL_ERROR "${HEX} is empty")
endif()
string(REPLACE "\n" ";" lines "${text}")
get_filename_component(name "${HEX}" NAME)
set(body "")
set(n 0)
foreach(line IN LISTS lines)
  math(EXPR n "${n} + 1")
  if(NOT line MATCHES "^:([0-9A-F][0-9A-F])+$")
    message(FATAL_ERROR "${HEX}:${n}: not an upper-case Intel HEX record: '${line}'")
  endif()
  string(APPEND body "    \"${line}\",\n")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from ${name} by firmwarelines.cmake at build time; do not edit.
#include \"firmwarelines.h\"

const char* const FirmwareLines[] = {
${body}};

const int FirmwareLineCount = int(sizeof(FirmwareLines) / sizeof(FirmwareLines[0]));
")
# Only touch the output when it changes, so that an unchanged image does not relink anything.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
