# The cross-compiled dependencies live in the cached prefix that
# scripts/deps-windows.sh builds; the toolchain file puts it on the search path.
find_package(pugixml CONFIG REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
find_package(log4cplus CONFIG REQUIRED)

find_library(NORVIX_ZLIB z REQUIRED)
find_library(NORVIX_MINIZIP minizip REQUIRED)
find_path(NORVIX_MINIZIP_INCLUDE minizip/unzip.h REQUIRED)
add_library(norvix_minizip INTERFACE)
target_link_libraries(norvix_minizip INTERFACE ${NORVIX_MINIZIP} ${NORVIX_ZLIB})
target_include_directories(norvix_minizip INTERFACE ${NORVIX_MINIZIP_INCLUDE})

# libsodium, static: SODIUM_STATIC keeps its header from declaring the
# functions as DLL imports; its random source is RtlGenRandom (advapi32).
find_library(NORVIX_SODIUM sodium REQUIRED)
find_path(NORVIX_SODIUM_INCLUDE sodium.h REQUIRED)
add_library(norvix_sodium INTERFACE)
target_link_libraries(norvix_sodium INTERFACE ${NORVIX_SODIUM} advapi32)
target_include_directories(norvix_sodium INTERFACE ${NORVIX_SODIUM_INCLUDE})
target_compile_definitions(norvix_sodium INTERFACE SODIUM_STATIC)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
