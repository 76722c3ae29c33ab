# Writes scorevue.pc as it is installed, for the prefix installed under, and
# installs it (run by `cmake --install`, in its script, with pc_template,
# pc_file, pc_libdir, pc_includedir, PROJECT_VERSION and
# libs_private set by packaging/library_files.cmake).
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind libdir includedir)
  if(IS_ABSOLUTE "${pc_${kind}}")
    set(${kind} "${pc_${kind}}")
    set(${kind}_full "${pc_${kind}}")
  else()
    set(${kind} "\${prefix}/${pc_${kind}}")
    set(${kind}_full "${CMAKE_INSTALL_PREFIX}/${pc_${kind}}")
  endif()
endforeach()
configure_file("${pc_template}" "${pc_file}" @ONLY)
file(INSTALL DESTINATION "${libdir_full}/pkgconfig" TYPE FILE FILES "${pc_file}")
