# Cross build for 32-bit ARM, hard-float ABI (Debian's g++-arm-linux-gnueabihf), against the
# armhf libraries of a multiarch system (libmimalloc-dev:armhf, libgtest-dev:armhf,
# libargon2-dev:armhf, libstdc++6:armhf); the results run under qemu-arm over that root.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ARGONITE_CROSS_TRIPLE arm-linux-gnueabihf)
set(ARGONITE_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch-cross.cmake)
