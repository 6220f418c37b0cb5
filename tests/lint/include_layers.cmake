# Fails when a C++ file includes from a layer above its own. The layers, lowest first: support/ (small
# shared pieces), assets/format/ (the table format the packer and the program share), assets/pack/ and
# assets/serving/, context/, the portable shell/, its GTK/WebKitGTK backend shell/gtk/, and src/ (the
# host). A file may include from its own layer and the ones below it. GTK and WebKit headers belong to
# shell/gtk/ alone.
#
#   cmake -DSOURCE_DIR=<project root> -P tests/lint/include_layers.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<project root> -P include_layers.cmake")
endif()

# Most specific folder first: the first prefix that matches names a file's layer.
set(layer_folders shell/gtk/ assets/format/ assets/pack/ assets/serving/ support/ context/ shell/ src/)
set(layer_ranks 5 1 2 2 0 3 4 6)

function(layer_of path out_rank)
  set(rank -1)
  foreach(folder rank_of IN ZIP_LISTS layer_folders layer_ranks)
    string(FIND "${path}" "${folder}" at)
    if(at EQUAL 0)
      set(rank ${rank_of})
      break()
    endif()
  endforeach()
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/support/*.?pp ${SOURCE_DIR}/assets/*.?pp ${SOURCE_DIR}/context/*.?pp
     ${SOURCE_DIR}/shell/*.?pp ${SOURCE_DIR}/src/*.?pp)
set(findings "")
foreach(source IN LISTS sources)
  layer_of("${source}" own)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
    layer_of("${included}" theirs)
    if(theirs GREATER own)
      string(APPEND findings "  ${source} includes ${included}, from a layer above its own\n")
    endif()
    if(included MATCHES "^(gtk|gdk|webkit2|libsoup)/" AND NOT source MATCHES "^shell/gtk/")
      string(APPEND findings "  ${source} includes ${included}: GTK and WebKit belong to shell/gtk/\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(findings)
  message(FATAL_ERROR "Includes against the layer order:\n${findings}")
endif()
message(STATUS "${count} files, no include from a higher layer")
