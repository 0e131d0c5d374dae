# Debian packages of the install components: cpack -G DEB in a build
# configured with -DMORV_DEB=ON and the prefix /usr (tools/deb does both and
# checks the packages with lintian):
#   morv       the runtime component: the programs, libmorv, the plug-ins, man pages
#   morv-dev   the dev component: headers, libmorv.so, CMake and pkg-config files
set(CPACK_PACKAGE_NAME morv)
set(CPACK_PACKAGE_VENDOR "the morv authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: each package's description below
# starts with its own synopsis line.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "The morv authors <morv@users.noreply.github.com>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/morv")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME morv)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
# Captures are encoded by ffmpeg's program.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "plug-in based engine and player for audiovisual presentations
Kelvane plays a presentation: a soundtrack and, in step with it, layered
2D sprite scenes with parallax, animated sprites, particles, camera moves
and fades, all described by text files. synctrack and morvconf help to
write them. The engine library libmorv and its OpenGL 4.4 and loader
plug-ins come with it.")
# The package holds a shared library: ldconfig runs through its trigger.
file(WRITE ${PROJECT_BINARY_DIR}/deb/morv/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/morv/triggers)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME morv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "morv (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}), libglm-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "plug-in based engine for audiovisual presentations (development files)
The headers of the engine library libmorv, with the files that
find_package(morv) and pkg-config morv read, to build programs and
plug-ins of your own.")

if(MORV_DEB)
  # Debian's documentation of each package: the licence as its copyright file
  # and a changelog, compressed as policy asks.
  find_program(MORV_GZIP gzip REQUIRED)
  string(TIMESTAMP morv_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  foreach(component runtime dev)
    if(component STREQUAL "runtime")
      set(package morv)
    else()
      set(package morv-dev)
    endif()
    set(changelog ${PROJECT_BINARY_DIR}/deb/${package}/changelog.Debian)
    file(WRITE ${changelog} "${package} (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
      "  * Release ${PROJECT_VERSION} (see NEWS.md in the sources).\n\n"
      " -- ${CPACK_PACKAGE_CONTACT}  ${morv_changelog_date}\n")
    add_custom_command(OUTPUT ${changelog}.gz
      COMMAND ${MORV_GZIP} -9nkf ${changelog}
      DEPENDS ${changelog}
      VERBATIM)
    list(APPEND morv_deb_docs ${changelog}.gz)
    install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      RENAME copyright COMPONENT ${component})
  endforeach()
  add_custom_target(deb_docs ALL DEPENDS ${morv_deb_docs})
endif()

include(CPack)
