# Rebuilds the firmware from the sketch and compares it with the committed HEX file.
#   cmake -DBUILD_SCRIPT=<sketch/build.sh> -DHEX=<brovant_uno.hex> -DWORK=<dir> -P check_firmware_build.cmake
find_program(AVR_GCC avr-gcc)
if(NOT AVR_GCC)
  message(FATAL_ERROR "avr-gcc not found: install gcc-avr, avr-libc, binutils-avr and arduino-core-avr "
                      "(scripts/install-deps.sh) to rebuild the firmware")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${BUILD_SCRIPT}" "${WORK}/brovant_uno.hex" "${WORK}/build"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the firmware build failed (${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${HEX}" "${WORK}/brovant_uno.hex" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the firmware built from the sketch differs from the committed ${HEX}.\n"
                      "Built: ${WORK}/brovant_uno.hex. After a deliberate change of the sketch, "
                      "commit the new image: sketch/build.sh ${HEX}")
endif()
message(STATUS "the firmware built from the sketch matches ${HEX}")
