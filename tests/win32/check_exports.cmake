# Reads Orrin.dll's export and import tables with objdump -p.
# Usage: cmake -DOBJDUMP=<objdump> -DDLL=<Orrin.dll> -P check_exports.cmake
# Exports: exactly one entry, named Orrin, at ordinal 1 (the ordinal base, as entry 0).
# Imports: system DLLs only; in particular no MinGW runtime DLL, which a bare Windows lacks.

cmake_minimum_required(VERSION 3.25)

foreach(variable OBJDUMP DLL)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
                OUTPUT_VARIABLE dump RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${errors}")
endif()

set(failures "")

# The export directory: its own file name, ordinal base 1 and one slot in each table.
string(REGEX MATCH "Name[ \t]+[0-9a-fA-F]+ ([^\n]*)\nOrdinal Base[ \t]+([0-9]+)\n" header "${dump}")
if(NOT CMAKE_MATCH_1 STREQUAL "Orrin.dll")
  list(APPEND failures "export directory names '${CMAKE_MATCH_1}', not Orrin.dll")
endif()
if(NOT CMAKE_MATCH_2 STREQUAL "1")
  list(APPEND failures "ordinal base is '${CMAKE_MATCH_2}', not 1")
endif()
string(REGEX MATCH
       "Export Address Table[ \t]+([0-9a-fA-F]+)\n[ \t]*\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)"
       counts "${dump}")
if(NOT CMAKE_MATCH_1 STREQUAL "00000001" OR NOT CMAKE_MATCH_2 STREQUAL "00000001")
  list(APPEND failures "'${CMAKE_MATCH_1}' addresses and '${CMAKE_MATCH_2}' names exported, not 1 each")
endif()

# Every exported address, by ordinal, and every exported name.
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\]" addresses "${dump}")
if(NOT addresses MATCHES "^\\[ *0\\] \\+base\\[ *1\\]$")
  list(APPEND failures "exported ordinals: '${addresses}', not ordinal 1 alone")
endif()
set(names "")
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" names_at)
if(names_at GREATER -1)
  string(SUBSTRING "${dump}" ${names_at} -1 names_part)
  string(REGEX MATCH "Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]*\n)*)" names_block "${names_part}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]*" names "${CMAKE_MATCH_1}")
endif()
if(NOT names MATCHES "^\\[ *0\\] Orrin$")
  list(APPEND failures "exported names: '${names}', not Orrin alone")
endif()

# The import table: one "DLL Name:" line per imported DLL.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports "${dll}")
  string(TOLOWER "${dll}" lower)
  if(lower MATCHES "gcc|stdc\\+\\+|winpthread|mingw")
    list(APPEND failures "imports the MinGW runtime DLL ${dll}: link it statically")
  elseif(NOT lower MATCHES "^(kernel32|msvcrt|ntdll|user32|advapi32)\\.dll$|^api-ms-win-[a-z0-9-]+\\.dll$")
    list(APPEND failures "imports ${dll}, which is not a system DLL")
  endif()
endforeach()
if(NOT "KERNEL32.dll" IN_LIST imports)
  list(APPEND failures "no KERNEL32.dll among the imports: '${imports}'")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
message(STATUS "${DLL}: exports Orrin alone at ordinal 1; imports ${imports}")
