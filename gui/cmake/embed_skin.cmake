# Script mode (cmake -P): writes a C++ source holding every <number>.bmp of
# SKIN_DIR as bytes, with the registration that makes them loadable by number.
# Inputs: SKIN_DIR, OUTPUT, NAME (a C identifier).
cmake_minimum_required(VERSION 3.25)

file(GLOB files RELATIVE "${SKIN_DIR}" "${SKIN_DIR}/*.bmp" "${SKIN_DIR}/*.BMP")
list(SORT files)

set(arrays "")
set(entries "")
set(seen "")
foreach(f IN LISTS files)
  get_filename_component(stem "${f}" NAME_WE)
  if(NOT stem MATCHES "^[0-9]+$")
    message(WARNING "skin ${SKIN_DIR}: ${f} is not named <number>.bmp; left out")
    continue()
  endif()
  math(EXPR number "${stem}")
  if(number GREATER 65535)
    message(FATAL_ERROR "skin ${SKIN_DIR}: ${f}: bitmap numbers go up to 65535")
  endif()
  if(number IN_LIST seen)
    message(FATAL_ERROR "skin ${SKIN_DIR}: two files for bitmap ${number}")
  endif()
  list(APPEND seen ${number})

  file(READ "${SKIN_DIR}/${f}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  if(hexLength LESS 108)
    message(FATAL_ERROR "skin ${SKIN_DIR}: ${f} is too short to be a BMP file")
  endif()
  string(SUBSTRING "${hex}" 0 4 magic)
  string(SUBSTRING "${hex}" 56 4 bpp)
  string(SUBSTRING "${hex}" 60 8 compression)
  if(NOT magic STREQUAL "424d" OR NOT bpp STREQUAL "0800" OR NOT compression STREQUAL "00000000")
    message(FATAL_ERROR "skin ${SKIN_DIR}: ${f} is not an uncompressed 8-bit indexed BMP file")
  endif()

  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "alignas(4) const std::uint8_t bitmap${number}[${size}] = {${bytes}};\n")
  string(APPEND entries "    {${number}u, bitmap${number}, sizeof bitmap${number}},\n")
endforeach()

if(entries STREQUAL "")
  set(table "const SkinResource* const resources = nullptr;\nconstexpr std::size_t count = 0;\n")
else()
  set(table "const SkinResource resources[] = {\n${entries}};\nconstexpr std::size_t count = sizeof resources / sizeof resources[0];\n")
endif()

file(WRITE "${OUTPUT}" "// Generated from ${SKIN_DIR} by embed_skin.cmake; do not edit.
#include <cstddef>
#include <cstdint>

#include \"skin_registry.h\"

namespace {
${arrays}
${table}
const SkinRegistration registration(\"${NAME}\", resources, count);
}  // namespace
")
