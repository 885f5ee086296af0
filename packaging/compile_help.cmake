# cmake -DCHMCMD=<chmcmd> -DICONV=<iconv> -DPYTHON=<python3> -DSOURCE_DIR=<help sources>
#       -DWORK_DIR=<scratch> -DOUTPUT=<help.chm> -P compile_help.cmake
# Viewers read the title and the contents in the code page of the help's language (GBK for
# 0x804), and the pages in the UTF-8 they declare. The index is compiled into a binary one in
# UTF-16, which chmcmd converts from UTF-8, so it stays as written.
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK_DIR}")
# The viewers built on wxHTML wrap lines only at spaces, which Chinese has none of.
file(GLOB pages "${WORK_DIR}/*.html")
execute_process(
  COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/help_line_breaks.py" ${pages}
  RESULT_VARIABLE result
  ERROR_VARIABLE output
)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help_line_breaks.py failed on the help pages:\n${output}")
endif()
foreach(name help.hhp help.hhc)
  execute_process(
    COMMAND "${ICONV}" -f UTF-8 -t GBK -o "${WORK_DIR}/${name}" "${SOURCE_DIR}/${name}"
    RESULT_VARIABLE result
    ERROR_VARIABLE output
  )
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "iconv could not convert ${name} to GBK:\n${output}")
  endif()
endforeach()
# chmcmd writes the compiled file into its working folder, and reports missing pages only as
# warnings, so a broken link would otherwise ship silently.
execute_process(
  COMMAND "${CHMCMD}" help.hhp
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
)
if(NOT result EQUAL 0 OR output MATCHES "(Warning|Error|exception)")
  message(FATAL_ERROR "chmcmd failed on ${SOURCE_DIR}/help.hhp:\n${output}")
endif()
file(COPY_FILE "${WORK_DIR}/help.chm" "${OUTPUT}")
