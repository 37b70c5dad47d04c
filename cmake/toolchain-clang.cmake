# The prebuilt Linux binaries: clang 19 and lld for ARGONITE_TARGET_TRIPLE (x86_64-linux-gnu,
# aarch64-linux-gnu, arm-linux-gnueabihf, x86_64-linux-musl, aarch64-linux-musl), libc++'s
# headers and no C++ runtime library (ARGONITE_NO_CXX_RUNTIME, src/libcxx/runtime.cpp).
# glibc targets take the C library of this multiarch Debian system; musl targets Debian's
# musl-dev (/usr/include/<triple>, /usr/lib/<triple>), linked by hand in src/binding.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARGONITE_TARGET_TRIPLE)
if(NOT ARGONITE_TARGET_TRIPLE)
  message(FATAL_ERROR "toolchain-clang.cmake: pass -DARGONITE_TARGET_TRIPLE=<arch>-linux-<libc>")
endif()
string(REGEX MATCH "^[^-]+" _arch "${ARGONITE_TARGET_TRIPLE}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_arch})
if(_arch STREQUAL "arm")
  # Debian's armhf baseline (its cross compiler's defaults).
  set(_target armv7a-linux-gnueabihf)
  set(_flags "-mfpu=vfpv3-d16 -mthumb")
else()
  set(_target ${ARGONITE_TARGET_TRIPLE})
  set(_flags "")
endif()
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${_target})
set(CMAKE_CXX_COMPILER_TARGET ${_target})
set(CMAKE_AR llvm-ar-19 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-19 CACHE FILEPATH "")
if(ARGONITE_TARGET_TRIPLE MATCHES "-musl$")
  set(ARGONITE_MUSL ON)
  # Only musl's headers, after libc++'s and the compiler's: the system's /usr/include is glibc's.
  set(_flags "${_flags} -nostdlibinc -idirafter /usr/include/${ARGONITE_TARGET_TRIPLE}")
  # The compiler checks cannot link a program without a C runtime; the addon is linked by hand.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
endif()
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-19")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld-19")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld-19")

set(CMAKE_LIBRARY_ARCHITECTURE ${ARGONITE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT _arch STREQUAL "x86_64" OR ARGONITE_MUSL)
  set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
endif()
