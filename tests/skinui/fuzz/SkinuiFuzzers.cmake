# Each fuzzer is compiled by one clang++ invocation from the engine's portable
# sources, so it works with the native preset's g++ as well as with clang.
find_program(NORVIX_CLANGXX NAMES clang++ clang++-14)
if(NOT NORVIX_CLANGXX)
  message(STATUS "skinui fuzzers: clang++ not found, not built")
  return()
endif()

set(_skinui ${PROJECT_SOURCE_DIR}/skinui)
file(GLOB _skinui_headers ${_skinui}/*.h)
set(NORVIX_FUZZ_SECONDS 10 CACHE STRING "How long ctest runs each fuzzer")

# skinui_add_fuzzer(<name> <corpus> SOURCES <files...> [LIBS <libs...>])
function(skinui_add_fuzzer name corpus)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # Every target reads text through the shared UTF-8 conversion.
  set(_text ${PROJECT_SOURCE_DIR}/common/text)
  list(APPEND F_SOURCES ${_text}/Utf8.cpp)
  add_custom_command(
    OUTPUT ${exe}
    COMMAND ${NORVIX_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra -Werror -DUNICODE -D_UNICODE
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${_skinui} -I${_text} -isystem ${NORVIX_UTFCPP_INCLUDE}
            ${F_SOURCES} ${F_LIBS} -o ${exe}
    DEPENDS ${F_SOURCES} ${_skinui_headers}
    COMMENT "Building fuzzer ${name} with clang"
    VERBATIM)
  add_custom_target(${name}_fuzzer ALL DEPENDS ${exe})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  # New inputs go to the build directory; the seeds in the source tree stay.
  add_test(NAME ${name}
           COMMAND ${exe} -max_total_time=${NORVIX_FUZZ_SECONDS} -rss_limit_mb=2048
                   -max_len=65536 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${corpus})
endfunction()

set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
skinui_add_fuzzer(fuzz_skin_reader skin SOURCES
  ${_fuzz}/SkinReaderFuzz.cpp ${_skinui}/JOVSkinDocument.cpp ${_skinui}/JOVSkinElement.cpp
  ${_skinui}/JOVSkinFonts.cpp ${_skinui}/SkinText.cpp ${_skinui}/SkinValues.cpp)
skinui_add_fuzzer(fuzz_zip_name zipname SOURCES
  ${_fuzz}/ZipNameFuzz.cpp ${_skinui}/ZipEntryName.cpp ${_skinui}/SkinText.cpp)
skinui_add_fuzzer(fuzz_zip_archive zip SOURCES
  ${_fuzz}/ZipArchiveFuzz.cpp ${_skinui}/JOVZipReader.cpp ${_skinui}/ZipEntryName.cpp
  ${_skinui}/SkinText.cpp ${_skinui}/posix/ZipPlatformPosix.cpp
  LIBS -lminizip -lz)
skinui_add_fuzzer(fuzz_xml_doc xml SOURCES
  ${_fuzz}/XmlDocFuzz.cpp ${_skinui}/JOVXmlDoc.cpp ${_skinui}/SkinText.cpp
  LIBS -lpugixml)
skinui_add_fuzzer(fuzz_netimg_list netimg SOURCES
  ${_fuzz}/NetImgListFuzz.cpp ${_skinui}/JOVNetImgRules.cpp ${_skinui}/JOVXmlDoc.cpp
  ${_skinui}/SkinText.cpp
  LIBS -lpugixml)
