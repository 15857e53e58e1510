# libFuzzer targets of the native build. Each fuzzer is compiled by one
# clang++ invocation from portable sources, so it works with the native
# preset's g++ as well as with clang, and ctest runs it for a bounded time.
find_program(NORVIX_CLANGXX NAMES clang++ clang++-14)
if(NOT NORVIX_CLANGXX)
  message(STATUS "fuzzers: clang++ not found, not built")
  return()
endif()

set(NORVIX_FUZZ_SECONDS 10 CACHE STRING "How long ctest runs each fuzzer")
# JsonCpp's headers, for the targets that read JSON (Debian keeps them in a
# directory of their own).
find_path(NORVIX_JSONCPP_INCLUDE json/json.h PATH_SUFFIXES jsoncpp REQUIRED)

# norvix_add_fuzzer(<name> <corpus> SOURCES <files...> [INCLUDES <dirs...>]
#                   [SYSTEM_INCLUDES <dirs...>] [LIBS <libs...>] [MAX_LEN <bytes>])
# The seeds are fuzz/corpus/<corpus> beside the calling CMakeLists.txt; the
# skin engine and the shared text code are always on the include path.
function(norvix_add_fuzzer name corpus)
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;INCLUDES;SYSTEM_INCLUDES;LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 65536)
  endif()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # Every target reads text through the shared UTF-8 conversion.
  set(_text ${PROJECT_SOURCE_DIR}/common/text)
  list(APPEND F_SOURCES ${_text}/Utf8.cpp)
  set(_flags)
  set(_headers)
  foreach(dir ${PROJECT_SOURCE_DIR}/skinui ${_text} ${F_INCLUDES})
    list(APPEND _flags -I${dir})
    file(GLOB _found ${dir}/*.h ${dir}/*/*.h)
    list(APPEND _headers ${_found})
  endforeach()
  foreach(dir ${NORVIX_UTFCPP_INCLUDE} ${F_SYSTEM_INCLUDES})
    list(APPEND _flags -isystem ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${exe}
    COMMAND ${NORVIX_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra -Werror -DUNICODE -D_UNICODE
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            ${_flags}
            ${F_SOURCES} ${F_LIBS} -o ${exe}
    DEPENDS ${F_SOURCES} ${_headers}
    COMMENT "Building fuzzer ${name} with clang"
    VERBATIM)
  add_custom_target(${name}_fuzzer ALL DEPENDS ${exe})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  # New inputs go to the build directory; the seeds in the source tree stay.
  add_test(NAME ${name}
           COMMAND ${exe} -max_total_time=${NORVIX_FUZZ_SECONDS} -rss_limit_mb=2048
                   -max_len=${F_MAX_LEN} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${corpus})
endfunction()
