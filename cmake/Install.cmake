# Installing Subwave as Debian lays out its games: the launcher in games/, the
# game and its allegro.cfg in lib/games/subwave/, the content in
# share/games/subwave/, a menu entry, icons, a manual page, AppStream
# metainfo, and the copyright and changelog in share/doc/subwave/. The
# directories are GNUInstallDirs' where it has one; games/ and lib/games/ are
# Debian's for games.
include(GNUInstallDirs)
set(SUBWAVE_INSTALL_GAMES games CACHE STRING "Where the launcher goes, under the prefix")
set(SUBWAVE_INSTALL_LIB lib/games/subwave CACHE STRING
  "Where the game and its allegro.cfg go, under the prefix")
set(SUBWAVE_INSTALL_DATA ${CMAKE_INSTALL_DATAROOTDIR}/games/subwave CACHE STRING
  "Where the game's content goes, under the prefix")
set(SUBWAVE_INSTALL_DOC ${CMAKE_INSTALL_DOCDIR})
set(SUBWAVE_INSTALL_MAN ${CMAKE_INSTALL_MANDIR}/man6)
set(SUBWAVE_INSTALL_SHARE ${CMAKE_INSTALL_DATAROOTDIR})
# The desktop's name for the game: the menu entry's file name and the AppStream id.
set(SUBWAVE_APP_ID io.github.subwave.Subwave)
# The release's date, for the manual page, the metainfo and the changelog: the
# time of the last commit (or SOURCE_DATE_EPOCH where it is set, as
# distributions' builds set it), so that the same sources make the same files;
# a tarball without git history falls back to its CMakeLists.txt's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SUBWAVE_SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE SUBWAVE_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit configures the build again, so that the date follows it.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute
        --git-path logs/HEAD
      OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_log AND EXISTS "${head_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
  endif()
  if(NOT SUBWAVE_SOURCE_DATE MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt SUBWAVE_SOURCE_DATE "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) gives the time in SOURCE_DATE_EPOCH, where it is set.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${SUBWAVE_SOURCE_DATE})
string(TIMESTAMP SUBWAVE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SUBWAVE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
# The Debian package's maintainer and the changelog's signature. The project
# has no mail address of its own; .invalid is the name reserved for one that
# is none, so a packager with an address gives theirs here.
set(SUBWAVE_MAINTAINER "Subwave developers <nobody@subwave.invalid>" CACHE STRING
  "The Debian package's maintainer and the changelog's signature, as Name <address>")
# Directories as a package has them, whatever the umask of the one installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(SUBWAVE_GZIP gzip REQUIRED)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)

# The icons, drawn from the ship's picture once the content is made.
add_executable(subwave_icon packaging/make-icon.cpp src/desktop/Icon.cpp)
target_include_directories(subwave_icon PRIVATE src/desktop)
find_package(ZLIB REQUIRED)
target_link_libraries(subwave_icon PRIVATE PkgConfig::ALLEGRO ZLIB::ZLIB)
set(SUBWAVE_ICON_SIZES 16 32 48 64 128 256)
# The window carries the same sizes as the menu entry.
string(REPLACE ";" "," icon_sizes "${SUBWAVE_ICON_SIZES}")
target_compile_definitions(subwave_core PRIVATE SUBWAVE_ICON_SIZES=${icon_sizes})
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

# The metainfo and the changelog name no directory, so the build writes them.
# The changelog is kept compressed, as Debian keeps them; gzip -n leaves its
# name and time out, so that the same sources make the same package.
configure_file(packaging/${SUBWAVE_APP_ID}.metainfo.xml.in
  ${packaging_dir}/${SUBWAVE_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/changelog ${packaging_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${packaging_dir}/changelog.gz
  COMMAND ${SUBWAVE_GZIP} -9nc ${packaging_dir}/changelog > ${packaging_dir}/changelog.gz
  DEPENDS ${packaging_dir}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(subwave_changelog ALL DEPENDS ${packaging_dir}/changelog.gz)

# The directories that the install makes, which it gives 0755 at its end.
set(SUBWAVE_INSTALL_DIRS ${SUBWAVE_INSTALL_GAMES} ${SUBWAVE_INSTALL_LIB} ${SUBWAVE_INSTALL_DATA}
  ${SUBWAVE_INSTALL_DOC} ${SUBWAVE_INSTALL_MAN} ${SUBWAVE_INSTALL_SHARE}/applications
  ${SUBWAVE_INSTALL_SHARE}/metainfo)
foreach(size ${SUBWAVE_ICON_SIZES})
  list(APPEND SUBWAVE_INSTALL_DIRS ${SUBWAVE_INSTALL_SHARE}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "
  set(SUBWAVE_INSTALL_STEP first)
  set(SUBWAVE_INSTALL_DIRS \"${SUBWAVE_INSTALL_DIRS}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallModes.cmake\")
")
install(TARGETS subwave RUNTIME DESTINATION ${SUBWAVE_INSTALL_LIB})
# A stripped install (a package's) also drops the compilers' names, as
# Debian's own stripping does.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SUBWAVE_INSTALL_LIB}/subwave\")
    endif()
  ")
endif()
# allegro.cfg beside the binary, where Allegro looks for it; the game makes
# the index of the freepats patches itself when it starts.
install(FILES ${CMAKE_BINARY_DIR}/allegro.cfg DESTINATION ${SUBWAVE_INSTALL_LIB})
list(TRANSFORM SUBWAVE_CONTENT_FILES PREPEND ${CMAKE_BINARY_DIR}/data/ OUTPUT_VARIABLE content_files)
install(FILES ${content_files} DESTINATION ${SUBWAVE_INSTALL_DATA})
foreach(size ${SUBWAVE_ICON_SIZES})
  install(FILES ${icon_dir}/${size}/subwave.png
    DESTINATION ${SUBWAVE_INSTALL_SHARE}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_dir}/${SUBWAVE_APP_ID}.metainfo.xml DESTINATION ${SUBWAVE_INSTALL_SHARE}/metainfo)
install(FILES packaging/copyright ${packaging_dir}/changelog.gz DESTINATION ${SUBWAVE_INSTALL_DOC})
# lintian's override of the one warning that the missing homepage brings, where
# the lintian here checks metainfo with AppStream (an older one takes an
# override of a tag it does not know for an error).
find_program(SUBWAVE_LINTIAN_EXPLAIN lintian-explain-tags)
if(SUBWAVE_LINTIAN_EXPLAIN)
  execute_process(COMMAND ${SUBWAVE_LINTIAN_EXPLAIN} appstream-metadata-validation-failed
    RESULT_VARIABLE unknown_tag OUTPUT_QUIET ERROR_QUIET)
  if(NOT unknown_tag)
    install(FILES packaging/lintian-overrides DESTINATION ${SUBWAVE_INSTALL_SHARE}/lintian/overrides
      RENAME subwave)
  endif()
endif()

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
  set(SUBWAVE_INSTALL_MAN \"${SUBWAVE_INSTALL_MAN}\")
  set(SUBWAVE_INSTALL_SHARE \"${SUBWAVE_INSTALL_SHARE}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallPaths.cmake\")
")
install(CODE "
  set(SUBWAVE_INSTALL_STEP last)
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallModes.cmake\")
")
