# Run by CPack after it has made the package (CPACK_POST_BUILD_SCRIPTS); makes it again with two
# things mended:
# - CPack gives a package that holds a shared library below /usr/lib a postinst and a postrm that
#   only call ldconfig. libOrrin.so is private to the program, loaded by its full path: they go.
#   Any other maintainer script is an error, as nothing here knows what it does.
# - CPack creates the package's folders with the user's umask; under 077 a fresh install would
#   give /usr/lib/tessel mode 0700 and nobody but root could start the program.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/finished)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(REGEX REPLACE "#![^\n]*|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|ldconfig|fi|[ \t\n]"
           "" rest "${text}")
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "The package's ${script} does more than call ldconfig:\n${text}")
    endif()
    file(REMOVE ${path})
  endforeach()
  file(GLOB_RECURSE folders LIST_DIRECTORIES true ${tree}/*)
  foreach(folder IN ITEMS ${tree} LISTS folders)
    if(IS_DIRECTORY ${folder} AND NOT IS_SYMLINK ${folder})
      file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
