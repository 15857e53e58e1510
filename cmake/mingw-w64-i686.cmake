# 32-bit Windows programs: the shipping build. A 32-bit host can only load a
# 32-bit plug-in, and 32-bit programs run on every Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NORVIX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
