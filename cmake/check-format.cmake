# Checks that every C++ file of the host, the compiler and the test tools is
# formatted with the repository's .clang-format. Run as a test:
#   cmake -DCLANG_FORMAT=<tool> -DSOURCE_DIR=<tree> [-DCACHE_FILE=<file>] -P check-format.cmake
# The files are listed when the test runs, so new files are checked at once. With a
# cache file, a file whose content and style were found formatted before is not
# formatted again: a fresh build folder checks every file.
cmake_minimum_required(VERSION 3.25)
set(patterns)
foreach(dir host compiler tests)
  foreach(ext cpp cc c h hpp)
    list(APPEND patterns ${SOURCE_DIR}/${dir}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files ${patterns})
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(FILTER files EXCLUDE REGEX "/real-sources/")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()
file(SHA1 ${SOURCE_DIR}/.clang-format style)
string(SHA1 style "${style} ${CLANG_FORMAT}")
set(cached)
if(CACHE_FILE AND EXISTS ${CACHE_FILE})
  file(STRINGS ${CACHE_FILE} cached)
endif()
set(keys)
set(todo)
foreach(f IN LISTS files)
  file(SHA1 ${f} content)
  set(key "${style}:${content}")
  list(APPEND keys ${key})
  if(NOT key IN_LIST cached)
    list(APPEND todo ${f})
  endif()
endforeach()
if(todo)
  execute_process(
    COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${todo}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "C++ files differ from .clang-format (see above); "
      "run ${CLANG_FORMAT} -i on them")
  endif()
endif()
if(CACHE_FILE)
  list(REMOVE_DUPLICATES keys)
  list(JOIN keys "\n" lines)
  file(WRITE ${CACHE_FILE}.tmp "${lines}\n")
  file(RENAME ${CACHE_FILE}.tmp ${CACHE_FILE})
endif()
list(LENGTH todo checked)
message(STATUS "${count} C++ files match .clang-format (${checked} formatted now, the rest unchanged since)")
