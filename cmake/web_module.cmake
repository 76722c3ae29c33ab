# The WebAssembly module: the C library linked into scorevue.js and
# scorevue.wasm, for a page's worker or for node. Every function that
# include/scorevue.h declares is exported, with malloc and free and the
# runtime's helpers a caller needs to pass text and bytes.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/scorevue.h api_lines REGEX "^SCOREVUE_API ")
set(module_exports _malloc _free)
foreach(line ${api_lines})
  if(line MATCHES "[ *](scorevue_[a-z0-9_]+)\\(")
    list(APPEND module_exports _${CMAKE_MATCH_1})
  endif()
endforeach()
list(JOIN module_exports "," module_export_list)
set(module_runtime ccall cwrap UTF8ToString stringToUTF8 lengthBytesUTF8 getValue setValue)
list(JOIN module_runtime "," module_runtime_list)

# It has no main(): its callers call the library. A target needs a source.
file(WRITE ${PROJECT_BINARY_DIR}/generated/module_entry.cpp "// The module's calls are the C library's.\n")
add_executable(scorevue_module ${PROJECT_BINARY_DIR}/generated/module_entry.cpp)
target_link_libraries(scorevue_module PRIVATE scorevue_capi)
set_target_properties(scorevue_module PROPERTIES OUTPUT_NAME scorevue SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/module)
target_link_options(scorevue_module PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createScorevue -sENVIRONMENT=web,worker,node
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=${module_export_list}
  -sEXPORTED_RUNTIME_METHODS=${module_runtime_list}
  # The module is a library: main() never runs, and the runtime stays up.
  -sNO_EXIT_RUNTIME=1 -sINVOKE_RUN=0)
