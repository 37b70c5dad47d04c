# Node-API headers: the node-api-headers package when it is installed, else the running Node's
# own include directory. Nothing is downloaded.
if(NOT NODE_API_INCLUDE_DIR)
  find_program(NODE_EXECUTABLE node REQUIRED)
  execute_process(
    COMMAND ${NODE_EXECUTABLE} -p "require('node-api-headers').include_dir"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE _napi_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _napi_rc)
  if(NOT _napi_rc EQUAL 0 OR NOT EXISTS "${_napi_dir}/node_api.h")
    execute_process(
      COMMAND ${NODE_EXECUTABLE} -p
              "require('path').resolve(process.execPath, '..', '..', 'include', 'node')"
      OUTPUT_VARIABLE _napi_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT EXISTS "${_napi_dir}/node_api.h")
    message(FATAL_ERROR "Node-API headers not found: run 'npm install' (node-api-headers) "
                        "or pass -DNODE_API_INCLUDE_DIR=...")
  endif()
  set(NODE_API_INCLUDE_DIR "${_napi_dir}" CACHE PATH "Directory holding node_api.h")
endif()
message(STATUS "Node-API headers: ${NODE_API_INCLUDE_DIR}")

# The addon on Windows: the Node-API functions come from the host executable. A delay-load
# import library (made from the .def file node-api-headers ships) lets
# src/binding/node_host_windows.cpp hand the loader the running executable, whatever its name
# (node.exe, a renamed copy, Electron).
set(NODE_API_LIBRARIES "")
if(WIN32 AND ARGONITE_ADDON)
  if(NOT NODE_API_DEF)
    find_program(NODE_EXECUTABLE node REQUIRED)
    execute_process(
      COMMAND ${NODE_EXECUTABLE} -p "require('node-api-headers').def_paths.node_api_def"
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _napi_def OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT EXISTS "${_napi_def}")
      message(FATAL_ERROR "node_api.def not found: run 'npm install' (node-api-headers) "
                          "or pass -DNODE_API_DEF=...")
    endif()
    set(NODE_API_DEF "${_napi_def}" CACHE FILEPATH "The .def file of the Node-API exports")
  endif()
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${ARGONITE_CROSS_TRIPLE}-dlltool dlltool REQUIRED)
  endif()
  set(_napi_lib "${CMAKE_BINARY_DIR}/node_api_delay.a")
  add_custom_command(OUTPUT "${_napi_lib}"
    COMMAND ${CMAKE_DLLTOOL} --input-def "${NODE_API_DEF}" --output-delaylib "${_napi_lib}"
    DEPENDS "${NODE_API_DEF}" VERBATIM)
  add_custom_target(node_api_delay_lib DEPENDS "${_napi_lib}")
  add_library(node_api_delay STATIC IMPORTED)
  set_target_properties(node_api_delay PROPERTIES IMPORTED_LOCATION "${_napi_lib}")
  add_dependencies(node_api_delay node_api_delay_lib)
  set(NODE_API_LIBRARIES node_api_delay)
  message(STATUS "Node-API import library: ${_napi_lib} (delay-loaded, from ${NODE_API_DEF})")
endif()
