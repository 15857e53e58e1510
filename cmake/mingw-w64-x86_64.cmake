# 64-bit Windows programs, built and tested beside the shipping 32-bit build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NORVIX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
