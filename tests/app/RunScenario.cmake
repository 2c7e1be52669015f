# Runs one scenario with markui-station and checks its exit status and transcript.
#   -DSTATION=... -DSCENARIO=... -DHOME=... -DEXPECT_RC=N -DEXPECT_OUTPUT=regex
execute_process(COMMAND ${STATION} run ${SCENARIO} --home ${HOME}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECT_RC}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT_OUTPUT}")
endif()
