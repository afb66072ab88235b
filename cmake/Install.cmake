# Installing Subwave like other desktop games: a launcher in bin/, the game and
# allegro.cfg in lib/subwave/, the content in share/subwave/, a menu entry, icons.
set(SUBWAVE_INSTALL_LIB lib/subwave)
set(SUBWAVE_INSTALL_DATA share/subwave)

# The icon, drawn from the ship's picture once the content is made.
add_executable(subwave_icon packaging/make-icon.cpp)
target_link_libraries(subwave_icon PRIVATE PkgConfig::ALLEGRO)
set(SUBWAVE_ICON_SIZES 48 96)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files "")
foreach(size ${SUBWAVE_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/${size}/subwave.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND subwave_icon ${CMAKE_BINARY_DIR}/data/icecream.bmp ${icon_dir} ${SUBWAVE_ICON_SIZES}
  DEPENDS subwave_icon ${CMAKE_BINARY_DIR}/data/icecream.bmp
  COMMENT "Drawing the desktop icon")
add_custom_target(subwave_icons ALL DEPENDS ${icon_files})
add_dependencies(subwave_icons subwave_data)

install(TARGETS subwave RUNTIME DESTINATION ${SUBWAVE_INSTALL_LIB})
# allegro.cfg beside the binary, where Allegro looks for it; the game makes
# the index of the freepats patches itself when it starts.
install(FILES ${CMAKE_BINARY_DIR}/allegro.cfg DESTINATION ${SUBWAVE_INSTALL_LIB})
list(TRANSFORM SUBWAVE_CONTENT_FILES PREPEND ${CMAKE_BINARY_DIR}/data/ OUTPUT_VARIABLE content_files)
install(FILES ${content_files} DESTINATION ${SUBWAVE_INSTALL_DATA})
foreach(size ${SUBWAVE_ICON_SIZES})
  install(FILES ${icon_dir}/${size}/subwave.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# What names the install prefix is written when installing, for the prefix
# given then (cmake --install --prefix); DESTDIR is left out of it, so that a
# staged install works once moved in place. The files are made in the build
# tree first and then installed like any other.
set(stage ${CMAKE_BINARY_DIR}/install-stage)
install(CODE "
  set(SUBWAVE_BINARY \"\${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_LIB}/subwave\")
  set(SUBWAVE_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_DATA}\")
  set(SUBWAVE_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/subwave\")
  file(REMOVE_RECURSE \"${stage}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/subwave.in\" \"${stage}/bin/subwave\" @ONLY)
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/subwave.desktop.in\"
                 \"${stage}/applications/subwave.desktop\" @ONLY)

  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bin\" TYPE PROGRAM FILES \"${stage}/bin/subwave\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
       FILES \"${stage}/applications/subwave.desktop\")
")
