# The Windows trees' own package signing tool, compiled for the build machine
# at configure time into ${CMAKE_BINARY_DIR}/host/signpkg (again only when
# its source is newer), and the tree's TEST key pair in
# ${CMAKE_BINARY_DIR}/keys/test-update.key|.pub, made when missing. Sets
# NORVIX_TEST_UPDATE_PUBLIC_KEY to the test key's 64 hex digits.
set(_source ${CMAKE_SOURCE_DIR}/tools/signpkg/signpkg.cpp)
set(_header ${CMAKE_SOURCE_DIR}/updater/core/PackageHash.h)
set(NORVIX_HOST_SIGNPKG ${CMAKE_BINARY_DIR}/host/signpkg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_source} ${_header})

if(NOT EXISTS ${NORVIX_HOST_SIGNPKG} OR ${_source} IS_NEWER_THAN ${NORVIX_HOST_SIGNPKG}
   OR ${_header} IS_NEWER_THAN ${NORVIX_HOST_SIGNPKG})
  find_program(NORVIX_HOST_CXX NAMES g++ c++ REQUIRED)
  find_program(NORVIX_PKG_CONFIG NAMES pkg-config REQUIRED)
  execute_process(COMMAND ${NORVIX_PKG_CONFIG} --cflags --libs libsodium
                  OUTPUT_VARIABLE _sodium OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "libsodium for the build machine is missing (Debian libsodium-dev)")
  endif()
  separate_arguments(_sodium UNIX_COMMAND "${_sodium}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host)
  # Built beside, then moved: a failed build leaves no half-written tool.
  execute_process(
    COMMAND ${NORVIX_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Werror
            -I${CMAKE_SOURCE_DIR}/updater/core ${_source}
            -o ${NORVIX_HOST_SIGNPKG}.new ${_sodium}
    RESULT_VARIABLE _rc ERROR_VARIABLE _errors)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "building host/signpkg failed:\n${_errors}")
  endif()
  file(RENAME ${NORVIX_HOST_SIGNPKG}.new ${NORVIX_HOST_SIGNPKG})
  message(STATUS "Built ${NORVIX_HOST_SIGNPKG}")
endif()

set(_key ${CMAKE_BINARY_DIR}/keys/test-update.key)
set(_pub ${CMAKE_BINARY_DIR}/keys/test-update.pub)
if(NOT EXISTS ${_key})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/keys)
  file(REMOVE ${_pub})
  execute_process(COMMAND ${NORVIX_HOST_SIGNPKG} keygen ${_key} ${_pub}
                  OUTPUT_QUIET RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "making the test key pair ${_key} failed")
  endif()
elseif(NOT EXISTS ${_pub})
  execute_process(COMMAND ${NORVIX_HOST_SIGNPKG} pubkey ${_key} OUTPUT_FILE ${_pub}
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "reading the test key ${_key} failed")
  endif()
endif()
file(READ ${_pub} NORVIX_TEST_UPDATE_PUBLIC_KEY)
string(STRIP "${NORVIX_TEST_UPDATE_PUBLIC_KEY}" NORVIX_TEST_UPDATE_PUBLIC_KEY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pub})
