# Script mode. The README marks each part of the recipe with a comment line
# "<!-- consumer: NAME -->" right before its fenced block: the files app/... and the commands
# "run", followed by a line saying what the program prints ("Both print `...`").
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)

# text_<NAME>: the block after the marker of NAME; rest_<NAME>: what follows that block.
foreach(name app/CMakeLists.txt app/main.cpp run)
  set(marker "<!-- consumer: ${name} -->\n```")
  string(FIND "${readme}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} has no consumer part \"${name}\"")
  endif()
  string(LENGTH "${marker}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "\n" eol)  # the rest of the fence line names the language
  math(EXPR eol "${eol} + 1")
  string(SUBSTRING "${rest}" ${eol} -1 rest)
  string(FIND "${rest}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${README}: the block of consumer part \"${name}\" does not end")
  endif()
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${end} text_${name})
  string(SUBSTRING "${rest}" ${end} -1 rest_${name})
endforeach()
if(NOT rest_run MATCHES "^```\n\n[^\n]*print `([^`]+)`")
  message(FATAL_ERROR "${README} does not say, right after the commands, what the consumer prints")
endif()
set(expected "${CMAKE_MATCH_1}")

# The recipe runs from the top of a clone whose release build is this build.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/build ${WORK_DIR}/home)
file(CREATE_LINK ${BUILD_DIR} ${WORK_DIR}/build/release SYMBOLIC)
file(CREATE_LINK ${SOURCE_DIR}/examples ${WORK_DIR}/examples SYMBOLIC)
foreach(name app/CMakeLists.txt app/main.cpp)
  file(WRITE ${WORK_DIR}/${name} "${text_${name}}")
endforeach()
file(WRITE ${WORK_DIR}/recipe.sh "${text_run}")

set(env HOME=${WORK_DIR}/home)
if(SANITIZE)
  # A sanitized build installs sanitized libraries: whatever compiler the recipe calls links the
  # sanitizer runtimes too.
  file(MAKE_DIRECTORY ${WORK_DIR}/bin)
  file(WRITE ${WORK_DIR}/bin/c++ "#!/bin/sh\nexec '${CXX_COMPILER}' -fsanitize=address,undefined \"$@\"\n")
  file(CHMOD ${WORK_DIR}/bin/c++ PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  list(APPEND env PATH=${WORK_DIR}/bin:$ENV{PATH} CXX=${WORK_DIR}/bin/c++)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh -e recipe.sh
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's consumer recipe failed (${rc}):\n${text_run}\n--- output:\n${out}\n--- errors:\n${err}")
endif()

# Each of the two programs prints the line once.
string(REPLACE "${expected}\n" "" rest "${out}")
string(LENGTH "${out}" before)
string(LENGTH "${rest}" after)
string(LENGTH "${expected}\n" one)
math(EXPR printed "(${before} - ${after}) / ${one}")
if(NOT printed EQUAL 2)
  message(FATAL_ERROR "wanted \"${expected}\" from both programs, got:\n${out}\n${err}")
endif()

# The installed package defines every name the tree has.
file(GLOB_RECURSE exports ${WORK_DIR}/home/lumaro/*/LumaroPrintSys3Targets.cmake)
file(READ "${exports}" exported)
string(REPLACE "|" ";" aliases "${ALIASES}")
foreach(name IN LISTS aliases)
  if(NOT name STREQUAL "" AND NOT exported MATCHES "add_library\\(${name} SHARED IMPORTED\\)")
    message(FATAL_ERROR "the installed package lacks ${name}, a name of the tree")
  endif()
endforeach()
