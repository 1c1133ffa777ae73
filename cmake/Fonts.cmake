# Fonts are turned into embedded data at build time, so the programs need no font files at run time.
# Sources: console-data (PSF1 bitmap fonts) and hershey-fonts-data (stroke fonts).
set(TALVEN_CONSOLE_FONT_DIR "/usr/share/consolefonts" CACHE PATH "Directory of the PSF console fonts")
set(TALVEN_HERSHEY_FONT_DIR "/usr/share/hershey-fonts" CACHE PATH "Directory of the Hershey .jhf fonts")

set(TALVEN_FONT_FILES
  Console8x8=${TALVEN_CONSOLE_FONT_DIR}/cp850-8x8.psf.gz
  Console8x16=${TALVEN_CONSOLE_FONT_DIR}/cp850-8x16.psf.gz
  TriplexStroke=${TALVEN_HERSHEY_FONT_DIR}/rowmant.jhf
  SmallStroke=${TALVEN_HERSHEY_FONT_DIR}/rowmans.jhf)

set(TALVEN_FONT_INPUTS "")
foreach(entry ${TALVEN_FONT_FILES})
  string(REGEX REPLACE "^[^=]*=" "" font_file "${entry}")
  if(NOT EXISTS "${font_file}")
    message(FATAL_ERROR "Font ${font_file} is missing (Debian packages console-data and hershey-fonts-data)")
  endif()
  list(APPEND TALVEN_FONT_INPUTS "${font_file}")
endforeach()

set(TALVEN_FONT_HEADER ${CMAKE_BINARY_DIR}/generated/fonts/embedded_fonts.h)
set(TALVEN_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/fonts/embedded_fonts.cpp)
set(TALVEN_FONT_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/embed_fonts.py)

add_custom_command(
  OUTPUT ${TALVEN_FONT_HEADER} ${TALVEN_FONT_SOURCE}
  COMMAND ${Python3_EXECUTABLE} ${TALVEN_FONT_GENERATOR} ${TALVEN_FONT_HEADER} ${TALVEN_FONT_SOURCE}
          ${TALVEN_FONT_FILES}
  DEPENDS ${TALVEN_FONT_GENERATOR} ${TALVEN_FONT_INPUTS}
  COMMENT "Embedding the console and stroke fonts"
  VERBATIM)

# The header is listed too, so that it exists before anything that includes it is compiled.
set(TALVEN_FONT_SOURCES ${TALVEN_FONT_HEADER} ${TALVEN_FONT_SOURCE})
