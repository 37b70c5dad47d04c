# Cross build for 64-bit little-endian POWER (Debian's g++-powerpc64le-linux-gnu) against its
# cross root in /usr/powerpc64le-linux-gnu (libc6-dev-ppc64el-cross); the results run under
# qemu-ppc64le over that root.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ARGONITE_CROSS_TRIPLE powerpc64le-linux-gnu)
set(ARGONITE_CROSS_QEMU qemu-ppc64le)
set(ARGONITE_CROSS_ROOT /usr/${ARGONITE_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch-cross.cmake)
