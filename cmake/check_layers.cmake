# Checks every include of one target against its layer, whatever the compiler would make of
# it: cmake -DINPUT=<target>.layers.cmake -P check_layers.cmake. The input file names the
# target, the source tree, the folders the target may include from ("*" for the whole tree),
# the blind layers and the headers denied to them (from layers.cmake), whether the target's
# view holds only blind layers, its sources, the stamp to write when all is well and the
# dependency file listing every file read.
#
# Each source and each header of ours that it reaches is read; for every #include line:
#   - "x" is looked up in the including file's folder first, then from the top of the source
#     tree, as the compiler's search would find it through the target's view; <x> from the top
#     only. Whatever it reaches in the tree must lie in a folder the target may use, however
#     the path is spelt (relative, with "..").
#   - An absolute path, a ".." path that leads out of the tree, or a line whose header cannot
#     be read without the preprocessor, is refused everywhere.
#   - A header from outside the tree is a system header. Files of the blind layers (their test
#     code aside), and every file of a target that sees only blind layers, may not include the
#     system's terminal, printing, process or file headers (LAYER_DENIED_HEADERS).
# Each breach is printed as "layer breach: <file>:<line>: ..." and the check fails.

cmake_minimum_required(VERSION 3.20)

include(${INPUT})

set(breaches "")

# Adds a breach at line `text` of `file`.
function(breach file text why)
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  set(line "?")
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" ends "${before}")
    list(LENGTH ends line)
    math(EXPR line "${line} + 1")
  endif()
  cmake_path(IS_PREFIX LAYER_ROOT "${file}" NORMALIZE inside)
  if(inside)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${LAYER_ROOT}" OUTPUT_VARIABLE shown)
  else()
    set(shown "${file}")
  endif()
  set(breaches "${breaches}layer breach: ${shown}:${line}: ${LAYER_TARGET} may not include ${why}\n" PARENT_SCOPE)
endfunction()

# The first folder of a path inside the source tree, or "" when the path lies outside it.
function(folder_in_tree path out)
  cmake_path(IS_PREFIX LAYER_ROOT "${path}" NORMALIZE inside)
  set(folder "")
  if(inside)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${LAYER_ROOT}" OUTPUT_VARIABLE relative)
    string(REGEX MATCH "^[^/]+" folder "${relative}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# True when the file's own folder is a blind layer and the file is not test code.
function(blind_file file out)
  folder_in_tree("${file}" folder)
  get_filename_component(name "${file}" NAME)
  set(blind FALSE)
  if(folder IN_LIST LAYER_BLIND_FOLDERS AND NOT name MATCHES "_test\\.cpp$|_testing\\.hpp$")
    set(blind TRUE)
  endif()
  set(${out} ${blind} PARENT_SCOPE)
endfunction()

cmake_path(NORMAL_PATH LAYER_ROOT)
set(queue ${LAYER_SOURCES})
set(seen "")
while(queue)
  list(POP_FRONT queue file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${file}")
  get_filename_component(here "${file}" DIRECTORY)
  set(deny ${LAYER_BLIND_VIEW})
  if(NOT deny)
    blind_file("${file}" deny)
  endif()

  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(text IN LISTS lines)
    if(NOT text MATCHES "^[ \t]*#[ \t]*include")
      continue()  # the rest of a line that held a ";"
    endif()
    if(NOT text MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]+)[>\"]")
      breach("${file}" "${text}" "a header named by a macro: the check cannot read it")
      continue()
    endif()
    set(quoted FALSE)
    if(CMAKE_MATCH_2 STREQUAL "\"")
      set(quoted TRUE)
    endif()
    set(name "${CMAKE_MATCH_3}")
    if(quoted)
      set(spelt "\"${name}\"")
    else()
      set(spelt "<${name}>")
    endif()
    if(IS_ABSOLUTE "${name}")
      breach("${file}" "${text}" "${spelt}: an absolute path")
      continue()
    endif()

    # Where the compiler would find it in the tree: beside the including file (quoted only),
    # else through the view, whose folders are the tree's own.
    set(found "")
    if(quoted AND EXISTS "${here}/${name}")
      set(found "${here}/${name}")
    elseif(EXISTS "${LAYER_ROOT}/${name}")
      string(REGEX MATCH "^[^/]+" top "${name}")
      if(IS_DIRECTORY "${LAYER_ROOT}/${top}" AND NOT top STREQUAL "..")
        set(found "${LAYER_ROOT}/${name}")
      endif()
    endif()

    if(found)
      cmake_path(NORMAL_PATH found)
      folder_in_tree("${found}" folder)
      if(folder STREQUAL "")
        breach("${file}" "${text}" "${spelt}: it lies outside the source tree")
      elseif(NOT LAYER_FOLDERS STREQUAL "*" AND NOT folder IN_LIST LAYER_FOLDERS)
        string(REPLACE ";" " " sees "${LAYER_FOLDERS}")
        breach("${file}" "${text}" "${spelt}: it reaches ${folder}/, outside its layer (it sees ${sees})")
      else()
        list(APPEND queue "${found}")
      endif()
    elseif(name MATCHES "(^|/)\\.\\.(/|$)")
      # Not in the tree, yet climbing: from a view it would reach the views of other targets.
      breach("${file}" "${text}" "${spelt}: a path that climbs out of the source tree")
    elseif(deny)
      foreach(pattern IN LISTS LAYER_DENIED_HEADERS)
        if(name MATCHES "^(${pattern})$")
          breach("${file}" "${text}" "${spelt}: a system header of the terminal, printing, process or file kind, kept out of the model, the desk and the screen families")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endwhile()

if(NOT breaches STREQUAL "")
  file(REMOVE "${LAYER_STAMP}")
  message("${breaches}")
  message(FATAL_ERROR "layer check of ${LAYER_TARGET} failed")
endif()

# The dependency file: the check runs again when any file it read changes.
set(deps "")
foreach(file IN LISTS seen)
  string(REPLACE " " "\\ " file "${file}")
  string(APPEND deps " ${file}")
endforeach()
file(WRITE "${LAYER_DEPFILE}" "${LAYER_STAMP}:${deps}\n")
file(TOUCH "${LAYER_STAMP}")
