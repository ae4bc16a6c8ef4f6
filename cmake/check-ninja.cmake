# Configures the tree with the Ninja generator and has Ninja read its build file.
# Ninja reads the whole build file before it builds anything, so a clash
# anywhere in the tree fails here; a dry run of one small target builds nothing.
file(REMOVE_RECURSE ${BINARY_DIR})
set(launcher)
find_program(CCACHE ccache)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=Debug ${launcher}
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the tree does not configure with Ninja")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target embedgen -- -n
  RESULT_VARIABLE built)
file(REMOVE_RECURSE ${BINARY_DIR})
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Ninja refuses the tree's build file")
endif()
