# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the Debian package.
#
#   cmake --install build/release --prefix ~/.local     # or /usr/local (the default)
#   cd build/release && cpack -G DEB                    # kestrova_<version>_<arch>.deb
#
# Included from the end of the root CMakeLists.txt, so that the program targets exist.

include(GNUInstallDirs)

set(KESTROVA_APP_ID io.github.kestrova.Kestrova)
set(_kestrova_pkg ${PROJECT_SOURCE_DIR}/packaging)
# share/doc/kestrova rather than GNUInstallDirs' share/doc/Kestrova: Debian names the folder
# after the package.
set(KESTROVA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrova)

# Man pages go out compressed, as Debian wants them; gzip -n leaves out the name and time so
# that the same page makes the same file.
find_program(KESTROVA_GZIP gzip)
mark_as_advanced(KESTROVA_GZIP)
set(_kestrova_man_pages "")
function(kestrova_install_man_page page)
  set(source ${_kestrova_pkg}/man/${page})
  if(NOT KESTROVA_GZIP)
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    return()
  endif()
  set(copy ${PROJECT_BINARY_DIR}/packaging/man/${page})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KESTROVA_GZIP} -9 -n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing the man page ${page}"
    VERBATIM)
  set(_kestrova_man_pages ${_kestrova_man_pages} ${copy}.gz PARENT_SCOPE)
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install(TARGETS kestrova-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
kestrova_install_man_page(kestrova-cli.1)

# The desktop integration belongs to the GUI: without it there is nothing to launch.
if(TARGET kestrova)
  install(TARGETS kestrova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kestrova_install_man_page(kestrova.1)
  install(FILES ${_kestrova_pkg}/kestrova.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${_kestrova_pkg}/kestrova.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
  # Every current desktop draws hicolor/scalable icons, so no PNG sizes are made.
  install(FILES ${_kestrova_pkg}/kestrova.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  install(FILES ${_kestrova_pkg}/${KESTROVA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

add_custom_target(kestrova_man_pages ALL DEPENDS ${_kestrova_man_pages})

# The demo recording (and the same passes as a SatNOGS export) gives a first start something
# to open; the example limits file shows the form of one.
install(FILES ${PROJECT_SOURCE_DIR}/samples/demo.kss ${PROJECT_SOURCE_DIR}/samples/frames.csv
              ${PROJECT_SOURCE_DIR}/docs/limits.example.yaml
        DESTINATION ${KESTROVA_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/history.md
        DESTINATION ${KESTROVA_INSTALL_DOCDIR})
# The licence: Debian's machine-readable copyright file (the full GPL text is in every Debian
# system's common-licenses) and the changelog that every Debian package carries.
install(FILES ${_kestrova_pkg}/copyright DESTINATION ${KESTROVA_INSTALL_DOCDIR})

# ---- Debian package ----

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "The Kestrova developers")
set(CPACK_PACKAGE_CONTACT "The Kestrova developers <kestrova@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kestrova)
set(CPACK_STRIP_FILES ON)
# Only the GNU/Linux package is made here; the source package would sweep up build folders.
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of the upstream version: 0.1.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends line comes from the libraries the two programs are linked with (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Wayland plugin; without it Qt falls back to X11 through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# CPack puts the summary in front and indents the lines as a Debian control file wants them.
set(CPACK_PACKAGE_DESCRIPTION "Kestrova reads recordings of KISS frames received from the CubeSats
AISTECHSAT-2 and LUME-1 and decodes their five types of housekeeping beacon
into 187 named values. The desktop program shows them on a tabbed panel,
steps through the received records, charts a parameter over all records,
logs every frame and exports CSV tables, TLM snapshots and screenshots.

kestrova-cli decodes the same files without a display and writes summaries,
CSV tables, TLM snapshots, JSON Lines and frame logs for scripts.")

# The Debian changelog, compressed as the policy wants it; gzip -n keeps it reproducible.
configure_file(${_kestrova_pkg}/changelog.Debian.in ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
               @ONLY)
if(KESTROVA_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${KESTROVA_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
            > ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(kestrova_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${KESTROVA_INSTALL_DOCDIR})
endif()

include(CPack)
