# gtest_suites(<target> [PREFIX <name>] [PROPERTIES <prop> <value>...])
#
# One ctest entry per test suite of a GoogleTest program, instead of one per case:
# a program that is slow to start (a large binary under the sanitizers) then starts
# once per suite, and ctest still spreads the suites over the cores. The suites are
# read from the program after every link, so new cases and suites need no edit here.
# An entry is named <prefix><Suite> and runs `<program> --gtest_filter=<Suite>.*`;
# one case alone runs with the program's own --gtest_filter.
function(gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "PROPERTIES")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${list_file}
      -P ${CMAKE_SOURCE_DIR}/cmake/list-gtest-suites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  # The properties are written out here, at configure time; the suites come at test time.
  set(properties)
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${list_file}]==])
  include([==[${list_file}]==])
  foreach(suite IN LISTS suites)
    set(name [==[${arg_PREFIX}]==])
    string(APPEND name \${suite})
    add_test(\${name} [==[$<TARGET_FILE:${target}>]==] --gtest_filter=\${suite}.*)
    set_tests_properties(\${name} PROPERTIES${properties})
  endforeach()
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
