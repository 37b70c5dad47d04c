# The part of a cross build that every Debian cross target shares; a toolchain file sets
# CMAKE_SYSTEM_PROCESSOR, ARGONITE_CROSS_TRIPLE and ARGONITE_CROSS_QEMU (and ARGONITE_CROSS_ROOT
# for a target whose libraries are only the cross packages' root in /usr/<triple>, not a
# multiarch architecture), then includes this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ARGONITE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ARGONITE_CROSS_TRIPLE}-g++)

# Multiarch: the target's libraries live in /usr/lib/<triple>, headers mostly in /usr/include
# (shared with the host), the cross compiler's own runtime in /usr/<triple>. Packages given by
# full path (mimalloc_DIR, CMAKE_PREFIX_PATH) are found as well.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ARGONITE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Never pick up a host (x86-64) library by accident.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# gtest_discover_tests runs the test binaries at build time, through the emulator. Its loader
# and libraries are the ones the binaries were linked with: for ARM the multiarch ones under /
# (with the cross toolchain's own libc, -L /usr/<triple>, threaded C++ programs crash or hang at
# their first thread under qemu-user 7.2); for POWER and IBM Z the cross root, where threads
# run.
if(NOT ARGONITE_CROSS_ROOT)
  set(ARGONITE_CROSS_ROOT /)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ARGONITE_CROSS_QEMU} -L ${ARGONITE_CROSS_ROOT})
