# Run by CPack after it staged the packages' files: Debian ships manual pages compressed
# with gzip -9n, while an installation keeps them plain.
file(GLOB_RECURSE QZB_STAGED_FILES "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${QZB_STAGED_FILES})
  if(file MATCHES "/share/man/man[^/]*/[^/]+$" AND NOT file MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
