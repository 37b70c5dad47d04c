# Which files make argonite, for every build of it: the addon, the native tests and the
# benchmarks (CMakeLists.txt, src/binding), the fuzzers (test/fuzz) and the WebAssembly module
# (wasm/), each for the system and processor its toolchain names. No other file globs or filters
# the sources of src/.
#   argonite_core_sources(<var>)     the plain C++ core: base, engine, PHC, hashing
#   argonite_binding_sources(<var>)  the Node-API binding and what this target's host needs
#   argonite_cxx_runtime_sources(<var>)  what stands in for the C++ runtime library
#   argonite_folder_sources(<var> <folder>...)  some folders of src/ alone (a fuzzer's PHC code)
#   argonite_add_core(<target> STATIC|OBJECT [OPTIONS ...] [LIBRARIES ...])  the core, kernels in
# A new .cpp file in one of these folders joins every build; a file that must not is named for
# what it stands for (system_<os>.cpp, *_linux.cpp, *_windows.cpp, fill_block_<kernel>.cpp) and
# taken by the rules below.

get_filename_component(ARGONITE_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(ARGONITE_CORE_FOLDERS base blocks argon2 phc hashing)
# Everything that includes Node-API.
set(ARGONITE_BINDING_FOLDERS binding)

# The lengths a PHC string may hold (src/phc/phc_limits.h), from the one file the JavaScript side
# reads too: each number becomes ARGONITE_PHC_<NAME> for every build.
file(READ ${ARGONITE_SOURCE_DIR}/src/phc/limits.json _phc_limits)
foreach(_name maxSaltBytes minHashBytes maxHashBytes maxDataBytes)
  if(NOT _phc_limits MATCHES "\"${_name}\": *([0-9]+)")
    message(FATAL_ERROR "src/phc/limits.json has no ${_name}")
  endif()
  string(TOUPPER ${_name} _upper)
  add_compile_definitions(ARGONITE_PHC_${_upper}=${CMAKE_MATCH_1})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGONITE_SOURCE_DIR}/src/phc/limits.json)

# The operating system's side (src/base/system.h): one system_<os>.cpp per target system.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(ARGONITE_SYSTEM linux)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(ARGONITE_SYSTEM windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(ARGONITE_SYSTEM macos)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  set(ARGONITE_SYSTEM wasm)
else()
  message(FATAL_ERROR "argonite has no system layer for ${CMAKE_SYSTEM_NAME}")
endif()

# The SIMD block kernels. Each is one file, src/argon2/fill_block_<name>.cpp, compiled with its
# instruction set's flags so that nothing else of the engine gets instructions the CPU may lack;
# the dispatcher checks the CPU before calling one. -DARGONITE_KERNEL_<NAME>=OFF leaves one out;
# a kernel left in whose file is missing is an error.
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
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  # No flags: a WebAssembly engine has no CPU test to offer, it validates the whole module, so
  # every file is built for SIMD128 (cmake/toolchain-wasm32.cmake), or none is
  # (ARGONITE_WASM_SIMD=OFF).
  set(ARGONITE_KERNELS simd128)
  if(DEFINED ARGONITE_WASM_SIMD AND NOT ARGONITE_WASM_SIMD)
    set(ARGONITE_KERNELS)
  endif()
else()
  set(ARGONITE_KERNELS)
endif()

set(ARGONITE_BUILT_KERNELS)
set(ARGONITE_LEFT_OUT_KERNELS)
foreach(_kernel ${ARGONITE_KERNELS})
  string(TOUPPER ${_kernel} _upper)
  option(ARGONITE_KERNEL_${_upper} "Build the ${_kernel} block kernel" ON)
  if(NOT ARGONITE_KERNEL_${_upper})
    list(APPEND ARGONITE_LEFT_OUT_KERNELS ${_kernel})
    continue()
  endif()
  if(NOT EXISTS ${ARGONITE_SOURCE_DIR}/src/argon2/fill_block_${_kernel}.cpp)
    message(FATAL_ERROR "block kernel ${_kernel}: src/argon2/fill_block_${_kernel}.cpp is missing "
                        "(-DARGONITE_KERNEL_${_upper}=OFF builds without it)")
  endif()
  list(APPEND ARGONITE_BUILT_KERNELS ${_kernel})
endforeach()
list(JOIN ARGONITE_BUILT_KERNELS " " _built)
message(STATUS "argonite block kernels: portable ${_built}")
if(ARGONITE_LEFT_OUT_KERNELS)
  list(JOIN ARGONITE_LEFT_OUT_KERNELS " " _left_out)
  message(STATUS "argonite block kernels left out: ${_left_out}")
endif()

# The .cpp files of the folders of src/ named, less the files of other targets: kernels (which
# argonite_add_kernels compiles with their flags), other systems' system_<os>.cpp, and the host
# files (*_linux.cpp, *_windows.cpp), which argonite_binding_sources picks.
function(argonite_folder_sources var)
  set(globs)
  foreach(folder ${ARGN})
    list(APPEND globs ${ARGONITE_SOURCE_DIR}/src/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  # Every fill_block_<kernel>.cpp but the portable one, of any target, so that no glob
  # compiles a kernel as a plain file.
  set(portable ${ARGONITE_SOURCE_DIR}/src/argon2/fill_block_portable.cpp)
  list(FIND sources ${portable} has_portable)
  list(FILTER sources EXCLUDE REGEX "/src/argon2/fill_block_[a-z0-9]+\\.cpp$")
  if(has_portable GREATER -1)
    list(APPEND sources ${portable})
  endif()
  set(system ${ARGONITE_SOURCE_DIR}/src/base/system_${ARGONITE_SYSTEM}.cpp)
  list(FIND sources ${system} has_system)
  list(FILTER sources EXCLUDE REGEX "/src/base/system_[a-z0-9]+\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_(linux|windows)\\.cpp$")
  if(has_system GREATER -1)
    list(APPEND sources ${system})
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

function(argonite_core_sources var)
  argonite_folder_sources(sources ${ARGONITE_CORE_FOLDERS})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# The stand-ins for the few symbols libc++'s headers leave to its library, for a program that
# links no C++ runtime library (ARGONITE_NO_CXX_RUNTIME; every WebAssembly module).
function(argonite_cxx_runtime_sources var)
  argonite_folder_sources(sources libcxx)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# The binding, and what only some hosts need beside it: the Windows loader's hook for the
# executable that exports Node-API; without a C++ runtime library, the stand-ins with, on
# glibc, the oldest symbol versions of the C library (src/binding links libpthread and libdl for
# them) and, on musl for 64-bit ARM, getauxval.
function(argonite_binding_sources var)
  argonite_folder_sources(sources ${ARGONITE_BINDING_FOLDERS})
  set(module ${ARGONITE_SOURCE_DIR}/src/binding)
  if(ARGONITE_SYSTEM STREQUAL "windows")
    list(APPEND sources ${module}/node_host_windows.cpp)
  endif()
  if(ARGONITE_NO_CXX_RUNTIME)
    argonite_cxx_runtime_sources(runtime)
    list(APPEND sources ${runtime})
    if(ARGONITE_SYSTEM STREQUAL "linux" AND NOT ARGONITE_MUSL)
      list(APPEND sources ${module}/glibc_floor_linux.cpp)
    elseif(ARGONITE_MUSL AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      list(APPEND sources ${module}/musl_getauxval_linux.cpp)
    endif()
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# Compiles each kernel of this build into <target>, each file with its kernel's flags after the
# target's own options. ARGONITE_KERNEL_<NAME> tells the dispatcher which kernels it may offer;
# ARGONITE_BUILT_KERNELS and ARGONITE_LEFT_OUT_KERNELS tell the native tests which ones the sweep
# must cover.
function(argonite_add_kernels target)
  foreach(kernel ${ARGONITE_BUILT_KERNELS})
    string(TOUPPER ${kernel} upper)
    set(file ${ARGONITE_SOURCE_DIR}/src/argon2/fill_block_${kernel}.cpp)
    target_sources(${target} PRIVATE ${file})
    if(ARGONITE_KERNEL_FLAGS_${kernel})
      set_source_files_properties(${file} TARGET_DIRECTORY ${target}
                                  PROPERTIES COMPILE_OPTIONS "${ARGONITE_KERNEL_FLAGS_${kernel}}")
    endif()
    target_compile_definitions(${target} PUBLIC ARGONITE_KERNEL_${upper})
  endforeach()
  list(JOIN ARGONITE_BUILT_KERNELS "," built)
  list(JOIN ARGONITE_LEFT_OUT_KERNELS "," left_out)
  target_compile_definitions(${target} PUBLIC "ARGONITE_BUILT_KERNELS=\"${built}\""
                                              "ARGONITE_LEFT_OUT_KERNELS=\"${left_out}\"")
endfunction()

# The core as a library of the given type: its files and kernels compiled with the OPTIONS
# given (a fuzzer's instrumentation, say), linked with the LIBRARIES given (the allocator),
# then with what its system file needs.
function(argonite_add_core target type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OPTIONS;LIBRARIES")
  argonite_core_sources(sources)
  add_library(${target} ${type} ${sources})
  target_include_directories(${target} PUBLIC ${ARGONITE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${arg_OPTIONS})
  argonite_add_kernels(${target})
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})
  if(ARGONITE_SYSTEM STREQUAL "windows")
    target_link_libraries(${target} PUBLIC bcrypt)
  elseif(ARGONITE_SYSTEM STREQUAL "linux")
    # dladdr and dlopen: in libc from glibc 2.34 on, in libdl before.
    target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
  endif()
endfunction()
