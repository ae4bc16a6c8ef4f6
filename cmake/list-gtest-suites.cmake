# Writes the test suites of a GoogleTest program as a CMake list, for gtest_suites():
#   cmake -DPROGRAM=<program> -DOUTPUT=<file> -P list-gtest-suites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()
# A suite line starts in the first column and ends in a dot, perhaps followed by
# a comment on the type parameter; case lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH suites count)
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suites")
endif()
file(WRITE ${OUTPUT}.tmp "set(suites [==[${suites}]==])\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
