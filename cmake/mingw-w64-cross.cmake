# The part of a Windows cross build that both Debian mingw-w64 targets share; a toolchain file
# sets CMAKE_SYSTEM_PROCESSOR, ARGONITE_CROSS_TRIPLE and ARGONITE_CROSS_WINE, then includes this.
# The posix thread model (winpthreads) is the one whose libstdc++ has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ARGONITE_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ARGONITE_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ARGONITE_CROSS_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ARGONITE_CROSS_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${ARGONITE_CROSS_WINE})

# Test programs carry their C++ runtime and winpthreads, as the addon does: nothing to find
# beside them under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
