# Shared part of the MinGW-w64 toolchain files: genuine Windows programs
# cross-compiled with posix threads (so that std::thread and std::mutex work),
# linked statically so that no MinGW runtime DLL has to travel with them.
# The including file sets CMAKE_SYSTEM_PROCESSOR and NORVIX_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${NORVIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORVIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NORVIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${NORVIX_MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${NORVIX_MINGW_TRIPLE}-gcc-ranlib-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${NORVIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Cached prefix of the cross-compiled dependencies (zlib, minizip, pugixml,
# JsonCpp, log4cplus, GoogleTest) of this architecture, named by
# scripts/deps-prefix.sh.
get_filename_component(_norvix_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
execute_process(COMMAND bash "${_norvix_root}/scripts/deps-prefix.sh" ${CMAKE_SYSTEM_PROCESSOR}
                OUTPUT_VARIABLE NORVIX_DEPS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
list(APPEND CMAKE_FIND_ROOT_PATH "${NORVIX_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${NORVIX_DEPS_PREFIX}")
