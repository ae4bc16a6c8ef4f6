# Configures the tree with the Ninja generator and has Ninja read its build file.
# Ninja reads the whole build file before it builds anything, so a clash
# anywhere in the tree fails here; a dry run of one small target builds nothing.
file(REMOVE_RECURSE ${BINARY_DIR})
set(launcher)
find_program(CCACHE ccache)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
endif()
# The tree's own configure (MAIN_BINARY_DIR) has identified the compiler and the system and made
# the checks that compile test programs: the Ninja configure reads those results instead of
# compiling the programs again, most of its time.
set(known)
set(platform_dir ${MAIN_BINARY_DIR}/CMakeFiles/${CMAKE_VERSION})
if(MAIN_BINARY_DIR AND EXISTS ${platform_dir}/CMakeCXXCompiler.cmake)
  file(GLOB platform ${platform_dir}/*.cmake ${platform_dir}/*.bin)
  file(COPY ${platform} DESTINATION ${BINARY_DIR}/CMakeFiles/${CMAKE_VERSION})
  list(APPEND known -DCMAKE_PLATFORM_INFO_INITIALIZED:INTERNAL=1)
  file(STRINGS ${MAIN_BINARY_DIR}/CMakeCache.txt checks
    REGEX "^(CMAKE_HAVE_|CMAKE_LIB_|X11_LIB_|QUORVEL_HAS_)[A-Za-z0-9_]*:INTERNAL=")
  foreach(check IN LISTS checks)
    list(APPEND known -D${check})
  endforeach()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=Debug ${launcher} ${known}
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
