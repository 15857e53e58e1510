# Reads version.txt (the one place the release's version is written) into
# NORVIX_VERSION (a.b.c.d), NORVIX_VERSION_COMMAS (a,b,c,d, for VERSIONINFO)
# and NORVIX_MAIN_VERSION, and writes NorvixVersion.h for the resource
# scripts of the programs.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/version.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/version.txt _norvix_version_lines REGEX "^[a-z_]+=")
foreach(_line IN LISTS _norvix_version_lines)
  if(_line MATCHES "^version=([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    set(NORVIX_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
    set(NORVIX_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
  elseif(_line MATCHES "^main_version=([0-9]+)$")
    set(NORVIX_MAIN_VERSION "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT NORVIX_VERSION OR NOT NORVIX_MAIN_VERSION)
  message(FATAL_ERROR "version.txt needs version=a.b.c.d and main_version=<number>")
endif()

# Written only when the content changes, so configuring again rebuilds nothing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/NorvixVersion.h CONTENT
"// Generated from version.txt.
#pragma once
#define NORVIX_VERSION_COMMAS @NORVIX_VERSION_COMMAS@
#define NORVIX_VERSION_TEXT \"@NORVIX_VERSION@\"
" @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
