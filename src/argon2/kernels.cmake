# The SIMD block kernels. Each is one file, fill_block_<name>.cpp, compiled alone with its
# instruction set's flags so that nothing else of the engine gets instructions the CPU may lack;
# the dispatcher checks the CPU before calling one. The core (and through it the addon, the
# native tests and the benchmarks) and the fuzz targets all take them from argonite_add_kernels.
# -DARGONITE_KERNEL_<NAME>=OFF leaves one out; a kernel left in whose file is missing is an error.

set(ARGONITE_KERNEL_DIR ${CMAKE_CURRENT_LIST_DIR})

# Every kernel of every target (simd128: the WebAssembly build), so that the core's globs never
# compile one as a plain file.
set(ARGONITE_ALL_KERNELS ssse3 avx2 avx512 neon neon64 simd128)

# This processor's kernels and the flags of each.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set(ARGONITE_KERNELS ssse3 avx2 avx512)
  set(ARGONITE_KERNEL_FLAGS_ssse3 -mssse3)
  set(ARGONITE_KERNEL_FLAGS_avx2 -mavx2)
  set(ARGONITE_KERNEL_FLAGS_avx512 -mavx512f)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  # Advanced SIMD is part of the base architecture: no flags.
  set(ARGONITE_KERNELS neon64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|armv7.*|armhf)$")
  # Debian's armhf compiler defaults to -mfpu=vfpv3-d16, no NEON.
  set(ARGONITE_KERNELS neon)
  set(ARGONITE_KERNEL_FLAGS_neon -mfpu=neon)
else()
  set(ARGONITE_KERNELS)
endif()

set(ARGONITE_BUILT_KERNELS)
set(ARGONITE_LEFT_OUT_KERNELS)
foreach(kernel ${ARGONITE_KERNELS})
  string(TOUPPER ${kernel} upper)
  option(ARGONITE_KERNEL_${upper} "Build the ${kernel} block kernel" ON)
  if(NOT ARGONITE_KERNEL_${upper})
    list(APPEND ARGONITE_LEFT_OUT_KERNELS ${kernel})
    continue()
  endif()
  if(NOT EXISTS ${ARGONITE_KERNEL_DIR}/fill_block_${kernel}.cpp)
    message(FATAL_ERROR "block kernel ${kernel}: ${ARGONITE_KERNEL_DIR}/fill_block_${kernel}.cpp "
                        "is missing (-DARGONITE_KERNEL_${upper}=OFF builds without it)")
  endif()
  list(APPEND ARGONITE_BUILT_KERNELS ${kernel})
endforeach()
list(JOIN ARGONITE_BUILT_KERNELS " " built)
message(STATUS "argonite block kernels: portable ${built}")
if(ARGONITE_LEFT_OUT_KERNELS)
  list(JOIN ARGONITE_LEFT_OUT_KERNELS " " left_out)
  message(STATUS "argonite block kernels left out: ${left_out}")
endif()

# Drops the kernel files from a list of sources (a glob of src/argon2).
function(argonite_remove_kernels sources_var)
  list(JOIN ARGONITE_ALL_KERNELS "|" names)
  list(FILTER ${sources_var} EXCLUDE REGEX "/fill_block_(${names})\\.cpp$")
  set(${sources_var} ${${sources_var}} PARENT_SCOPE)
endfunction()

# Compiles each kernel of this build into <target>, one object library per kernel with that
# kernel's flags and then the options given after the target (a sanitized build's, say).
# ARGONITE_KERNEL_<NAME> tells the dispatcher which kernels it may offer; ARGONITE_BUILT_KERNELS
# and ARGONITE_LEFT_OUT_KERNELS tell the native tests which ones the sweep must cover.
function(argonite_add_kernels target)
  foreach(kernel ${ARGONITE_BUILT_KERNELS})
    string(TOUPPER ${kernel} upper)
    set(objects ${target}_kernel_${kernel})
    add_library(${objects} OBJECT ${ARGONITE_KERNEL_DIR}/fill_block_${kernel}.cpp)
    target_include_directories(${objects} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${objects} PRIVATE ${ARGONITE_KERNEL_FLAGS_${kernel}} ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
    target_compile_definitions(${target} PUBLIC ARGONITE_KERNEL_${upper})
  endforeach()
  list(JOIN ARGONITE_BUILT_KERNELS "," built)
  list(JOIN ARGONITE_LEFT_OUT_KERNELS "," left_out)
  target_compile_definitions(${target} PUBLIC "ARGONITE_BUILT_KERNELS=\"${built}\""
                                              "ARGONITE_LEFT_OUT_KERNELS=\"${left_out}\"")
endfunction()
