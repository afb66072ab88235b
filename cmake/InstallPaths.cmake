# Part of the install step (cmake/Install.cmake hands it the build's values):
# writes the launcher, the menu entry and the manual page for the install
# prefix in force now, and installs them. DESTDIR is no part of what they
# name, so that a staged install, such as a package's, works once in place.
set(SUBWAVE_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_GAMES}/subwave")
set(SUBWAVE_LIB_DIR "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_LIB}")
set(SUBWAVE_BINARY "${SUBWAVE_LIB_DIR}/subwave")
set(SUBWAVE_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_DATA}")
set(SUBWAVE_DOC_DIR "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_DOC}")

# A staging directory for each destination, so that installs running at the
# same time do not write over each other's files.
string(SHA1 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${SUBWAVE_BUILD_DIR}/install-stage/${destination}")
file(REMOVE_RECURSE "${stage}")
configure_file("${SUBWAVE_SOURCE_DIR}/packaging/subwave.in" "${stage}/subwave" @ONLY)
configure_file("${SUBWAVE_SOURCE_DIR}/packaging/${SUBWAVE_APP_ID}.desktop.in"
               "${stage}/${SUBWAVE_APP_ID}.desktop" @ONLY)
configure_file("${SUBWAVE_SOURCE_DIR}/packaging/subwave.6.in" "${stage}/subwave.6" @ONLY)
execute_process(COMMAND "${SUBWAVE_GZIP}" -9nf "${stage}/subwave.6" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The manual page could not be compressed")
endif()

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_GAMES}" TYPE PROGRAM
     FILES "${stage}/subwave")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_SHARE}/applications" TYPE FILE
     FILES "${stage}/${SUBWAVE_APP_ID}.desktop")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_MAN}" TYPE FILE
     FILES "${stage}/subwave.6.gz")
file(REMOVE_RECURSE "${stage}")
