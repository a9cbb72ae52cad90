# Runs a program as a ctest entry and passes when the program exits with 0
# and its standard output holds every expected text (ctest's own
# PASS_REGULAR_EXPRESSION would ignore the exit status):
#   cmake "-DCOMMAND=<program>;<argument>..." "-DEXPECT=<text>;<text>..."
#         -P CheckOutput.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the output lacks: ${text}")
  endif()
endforeach()
