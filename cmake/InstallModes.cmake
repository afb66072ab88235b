# Part of the install step, run first and last (cmake/Install.cmake hands it
# the build's values): the directories that the install makes get the modes a
# package gives them, whatever the umask of the one installing; those that
# were there before are left as they are, but in a staging directory
# (DESTDIR, as cpack's), where every one is the package's.
set(dirs "")
foreach(rel ${SUBWAVE_INSTALL_DIRS})
  set(d "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${rel}")
  while(NOT d STREQUAL "/" AND NOT d STREQUAL "" AND NOT d STREQUAL "$ENV{DESTDIR}")
    list(APPEND dirs "${d}")
    get_filename_component(d "${d}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
if(SUBWAVE_INSTALL_STEP STREQUAL "first")
  set(SUBWAVE_NEW_DIRS "")
  foreach(d ${dirs})
    if(NOT EXISTS "${d}" OR NOT "$ENV{DESTDIR}" STREQUAL "")
      list(APPEND SUBWAVE_NEW_DIRS "${d}")
    endif()
  endforeach()
else()
  foreach(d ${SUBWAVE_NEW_DIRS})
    if(IS_DIRECTORY "${d}")
      file(CHMOD "${d}" PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
  endforeach()
endif()
