# What `cmake --install` puts where (GNU directories under the prefix):
#   bin/                      Kelvane, synctrack, morvconf
#   LIBDIR/libmorv.so.*       the engine; headers in include/morv/
#   LIBDIR/morv/plugins/      the plug-ins, copied into a run directory's plugins/
#   LIBDIR/morv/              the player's setup dialog module, and its copy for run directories
#   LIBDIR/cmake/morv/        find_package(morv) -> morv::morv
#   LIBDIR/pkgconfig/morv.pc  pkg-config morv
#   share/man/man1/           a page per program, from its --help
# Every installed program finds libmorv relative to itself, so the prefix can move.
include(CMakePackageConfigHelpers)

set(MORV_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/morv)
set(MORV_INSTALL_PLUGINDIR ${MORV_INSTALL_PKGLIBDIR}/plugins)
set(MORV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/morv)

# Relative paths between the install directories, for $ORIGIN and ${pcfiledir}.
function(morv_relative_path out from to)
  file(RELATIVE_PATH path ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
  # "../../" for the prefix itself: no trailing "/", so that joined paths have no "//".
  string(REGEX REPLACE "/$" "" path "${path}")
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()
morv_relative_path(bin_to_lib ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
morv_relative_path(pkgconfig_to_prefix ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
morv_relative_path(bin_to_pkglib ${CMAKE_INSTALL_BINDIR} ${MORV_INSTALL_PKGLIBDIR})

install(TARGETS morv EXPORT morvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/include/morv DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

install(EXPORT morvTargets NAMESPACE morv:: DESTINATION ${MORV_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/morvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/morvConfig.cmake INSTALL_DESTINATION ${MORV_INSTALL_CMAKEDIR}
  PATH_VARS MORV_INSTALL_PLUGINDIR)
# Before 1.0 every minor version may change the interfaces.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/morvConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/morvConfig.cmake ${PROJECT_BINARY_DIR}/morvConfigVersion.cmake
  DESTINATION ${MORV_INSTALL_CMAKEDIR} COMPONENT dev)

configure_file(${PROJECT_SOURCE_DIR}/cmake/morv.pc.in ${PROJECT_BINARY_DIR}/morv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/morv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Every shipped binary is linked with its final search path for libraries:
# the staged one, which cmake --install rewrites to the installed one. No
# build-tree entry and no empty entry (an empty one means the working
# directory) reaches a run directory or a prefix, and each names only the
# folder its libmorv is in. The staged path is padded with "./" so that the
# installed one fits in its place. Without a path (a prefix whose library
# directory the system searches anyway) the installed binary has none.
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(morv_system_libdir ON)
else()
  set(morv_system_libdir OFF)
endif()
function(morv_install_runpath target staged installed destination)
  if(morv_system_libdir)
    set(installed "")
  endif()
  string(LENGTH "${installed}" need)
  set(padded "${staged}")
  string(LENGTH "${padded}" have)
  while(have LESS need)
    string(REPLACE "$ORIGIN/" "$ORIGIN/./" padded "${padded}")
    string(LENGTH "${padded}" have)
  endwhile()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${padded}")
  set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  if(installed STREQUAL "")
    install(CODE "file(RPATH_REMOVE FILE \"${file}\")" COMPONENT runtime)
  else()
    install(CODE "file(RPATH_CHANGE FILE \"${file}\" OLD_RPATH \"${padded}\" NEW_RPATH \"${installed}\")"
      COMPONENT runtime)
  endif()
endfunction()

# libmorv and the setup dialog need no search path of their own.
set_target_properties(morv PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")

# Plug-ins search nothing: the program that loads them has libmorv loaded
# already, which the loader takes by its name, and everything else they need
# is the system's. So the same files serve installed and in a run directory.
set(plugins morvplatform_gl44_glfw morvloader_glsl morvloader_png)
foreach(plugin ${plugins})
  if(TARGET ${plugin})
    set_target_properties(${plugin} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
    install(TARGETS ${plugin} LIBRARY DESTINATION ${MORV_INSTALL_PLUGINDIR} COMPONENT runtime)
  endif()
endforeach()

# Programs: libmorv in the prefix's library directory. The staged player finds
# it in lib/ beside itself; synctrack and morvconf are staged in bin/.
foreach(program Kelvane synctrack morvconf)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    if(program STREQUAL "Kelvane")
      set(staged "$ORIGIN/lib")
    else()
      set(staged "$ORIGIN/../stage/lib")
    endif()
    morv_install_runpath(${program} "${staged}" "$ORIGIN/${bin_to_lib}" ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The player that Kelvane --new --self-contained copies into a run directory,
# as staged: it finds libmorv in the lib/ beside it. A player installed in
# the system's directories (a distribution's package) has none: a search
# path of its own is not for such a package.
if(TARGET Kelvane AND NOT morv_system_libdir)
  install(PROGRAMS $<TARGET_FILE:Kelvane> DESTINATION ${MORV_INSTALL_PKGLIBDIR} COMPONENT runtime)
endif()
# Where an installed player looks for its plug-ins, its dialog and its copy
# for run directories when they are not beside it.
if(TARGET kelvane_player)
  target_compile_definitions(kelvane_player PRIVATE KELVANE_INSTALLED_MODULE_DIR="${bin_to_pkglib}")
endif()
if(TARGET Kelvane)
  target_compile_definitions(Kelvane PRIVATE KELVANE_INSTALLED_MODULE_DIR="${bin_to_pkglib}")
endif()
if(TARGET kelvane_setup_gtk)
  set_target_properties(kelvane_setup_gtk PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
  install(TARGETS kelvane_setup_gtk LIBRARY DESTINATION ${MORV_INSTALL_PKGLIBDIR} COMPONENT runtime)
endif()

# A man page per program, from its --help and --version, its whatis line,
# and the ENVIRONMENT and SEE ALSO sections of docs/man/.
find_program(MORV_HELP2MAN help2man)
set(MORV_MAN_NAME_Kelvane "play a morv presentation in step with its soundtrack")
set(MORV_MAN_NAME_synctrack "plot, draw, compile and dump the sync tracks of a morv show")
set(MORV_MAN_NAME_morvconf "show what the morv engine reads from a configuration file")
if(MORV_HELP2MAN)
  set(man_pages)
  foreach(program Kelvane synctrack morvconf)
    if(TARGET ${program})
      set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
      set(sections ${PROJECT_SOURCE_DIR}/docs/man/common.h2m ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                ${MORV_HELP2MAN} --no-info "--name=${MORV_MAN_NAME_${program}}"
                --include=${PROJECT_SOURCE_DIR}/docs/man/common.h2m
                --include=${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m
                --output=${page} $<TARGET_FILE:${program}>
        DEPENDS ${program} ${sections}
        COMMENT "Writing the man page of ${program}"
        VERBATIM)
      if(MORV_DEB)
        # Debian installs its manual pages compressed.
        add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nkf ${page} DEPENDS ${page} VERBATIM)
        set(page ${page}.gz)
      endif()
      list(APPEND man_pages ${page})
    endif()
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
else()
  message(STATUS "help2man not found (Debian package help2man): no man pages")
endif()
