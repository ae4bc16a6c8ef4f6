# Checks that every C++ file of the host, the compiler and the test tools is
# formatted with the repository's .clang-format. Run as a test:
#   cmake -DCLANG_FORMAT=<tool> -DSOURCE_DIR=<tree> -P check-format.cmake
# The files are listed when the test runs, so new files are checked at once.
set(patterns)
foreach(dir host compiler tests)
  foreach(ext cpp cc c h hpp)
    list(APPEND patterns ${SOURCE_DIR}/${dir}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files ${patterns})
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()
execute_process(
  COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "C++ files differ from .clang-format (see above); "
    "run ${CLANG_FORMAT} -i on them")
endif()
message(STATUS "${count} C++ files match .clang-format")
