# Fails when a copy of the program's version disagrees with its one source, project() in CMakeLists.txt
# (which the C++ code takes through configure_file): the page's package (web/package.json and the root
# of web/package-lock.json) and the newest entry of the Debian changelog (packaging/changelog).
#
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<project root> -P tests/lint/version_agrees.cmake

if(NOT VERSION OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DVERSION=<version> -DSOURCE_DIR=<project root> -P version_agrees.cmake")
endif()

set(findings "")
foreach(file web/package.json web/package-lock.json)
  file(READ ${SOURCE_DIR}/${file} text)
  string(JSON found ERROR_VARIABLE failure GET "${text}" version)
  if(failure)
    string(APPEND findings "  ${file}: no version (${failure})\n")
  elseif(NOT found STREQUAL VERSION)
    string(APPEND findings "  ${file} says ${found}\n")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
  string(APPEND findings "  packaging/changelog: its first line names no version\n")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  string(APPEND findings "  packaging/changelog's newest entry is ${CMAKE_MATCH_1}\n")
endif()

if(findings)
  message(FATAL_ERROR "The program's version is ${VERSION} (CMakeLists.txt), but\n${findings}")
endif()
message(STATUS "every copy of the version says ${VERSION}")
