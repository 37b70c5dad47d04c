# Cross build for 64-bit ARM (Debian's g++-aarch64-linux-gnu) against the arm64 libraries of a
# multiarch system (libgtest-dev:arm64, libargon2-dev:arm64) for the native tests. Run the
# results with qemu-aarch64 -L /.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARGONITE_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARGONITE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ARGONITE_CROSS_TRIPLE}-g++)

set(CMAKE_LIBRARY_ARCHITECTURE ${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Only the arm64 multiarch directory: never pick up a host (x86-64) library by accident.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# Loader and libraries: the multiarch arm64 ones under /, as for armhf (over the cross
# compiler's own root, Node hung at start under qemu-aarch64 7.2).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
