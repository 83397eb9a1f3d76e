# Installs the build into STAGE (as DESTDIR, prefix /usr) and checks what a desktop menu needs.
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

foreach(f bin/brovant bin/brovant-cli share/applications/brovant.desktop
          share/icons/hicolor/scalable/apps/brovant.svg share/icons/hicolor/128x128/apps/brovant.png)
  if(NOT EXISTS ${STAGE}/usr/${f})
    message(FATAL_ERROR "not installed: /usr/${f}")
  endif()
endforeach()
# Nothing from the test benches or tests goes along.
file(GLOB_RECURSE all RELATIVE ${STAGE}/usr ${STAGE}/usr/bin/*)
list(SORT all)
if(NOT all STREQUAL "bin/brovant;bin/brovant-cli")
  message(FATAL_ERROR "unexpected programs installed: ${all}")
endif()

file(READ ${STAGE}/usr/share/applications/brovant.desktop entry)
foreach(line "Type=Application" "Name=Brovant" "Exec=brovant" "Icon=brovant" "Categories=Education;Science;")
  string(FIND "${entry}" "\n${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "desktop entry lacks '${line}'")
  endif()
endforeach()
if(NOT entry MATCHES "\nComment=[^\n]+")
  message(FATAL_ERROR "desktop entry lacks a comment")
endif()
# The icon name in the entry finds the installed icon.
file(READ ${STAGE}/usr/share/icons/hicolor/128x128/apps/brovant.png png LIMIT 8 HEX)
if(NOT png STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "brovant.png is no PNG file")
endif()
message(STATUS "installed: ${all}, menu entry and icons")
