# Runs TOOL with the option ARGUMENT and puts its standard output into OUTPUT; a failing
# run fails the build and leaves no partial file.
execute_process(COMMAND ${TOOL} ${ARGUMENT} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${TOOL} ${ARGUMENT} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
