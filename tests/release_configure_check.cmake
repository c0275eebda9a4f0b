# Configures a release build of the tree in a fresh folder and fails unless the configure stops
# with the given message (SOURCE, BINARY, GENERATOR, EXPECT; ARGS: extra -D settings, ;-list).
file(REMOVE_RECURSE "${BINARY}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}" ${ARGS}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${BINARY}")
if(result EQUAL 0)
  message(FATAL_ERROR "The configure passed; it should have stopped with: ${EXPECT}")
endif()
string(FIND "${out}${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The configure failed without \"${EXPECT}\":\n${out}${err}")
endif()
