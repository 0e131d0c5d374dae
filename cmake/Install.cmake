# What `cmake --install` puts where (GNU directories under the prefix):
#   bin/                      Kelvane, synctrack, morvconf
#   LIBDIR/libmorv.so.*       the engine; headers in include/morv/
#   LIBDIR/morv/plugins/      the plug-ins, copied into a run directory's plugins/
#   LIBDIR/morv/              the player's setup dialog module
#   LIBDIR/cmake/morv/        find_package(morv) -> morv::morv
#   LIBDIR/pkgconfig/morv.pc  pkg-config morv
#   share/man/man1/           a page per program, from its --help
# Every installed binary finds libmorv relative to itself, so the prefix can move.
include(CMakePackageConfigHelpers)

set(MORV_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/morv)
set(MORV_INSTALL_PLUGINDIR ${MORV_INSTALL_PKGLIBDIR}/plugins)
set(MORV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/morv)

# Relative paths between the install directories, for $ORIGIN and ${pcfiledir}.
function(morv_relative_path out from to)
  file(RELATIVE_PATH path ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()
morv_relative_path(bin_to_lib ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
morv_relative_path(plugin_to_lib ${MORV_INSTALL_PLUGINDIR} ${CMAKE_INSTALL_LIBDIR})
morv_relative_path(pkgconfig_to_prefix ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
morv_relative_path(bin_to_pkglib ${CMAKE_INSTALL_BINDIR} ${MORV_INSTALL_PKGLIBDIR})

install(TARGETS morv EXPORT morvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/include/morv DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

install(EXPORT morvTargets NAMESPACE morv:: DESTINATION ${MORV_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/morvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/morvConfig.cmake INSTALL_DESTINATION ${MORV_INSTALL_CMAKEDIR})
# Before 1.0 every minor version may change the interfaces.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/morvConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/morvConfig.cmake ${PROJECT_BINARY_DIR}/morvConfigVersion.cmake
  DESTINATION ${MORV_INSTALL_CMAKEDIR} COMPONENT dev)

configure_file(${PROJECT_SOURCE_DIR}/cmake/morv.pc.in ${PROJECT_BINARY_DIR}/morv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/morv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

set(plugins morvplatform_gl44_glfw morvloader_glsl morvloader_png)
foreach(plugin ${plugins})
  if(TARGET ${plugin})
    set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/${plugin_to_lib}")
    install(TARGETS ${plugin} LIBRARY DESTINATION ${MORV_INSTALL_PLUGINDIR} COMPONENT runtime)
  endif()
endforeach()

# Programs: libmorv in the prefix's library directory, or in lib/ beside a
# copy of the program in a run directory.
foreach(program Kelvane synctrack morvconf)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib};$ORIGIN/lib")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
endforeach()
if(TARGET kelvane_setup_gtk)
  install(TARGETS kelvane_setup_gtk LIBRARY DESTINATION ${MORV_INSTALL_PKGLIBDIR} COMPONENT runtime)
  # Where an installed player looks for its dialog when it is not beside it.
  target_compile_definitions(kelvane_player PRIVATE KELVANE_INSTALLED_MODULE_DIR="${bin_to_pkglib}")
  target_compile_definitions(Kelvane PRIVATE KELVANE_INSTALLED_MODULE_DIR="${bin_to_pkglib}")
endif()

# A man page per program, from its --help and --version.
find_program(MORV_HELP2MAN help2man)
if(MORV_HELP2MAN)
  set(man_pages)
  foreach(program Kelvane synctrack morvconf)
    if(TARGET ${program})
      set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                ${MORV_HELP2MAN} --no-info --output=${page} $<TARGET_FILE:${program}>
        DEPENDS ${program}
        COMMENT "Writing the man page of ${program}"
        VERBATIM)
      list(APPEND man_pages ${page})
    endif()
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
else()
  message(STATUS "help2man not found (Debian package help2man): no man pages")
endif()
