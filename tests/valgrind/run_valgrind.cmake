# Runs PROGRAM under VALGRIND's memcheck and fails on any error or a definite leak.
execute_process(
  COMMAND ${VALGRIND} --leak-check=full --error-exitcode=1 --errors-for-leak-kinds=definite
          --track-origins=yes ${PROGRAM}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE report)
message("${report}")
string(REGEX MATCH "\\[  PASSED  \\][^\n]*" passed "${output}")
message("${passed}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "valgrind or the suite failed (exit ${result})\n${output}")
endif()
# With nothing left at exit valgrind says so instead of listing the kinds of loss.
if(NOT report MATCHES "definitely lost: 0 bytes" AND NOT report MATCHES "All heap blocks were freed")
  message(FATAL_ERROR "valgrind reported no leak summary")
endif()
if(NOT report MATCHES "ERROR SUMMARY: 0 errors")
  message(FATAL_ERROR "valgrind reported errors")
endif()
