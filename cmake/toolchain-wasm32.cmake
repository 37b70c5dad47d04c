# The WebAssembly module (wasm/CMakeLists.txt, through scripts/build-wasm.js): clang 19 and
# wasm-ld for wasm32 with SIMD128 and bulk memory, over the headers of wasi-libc and of libc++
# for wasm32 and no C or C++ library (wasm/runtime stands in for the little the module uses).
# Debian: clang-19 lld-19 wasi-libc libc++-19-dev-wasm32.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-19 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-19 CACHE FILEPATH "")
find_program(CMAKE_LINKER NAMES wasm-ld-19 wasm-ld)

set(ARGONITE_WASI_SYSROOT /usr/include/wasm32-wasi)
set(_missing)
find_program(_clang NAMES clang++-19)
if(NOT _clang)
  list(APPEND _missing "clang++-19 (apt-get install clang-19)")
endif()
if(NOT CMAKE_LINKER)
  list(APPEND _missing "wasm-ld-19 (apt-get install lld-19)")
endif()
if(NOT EXISTS ${ARGONITE_WASI_SYSROOT}/stdio.h)
  list(APPEND _missing "wasi headers (apt-get install wasi-libc)")
endif()
if(NOT EXISTS ${ARGONITE_WASI_SYSROOT}/c++/v1/vector)
  list(APPEND _missing "libc++ headers for wasm32 (apt-get install libc++-19-dev-wasm32)")
endif()
if(_missing)
  list(JOIN _missing ", " _missing)
  message(FATAL_ERROR "toolchain-wasm32.cmake: missing ${_missing}")
endif()

# Every file may use SIMD128: an engine without it refuses the whole module, there is no CPU
# test to fall back on. -DARGONITE_WASM_SIMD=OFF builds the module for such engines (V8 on
# POWER): no SIMD128 anywhere, the portable kernel alone. No exceptions, no RTTI: nothing of a
# C++ runtime is linked.
set(_simd -msimd128)
if(DEFINED ARGONITE_WASM_SIMD AND NOT ARGONITE_WASM_SIMD)
  set(_simd)
endif()
set(_flags "-nostdlib -nostdlibinc ${_simd} -mbulk-memory -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags} -fno-exceptions -fno-rtti")
# After the project's own include folders: libc++'s headers first, then the C library's.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${ARGONITE_WASI_SYSROOT})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${ARGONITE_WASI_SYSROOT}/c++/v1 ${ARGONITE_WASI_SYSROOT})

# The compiler checks cannot link a program without a C library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# wasm-ld itself, with only the link options of each module.
set(CMAKE_C_LINK_EXECUTABLE "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
