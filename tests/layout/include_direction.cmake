# Includes between the program's folders run one way: main -> shell -> window -> platform, and
# the window -> the evaluator's public header. A quoted include that points back up fails here,
# with the file and the line. Run as: cmake -DSOURCE_DIR=<checkout> -P include_direction.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Folder, then the quoted includes its files may not name (a regular expression on the path).
set(rules
  "calculator/platform" "^(window|shell|orrin)/|^[^/]*\\.h$"
  "calculator/window" "^shell/|^orrin/|^[^/]*\\.h$"
  "calculator/shell" "^[^/]*\\.h$"
  "evaluator" "^(window|shell|platform)/")
# Headers a folder holds itself, reached without a folder in the path.
set(own_header "^[a-z0-9_]+\\.h$")

set(faults "")
list(LENGTH rules count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET rules ${i} folder)
  list(GET rules ${j} forbidden)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    get_filename_component(source_dir ${source} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
      # A header beside the including file is its own folder's.
      if(target MATCHES "${own_header}" AND EXISTS ${source_dir}/${target})
        continue()
      endif()
      # The window may name the evaluator's public header, and nothing else of it.
      if(folder STREQUAL "calculator/window" AND target STREQUAL "orrin/orrin.h")
        continue()
      endif()
      if(target MATCHES "${forbidden}")
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND faults "\n  ${shown}: #include \"${target}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that run against main -> shell -> window -> platform:${faults}")
endif()
message(STATUS "Includes between folders run one way")
