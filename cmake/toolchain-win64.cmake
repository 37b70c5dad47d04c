# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix: the posix thread
# model (winpthreads) is the one whose libstdc++ has std::thread. Run the results with wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ARGONITE_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ARGONITE_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ARGONITE_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ARGONITE_CROSS_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ARGONITE_CROSS_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# Test programs carry their C++ runtime and winpthreads, as the addon does: nothing to find
# beside them under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
