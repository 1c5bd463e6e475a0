# One layer breach test: cmake -DBUILD=<build folder> -DBREACH=<target> -DSHOWN=<source> -P.
# The control (the breach's source without its breaching line) must build; then the breach
# must fail, with the layer check's verdict on the breaching line of its source.

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${BREACH}_control
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the control ${BREACH}_control does not build, so a failure of the breach would prove nothing:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${BREACH}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../${SHOWN} lines)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// the breach$")
    break()
  endif()
endforeach()
string(REGEX MATCH "layer breach: [^\n]*" verdict "${output}")
if(result EQUAL 0)
  message(FATAL_ERROR "${BREACH} built: the breach was not caught")
endif()
if(NOT verdict MATCHES "^layer breach: ${SHOWN}:${number}: ${BREACH} may not (include|call) ")
  message(FATAL_ERROR "${BREACH} failed, but not by the layer check's verdict on ${SHOWN}:${number}:\n${output}")
endif()
message("${verdict}")
