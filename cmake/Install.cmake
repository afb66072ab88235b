# Installing Subwave as Debian lays out its games: the launcher in games/, the
# game and its allegro.cfg in lib/games/subwave/, the content in
# share/games/subwave/, a menu entry, icons, a manual page, AppStream
# metainfo, and the copyright and changelog in share/doc/subwave/.
set(SUBWAVE_INSTALL_GAMES games)
set(SUBWAVE_INSTALL_LIB lib/games/subwave)
set(SUBWAVE_INSTALL_DATA share/games/subwave)
set(SUBWAVE_INSTALL_DOC share/doc/subwave)
# The desktop's name for the game: the menu entry's file name and the AppStream id.
set(SUBWAVE_APP_ID io.github.subwave.Subwave)
# The release's date, for the manual page and the metainfo.
set(SUBWAVE_RELEASE_DATE 2026-12-18)
# Directories as a package has them, whatever the umask of the one installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(SUBWAVE_GZIP gzip REQUIRED)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)

# The icons, drawn from the ship's picture once the content is made.
add_executable(subwave_icon packaging/make-icon.cpp)
target_link_libraries(subwave_icon PRIVATE PkgConfig::ALLEGRO)
set(SUBWAVE_ICON_SIZES 16 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files "")
foreach(size ${SUBWAVE_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/${size}/subwave.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND subwave_icon ${CMAKE_BINARY_DIR}/data/icecream.bmp ${icon_dir} ${SUBWAVE_ICON_SIZES}
  DEPENDS subwave_icon ${CMAKE_BINARY_DIR}/data/icecream.bmp
  COMMENT "Drawing the desktop icons")
add_custom_target(subwave_icons ALL DEPENDS ${icon_files})
add_dependencies(subwave_icons subwave_data)

# The metainfo names no directory, so the build writes it. The changelog is
# kept compressed, as Debian keeps them; gzip -n leaves the time out of it,
# so that the same sources make the same package.
configure_file(packaging/${SUBWAVE_APP_ID}.metainfo.xml.in
  ${packaging_dir}/${SUBWAVE_APP_ID}.metainfo.xml @ONLY)
add_custom_command(OUTPUT ${packaging_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${packaging_dir}/changelog
  COMMAND ${SUBWAVE_GZIP} -9nf ${packaging_dir}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(subwave_changelog ALL DEPENDS ${packaging_dir}/changelog.gz)

install(TARGETS subwave RUNTIME DESTINATION ${SUBWAVE_INSTALL_LIB})
# allegro.cfg beside the binary, where Allegro looks for it; the game makes
# the index of the freepats patches itself when it starts.
install(FILES ${CMAKE_BINARY_DIR}/allegro.cfg DESTINATION ${SUBWAVE_INSTALL_LIB})
list(TRANSFORM SUBWAVE_CONTENT_FILES PREPEND ${CMAKE_BINARY_DIR}/data/ OUTPUT_VARIABLE content_files)
install(FILES ${content_files} DESTINATION ${SUBWAVE_INSTALL_DATA})
foreach(size ${SUBWAVE_ICON_SIZES})
  install(FILES ${icon_dir}/${size}/subwave.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_dir}/${SUBWAVE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES packaging/copyright ${packaging_dir}/changelog.gz DESTINATION ${SUBWAVE_INSTALL_DOC})

# The launcher, the menu entry and the manual page name where the game is:
# they are written when installing, for the prefix given then.
install(CODE "
  set(SUBWAVE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(SUBWAVE_BUILD_DIR \"${CMAKE_BINARY_DIR}\")
  set(SUBWAVE_GZIP \"${SUBWAVE_GZIP}\")
  set(SUBWAVE_APP_ID \"${SUBWAVE_APP_ID}\")
  set(SUBWAVE_RELEASE_DATE \"${SUBWAVE_RELEASE_DATE}\")
  set(SUBWAVE_FREEPATS_CFG \"${SUBWAVE_FREEPATS_CFG}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(SUBWAVE_INSTALL_GAMES \"${SUBWAVE_INSTALL_GAMES}\")
  set(SUBWAVE_INSTALL_LIB \"${SUBWAVE_INSTALL_LIB}\")
  set(SUBWAVE_INSTALL_DATA \"${SUBWAVE_INSTALL_DATA}\")
  set(SUBWAVE_INSTALL_DOC \"${SUBWAVE_INSTALL_DOC}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallPaths.cmake\")
")
