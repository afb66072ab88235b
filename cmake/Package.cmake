# The Debian package, made from an install to /usr: cpack -G DEB in the build
# directory writes subwave_<version>_<architecture>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME subwave)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The launcher, the menu entry and the manual page are written for the prefix
# that the install step is given: installed through DESTDIR, they name /usr
# and not the directory that cpack stages the package in.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The directories that cpack makes itself, as those the install makes:
# whatever the umask of the one packaging.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries that the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS freepats)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SUBWAVE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard shoot-'em-up with an ice-cream cone")
# The long description as dpkg shows it: lines of under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Steer an ice-cream cone through a window of drifting stars and
fire single shots at a procession of 102 enemies, each an avatar with its
user handle printed above it. A shot that hits scores a point; ramming an
enemy costs one. Hold Enter to make the row fly past fast.

A tune loops while you play; it needs the freepats General MIDI patches.")
# The archive's times: SOURCE_DATE_EPOCH where cpack is given one, or else the
# last commit's time, so that the same commit makes the same package.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${SUBWAVE_SOURCE_DATE})\nendif()\n")
include(CPack)
