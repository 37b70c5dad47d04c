# Cross build for 64-bit ARM (Debian's g++-aarch64-linux-gnu), against the arm64 libraries of a
# multiarch system (libmimalloc-dev:arm64, libgtest-dev:arm64, libargon2-dev:arm64). Packages
# given by full path (mimalloc_DIR, CMAKE_PREFIX_PATH) are found as well. Run the results with
# qemu-aarch64 over that multiarch root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARGONITE_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARGONITE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ARGONITE_CROSS_TRIPLE}-g++)

# Multiarch: arm64 libraries live in /usr/lib/aarch64-linux-gnu, headers mostly in /usr/include
# (shared with the host), the cross compiler's own runtime in /usr/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Never pick up a host (x86-64) library by accident.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# gtest_discover_tests runs the test binaries at build time, through the emulator, over the same
# multiarch arm64 loader and libraries the binaries were linked with.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
