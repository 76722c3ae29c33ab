# Read by cpack before it makes the packages (the CPack project config file
# that packaging/library_files.cmake generates sets SCOREVUE_LIBRARY_FILE,
# the built shared library, and includes this): the library package's
# dependencies, found by dpkg-shlibdeps from what the library links.
#
# CPack's own way (its SHLIBDEPS and GENERATE_SHLIBS switches) adds
# maintainer scripts that run ldconfig, where Debian has a package trigger
# it: so the library package's shlibs and triggers files are written by
# the build and its Depends are found here.
if(CPACK_GENERATOR STREQUAL "DEB")
  get_filename_component(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps" ABSOLUTE)
  file(REMOVE_RECURSE "${work}")
  # dpkg-shlibdeps wants to be in a source package: debian/control.
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  execute_process(COMMAND dpkg-shlibdeps -O "${SCOREVUE_LIBRARY_FILE}" WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${work}")
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${SCOREVUE_LIBRARY_FILE}: ${errors}")
  endif()
  if(found MATCHES "shlibs:Depends=([^\n]*)")
    if(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS)
      set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
    else()
      set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
    endif()
  endif()
endif()
