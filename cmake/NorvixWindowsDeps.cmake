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

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
