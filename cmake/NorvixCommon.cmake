# Settings shared by every target of both builds.
add_compile_definitions(UNICODE _UNICODE)
add_compile_options(-Wall -Wextra -Werror)

if(WIN32)
  # Windows 7 API level; newer entry points are looked up at run time.
  add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
else()
  option(NORVIX_SANITIZE "Build the native cores with ASan and UBSan" ON)
  if(NORVIX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

if(NOT WIN32)
  # libsodium (Ed25519 signatures of update packages); the Windows build finds
  # its static build in cmake/NorvixWindowsDeps.cmake.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NORVIX_LIBSODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(norvix_sodium INTERFACE)
  target_link_libraries(norvix_sodium INTERFACE PkgConfig::NORVIX_LIBSODIUM)
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# norvix_add_gtest(<target> <sources...>): a GoogleTest executable registered
# with ctest. Natively each test case is its own ctest entry; Windows test
# executables run under Wine through CMAKE_CROSSCOMPILING_EMULATOR, once each,
# since listing their cases would start Wine at build time.
function(norvix_add_gtest target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
