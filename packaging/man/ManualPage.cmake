# Makes one gzipped manual page: TEMPLATE with @VERSION@, @DATE@ and, when PROGRAM is given,
# @COMMANDS@ (the commands' section the program prints) filled in; OUT is the page, OUT.gz the
# installed form (gzip -n: no time stamp, the same bytes from the same page).
cmake_policy(VERSION 3.25)
file(READ ${TEMPLATE} page)
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --manual-commands OUTPUT_VARIABLE commands
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --manual-commands failed (${rc})")
  endif()
  string(REPLACE "@COMMANDS@" "${commands}" page "${page}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATE@" "${DATE}" page "${page}")
file(WRITE ${OUT} "${page}")
execute_process(COMMAND gzip -9 -n -f -k ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} failed")
endif()
