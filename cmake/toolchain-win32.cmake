# Cross build for 32-bit Windows (x86) with Debian's g++-mingw-w64-i686-posix. Run the results
# with wine32's loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ARGONITE_CROSS_TRIPLE i686-w64-mingw32)
set(ARGONITE_CROSS_WINE /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
