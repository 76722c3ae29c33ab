# The C library's files beside the library itself, for `cmake --install`
# and its two packages: the pkg-config file and the CMake package files,
# the examples, the man page, and each package's copyright file and
# changelog. Included by the top CMakeLists.txt after src/, whose
# src/capi defines and installs the libraries (scorevue_shared,
# scorevue_static) and the header.
#
# Sets SCOREVUE_HAVE_LIBRARY, and SCOREVUE_LIBRARY_DEV_PACKAGES: the Debian
# packages of the pkg-config modules the static library needs.

set(SCOREVUE_HAVE_LIBRARY OFF)
set(SCOREVUE_LIBRARY_DEV_PACKAGES)
if(NOT TARGET scorevue_shared OR NOT TARGET scorevue_static)
  message(STATUS "The C library is not built: no pkg-config file, CMake package or library packages")
  return()
endif()
set(SCOREVUE_HAVE_LIBRARY ON)

# The pkg-config modules that a target links, through every library it
# links in turn (the imported PkgConfig::NAME targets of src/).
function(scorevue_linked_modules target out)
  set(seen)
  set(pending ${target})
  set(modules)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    set(links)
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(link MATCHES "^PkgConfig::(.+)$")
        # src/ names each module's prefix as the module, in capitals.
        string(TOLOWER ${CMAKE_MATCH_1} module)
        list(APPEND modules ${module})
      elseif(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  list(SORT modules)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# The static library gathers the objects of the internal libraries that
# the shared one links; its own links are those of the shared library.
scorevue_linked_modules(scorevue_shared linked_modules)
# A program linking libscorevue.a links those libraries as shared ones, as
# the library does: their plain --libs. (As Requires.private, pkg-config
# --static would ask for their own private libraries as well, fluidsynth's
# sound servers and more, which Debian's -dev packages do not all bring.)
set(module_libs)
if(linked_modules)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --libs ${linked_modules}
    OUTPUT_VARIABLE module_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
# The system's libraries the static library calls (its C++ run-time
# library, libm, threads, the dynamic loader), as src/capi names them; a
# bare name ("dl") is given as -lNAME.
set(libs_private)
separate_arguments(private_words UNIX_COMMAND "${SCOREVUE_LIBS_PRIVATE}")
foreach(word IN LISTS private_words)
  if(NOT word MATCHES "^-")
    set(word "-l${word}")
  endif()
  list(APPEND libs_private ${word})
endforeach()
list(JOIN libs_private " " libs_private)
string(STRIP "${module_libs} ${libs_private}" libs_private)
get_target_property(SCOREVUE_SOVERSION scorevue_shared SOVERSION)

# The Debian packages that hold those modules' .pc files: the development
# package depends on them, since pkg-config reads them for --cflags too.
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY AND PKG_CONFIG_EXECUTABLE)
  foreach(module IN LISTS linked_modules)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${module}
      OUTPUT_VARIABLE pc_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND ${DPKG_QUERY} --search ${pc_dir}/${module}.pc
        OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    endif()
    # "libadplug-dev:amd64: /usr/lib/x86_64-linux-gnu/pkgconfig/adplug.pc"
    if(NOT failed AND owner MATCHES "^([^:,]+)")
      list(APPEND SCOREVUE_LIBRARY_DEV_PACKAGES ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()

# scorevue.pc is written when it is installed, for the prefix it is
# installed under (`cmake --install --prefix DIR`, or /usr for the package).
install(CODE "
  set(pc_template \"${PROJECT_SOURCE_DIR}/packaging/scorevue.pc.in\")
  set(pc_file \"${PROJECT_BINARY_DIR}/packaging/scorevue.pc\")
  set(pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(libs_private \"${libs_private}\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/write_pkg_config.cmake\")
  " COMPONENT development)

# The CMake package: found through its own place, so any prefix will do.
include(CMakePackageConfigHelpers)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/scorevue)
configure_package_config_file(packaging/scorevueConfig.cmake.in ${PROJECT_BINARY_DIR}/packaging/scorevueConfig.cmake
  INSTALL_DESTINATION ${config_dir} PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/scorevueConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/scorevueConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/scorevueConfigVersion.cmake
  DESTINATION ${config_dir} COMPONENT development)

# The examples, and the man page compressed as the tools' are.
set(dev_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/libscorevue-dev)
install(FILES examples/c/list_scores.c examples/c/render_pcm.c DESTINATION ${dev_doc}/examples/c
  COMPONENT development)
install(FILES examples/cmake/CMakeLists.txt DESTINATION ${dev_doc}/examples/cmake COMPONENT development)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/docs/libscorevue.3.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/libscorevue.3 > ${PROJECT_BINARY_DIR}/docs/libscorevue.3.gz
  DEPENDS docs/libscorevue.3 VERBATIM)
add_custom_target(library_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/docs/libscorevue.3.gz compressed_docs)
install(FILES ${PROJECT_BINARY_DIR}/docs/libscorevue.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT development)

# Each package carries the copyright file and the changelog.
foreach(component_package library:libscorevue1 development:libscorevue-dev)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_BINARY_DIR}/docs/changelog.gz packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# The library package's control files: shlibs, so that what links the
# library depends on this version or later, and the trigger that runs
# ldconfig; its Depends are found when cpack runs (library_depends.cmake).
set(control_dir ${PROJECT_BINARY_DIR}/packaging/libscorevue1)
file(WRITE ${control_dir}/shlibs "libscorevue ${SCOREVUE_SOVERSION} libscorevue1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${control_dir}/triggers "activate-noawait ldconfig\n")
set(SCOREVUE_LIBRARY_CONTROL_FILES ${control_dir}/shlibs ${control_dir}/triggers)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/cpack_project_config.cmake
  CONTENT "set(SCOREVUE_LIBRARY_FILE \"$<TARGET_FILE:scorevue_shared>\")
include(\"${PROJECT_SOURCE_DIR}/packaging/library_depends.cmake\")
")
