# Writes a C++ source that holds the shell's page scripts as constants of tollen::shell::page_scripts
# (declared in shell/page_scripts.hpp), each the text of its .js file as it stands. Run by the build:
#
#   cmake -DSOURCE_DIR=<project root> -DOUTPUT=<file.cpp> -DSCRIPTS=<name>=<path>,... -P embed_page_scripts.cmake

if(NOT SOURCE_DIR OR NOT OUTPUT OR NOT SCRIPTS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DOUTPUT=... -DSCRIPTS=name=path,... -P embed_page_scripts.cmake")
endif()

set(delimiter "tollen_js")
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(text "// Generated from the page scripts by scripts/embed_page_scripts.cmake; edits are overwritten.\n")
string(APPEND text "#include \"shell/page_scripts.hpp\"\n\nnamespace tollen::shell::page_scripts {\n")
foreach(entry IN LISTS scripts)
  string(REGEX MATCH "^([a-z_]+)=(.+)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "not name=path: ${entry}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  file(READ ${SOURCE_DIR}/${path} script)
  string(FIND "${script}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND text "\n// ${path}\nconst std::string_view ${name} = R\"${delimiter}(${script})${delimiter}\";\n")
endforeach()
string(APPEND text "\n}  // namespace tollen::shell::page_scripts\n")

file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
