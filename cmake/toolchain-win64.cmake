# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix. Run the results with
# wine64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ARGONITE_CROSS_TRIPLE x86_64-w64-mingw32)
set(ARGONITE_CROSS_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
