# Installation like a Linux program (cmake --install, with DESTDIR for a staging root) and the Debian
# package (cpack -G DEB): the three programs in bin/, their manual pages, the desktop entry with its
# icon, and the AppStream metainfo. The fonts are embedded in the programs, so nothing else goes along.
include(GNUInstallDirs)

set(TALVEN_APP_ID org.talven.Talven)
set(TALVEN_PROJECT_URL "" CACHE STRING
    "The project's public web address: the metainfo's homepage and the base of its screenshot's address")

# A Release build installs its programs stripped, as its package holds them (CPACK_STRIP_FILES); the
# install script runs in order, so the switch holds for the programs below.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS talven talview talgrab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The station's template user unit: one instance per options file (talgrab@30m reads
# ~/.config/talven/talgrab-30m.options).
install(FILES dist/talgrab@.service DESTINATION lib/systemd/user)

# Manual pages, compressed as Debian's policy asks (man reads either).
set(TALVEN_MAN_PAGES "")
foreach(page talven.1 talview.1 talgrab.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/${page} ${CMAKE_BINARY_DIR}/man/${page}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${page}
    VERBATIM)
  list(APPEND TALVEN_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TALVEN_MAN_PAGES})
install(FILES ${TALVEN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES dist/${TALVEN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/${TALVEN_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The metainfo names its screenshot by a web address, which AppStream requires: only with a project
# address is there one.
set(TALVEN_METAINFO_WEB "")
if(TALVEN_PROJECT_URL)
  string(CONCAT TALVEN_METAINFO_WEB
    "  <url type=\"homepage\">${TALVEN_PROJECT_URL}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>A sweep and three steady tones</caption>\n"
    "      <image>${TALVEN_PROJECT_URL}/docs/screenshot.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(dist/${TALVEN_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${TALVEN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TALVEN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package. dpkg-shlibdeps (dpkg-dev) finds the run-time libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio spectrogram with a 16-colour waterfall")
set(CPACK_PACKAGE_DESCRIPTION
    "Talven listens to a sound input and turns every half second of it into one row
of a scrolling 16-colour waterfall, the band from 250 Hz to 1550 Hz across 640
pixels, with the strongest frequency, a frequency readout under the pointer,
time labels, and pictures saved as GIF files. The companion program talview
views the saved pictures; talgrab is a grabber station that writes one
spectrogram picture per period of a live input or a recording, for publishing.")
set(TALVEN_PACKAGE_MAINTAINER "Talven maintainers <talven@localhost>" CACHE STRING
    "The Debian package's maintainer, \"Name <address>\"")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALVEN_PACKAGE_MAINTAINER})
# Debian's changelog of the package: one entry for the version built.
string(TIMESTAMP TALVEN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/doc/changelog
     "talven (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Version ${PROJECT_VERSION}.\n\n"
     " -- ${TALVEN_PACKAGE_MAINTAINER}  ${TALVEN_CHANGELOG_DATE}\n")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence of the programs and of the fonts inside them, in Debian's machine-readable form.
install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(TALVEN_PROJECT_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TALVEN_PROJECT_URL})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
