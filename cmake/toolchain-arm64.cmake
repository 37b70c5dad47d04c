# Cross build for 64-bit ARM (Debian's g++-aarch64-linux-gnu), against the arm64 libraries of a
# multiarch system (libmimalloc-dev:arm64, libgtest-dev:arm64, libargon2-dev:arm64); the
# results run under qemu-aarch64 over that multiarch root.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ARGONITE_CROSS_TRIPLE aarch64-linux-gnu)
set(ARGONITE_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch-cross.cmake)
