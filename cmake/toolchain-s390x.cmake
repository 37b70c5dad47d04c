# Cross build for IBM Z, 64-bit big-endian (Debian's g++-s390x-linux-gnu) against its cross root
# in /usr/s390x-linux-gnu (libc6-dev-s390x-cross); the results run under qemu-s390x over that
# root.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ARGONITE_CROSS_TRIPLE s390x-linux-gnu)
set(ARGONITE_CROSS_QEMU qemu-s390x)
set(ARGONITE_CROSS_ROOT /usr/${ARGONITE_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch-cross.cmake)
