# Compiles one source of a target and checks what the compiler read against the target's
# layer: the compiler launcher of every checked target,
#   cmake -DINPUT=<target>.layers.cmake -P check_layers.cmake -- <compiler command>
# The input file names the target, the source tree, the build folder, the folders the target
# may include from ("*" for the whole tree), whether the target is test code, whether its view
# holds only blind layers, the blind layers, the system headers and the C library calls denied
# to them (from layers.cmake), and the nm to read objects with (and one that reads lines).
#
# The compiler itself says what it read: the command runs with -H, which lists every header
# the compiler opens, nested under the file that included it. No spelling of an include gets
# past that, nor a header named by a macro. Each header is resolved on disk, links and ".."
# followed:
#   - A header of the source tree must lie in a folder of the target's view; a production
#     target reaches no test code (testsupport/, tests/), whatever its view.
#   - A header from outside the tree is a system header. Files of the blind layers (their test
#     code aside), and every file of a target that sees only blind layers, may not include the
#     system's terminal, printing, process or file headers (LAYER_DENIED_HEADERS).
# Then the object of such a blind file is read with nm -u: it may not call the C library's
# file, process and environment functions (LAYER_DENIED_CALLS); formatting stays allowed.
# The object of a production file of platform/ other than the seam's own (LAYER_SEAM_FILE) may
# not call the system functions the seam covers (LAYER_SEAM_CALLS): it goes through the seam.
#
# Each breach is printed as "layer breach: <file>:<line>: ...", the object is removed and the
# compile fails. The line of a breaching include is found by preprocessing the source once more
# (-E, whose line markers say where each header was entered), which runs only on a breach; the
# line of a call comes from the object's debug information (nm -l) where it has any.

cmake_minimum_required(VERSION 3.20)

include(${INPUT})

# The compiler command: everything after "--".
set(command "")
set(after FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(after)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after TRUE)
  endif()
endforeach()

set(object "")
set(source "")
set(previous "")
foreach(argument IN LISTS command)
  if(previous STREQUAL "-o")
    set(object "${argument}")
  elseif(previous STREQUAL "-c")
    set(source "${argument}")
  endif()
  set(previous "${argument}")
endforeach()

set(here "${CMAKE_CURRENT_BINARY_DIR}")  # the compiler's working folder
execute_process(COMMAND ${command} -H RESULT_VARIABLE result ERROR_VARIABLE said)

# Separate the header list from the compiler's diagnostics, which are passed on as they were.
string(PREPEND said "\n")
string(REGEX MATCHALL "\n\\.+ [^\n]*" opened "${said}")
string(REGEX REPLACE "\n\\.+ [^\n]*" "" said "${said}")
# GCC closes the list, after everything else, with the headers that lack include guards.
string(FIND "${said}" "\nMultiple include guards may be useful for:\n" guards)
if(guards GREATER_EQUAL 0)
  string(SUBSTRING "${said}" 0 ${guards} said)
endif()
string(REGEX REPLACE "^\n+" "" said "${said}")
string(REGEX REPLACE "\n+$" "" said "${said}")
if(NOT said STREQUAL "")
  message(NOTICE "${said}")
endif()
cmake_path(NORMAL_PATH LAYER_ROOT)
cmake_path(NORMAL_PATH LAYER_BUILD)
string(REPLACE ";" " " sees "${LAYER_FOLDERS}")

# The folder of the source tree a resolved path lies in, or "" outside the tree (the build
# folder, with the views, counts as outside).
function(folder_in_tree path out)
  set(folder "")
  cmake_path(IS_PREFIX LAYER_ROOT "${path}" NORMALIZE inside)
  if(inside)
    cmake_path(IS_PREFIX LAYER_BUILD "${path}" NORMALIZE built)
    if(NOT built)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${LAYER_ROOT}" OUTPUT_VARIABLE relative)
      string(REGEX MATCH "^[^/]+" folder "${relative}")
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# How a resolved path is shown: from the top of the tree, or whole outside it.
function(shown_path path out)
  cmake_path(IS_PREFIX LAYER_ROOT "${path}" NORMALIZE inside)
  if(inside)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${LAYER_ROOT}" OUTPUT_VARIABLE path)
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# True when a file of ours at this resolved path is held to the blind layers' rules.
function(blind_file path out)
  set(blind ${LAYER_BLIND_VIEW})
  if(NOT blind)
    folder_in_tree("${path}" folder)
    get_filename_component(name "${path}" NAME)
    if(folder IN_LIST LAYER_BLIND_FOLDERS AND NOT name MATCHES "_test\\.cpp$")
      set(blind TRUE)
    endif()
  endif()
  set(${out} ${blind} PARENT_SCOPE)
endfunction()

# What follows the first `mark` in `text`, or "" when it holds none.
function(after_first text mark out)
  string(FIND "${text}" "${mark}" at)
  set(rest "")
  if(at GREATER_EQUAL 0)
    string(LENGTH "${mark}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${text}" ${at} -1 rest)
  endif()
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

# The header as the directive on this line of the file spells it, quotes or brackets included;
# `out` is left as it was when the line shows no name (a header named by a macro).
function(directive_spelling file number out)
  file(READ "${file}" text)
  set(at 1)
  while(at LESS number AND NOT text STREQUAL "")
    after_first("${text}" "\n" text)
    math(EXPR at "${at} + 1")
  endwhile()
  string(REGEX MATCH "^[^\n]*" text "${text}")
  if(text MATCHES "(include|import)(_next)?[ \t]*([<\"][^>\"]+[>\"])")
    set(${out} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  endif()
endfunction()

file(REAL_PATH "${source}" source_real BASE_DIRECTORY "${here}")
folder_in_tree("${source_real}" source_folder)
blind_file("${source_real}" source_blind)

# Why a header of the tree at this resolved path is out of the target's reach, or "".
function(out_of_reach real out)
  folder_in_tree("${real}" folder)
  set(why "")
  if(folder STREQUAL "")
  elseif(NOT LAYER_TEST_CODE AND folder IN_LIST LAYER_TEST_FOLDERS)
    set(why "it reaches ${folder}/, test code, which no production target holds")
  elseif(NOT LAYER_FOLDERS STREQUAL "*" AND NOT folder IN_LIST LAYER_FOLDERS)
    set(why "it reaches ${folder}/, outside its layer (it sees ${sees})")
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

# Walk the header list. Depth 0 is the source; each header's includer is the last file listed
# one level up. ours_N / blind_N / path_N describe the file open at depth N.
set(breaches "")
set(path_0 "${source}")
set(ours_0 TRUE)
set(blind_0 ${source_blind})
if(NOT LAYER_TEST_CODE AND source_folder IN_LIST LAYER_TEST_FOLDERS)
  shown_path("${source_real}" shown)
  string(APPEND breaches "layer breach: ${shown}:1: ${LAYER_TARGET} may not build ${shown}: it is test code, which no production target holds\n")
endif()
set(found "")  # "includer|header|why", the line found below
foreach(line IN LISTS opened)
  string(REGEX MATCH "^\n(\\.+) (.*)$" line "${line}")
  string(LENGTH "${CMAKE_MATCH_1}" depth)
  set(path "${CMAKE_MATCH_2}")
  math(EXPR up "${depth} - 1")
  set(path_${depth} "${path}")
  set(ours_${depth} FALSE)
  set(blind_${depth} FALSE)
  # A system header opened by a system header never reaches the tree: skip it unresolved.
  if(NOT ours_${up})
    string(FIND "${path}" "${LAYER_ROOT}" in_root)
    string(FIND "${path}" "${LAYER_BUILD}" in_build)
    if(IS_ABSOLUTE "${path}" AND NOT in_root EQUAL 0 AND NOT in_build EQUAL 0)
      continue()
    endif()
  endif()
  file(REAL_PATH "${path}" real BASE_DIRECTORY "${here}")
  folder_in_tree("${real}" folder)
  if(NOT folder STREQUAL "")
    set(ours_${depth} TRUE)
    blind_file("${real}" blind_${depth})
    out_of_reach("${real}" why)
    if(NOT why STREQUAL "")
      list(APPEND found "${path_${up}}|${path}|${why}")
    endif()
  elseif(ours_${up} AND blind_${up})
    foreach(pattern IN LISTS LAYER_DENIED_HEADERS)
      if(real MATCHES "/(${pattern})$" OR path MATCHES "/(${pattern})$")
        list(APPEND found "${path_${up}}|${path}|a system header of the terminal, printing, process or file kind, kept out of the model, the desk and the screen families")
        break()
      endif()
    endforeach()
  endif()
endforeach()

# A failed compile: a header the view hides is reported by the compiler as missing, at the
# line of the directive. When the tree holds it, that is a breach of the layer.
set(hidden "")
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: fatal error: [^\n]+" missing "${said}")
  foreach(error IN LISTS missing)
    if(NOT error MATCHES "^(.+):([0-9]+):[0-9]+: fatal error: ([^']+): No such file or directory$")
      string(REGEX MATCH "^(.+):([0-9]+):[0-9]+: fatal error: '([^']+)' file not found$" error "${error}")
    endif()
    if(NOT CMAKE_MATCH_3 STREQUAL "")
      set(file "${CMAKE_MATCH_1}")
      set(number "${CMAKE_MATCH_2}")
      set(name "${CMAKE_MATCH_3}")
      if(NOT IS_ABSOLUTE "${name}" AND EXISTS "${LAYER_ROOT}/${name}")
        file(REAL_PATH "${LAYER_ROOT}/${name}" real)
        out_of_reach("${real}" why)
        if(NOT why STREQUAL "")
          file(REAL_PATH "${file}" file BASE_DIRECTORY "${here}")
          shown_path("${file}" shown)
          set(spelt "\"${name}\"")
          directive_spelling("${file}" ${number} spelt)
          string(APPEND hidden "layer breach: ${shown}:${number}: ${LAYER_TARGET} may not include ${spelt}: ${why}\n")
        endif()
      endif()
    endif()
  endforeach()
endif()

# Where each breaching header was included: the preprocessor's line markers say it. Entering a
# header is marked '# 1 "header" 1'; the marker before it says which line of the includer the
# output had reached. Files are compared resolved, since a launcher may rewrite the paths of a
# compile.
if(found)
  set(preprocess "")
  set(skip FALSE)
  foreach(argument IN LISTS command)
    if(skip)
      set(skip FALSE)
    elseif(argument MATCHES "^-(o|MT|MF|MQ)$")
      set(skip TRUE)
    elseif(NOT argument MATCHES "^-(c|MD|MMD)$" AND NOT argument MATCHES "^-f(file|macro|debug)-prefix-map=")
      list(APPEND preprocess "${argument}")
    endif()
  endforeach()
  execute_process(COMMAND ${preprocess} -E OUTPUT_VARIABLE expanded ERROR_QUIET)
  string(REGEX MATCHALL "\n# 1 \"[^\"\n]*\" 1" entries "${expanded}")
  foreach(record IN LISTS found)
    string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*)$" record "${record}")
    set(includer "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(why "${CMAKE_MATCH_3}")
    file(REAL_PATH "${includer}" includer_real BASE_DIRECTORY "${here}")
    file(REAL_PATH "${header}" header_real BASE_DIRECTORY "${here}")
    get_filename_component(header_name "${header}" NAME)
    set(number "?")
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "^\n# 1 \"(.*/)?${header_name}\" 1$" named "${entry}")
      if(NOT named)
        continue()
      endif()
      string(REGEX REPLACE "^\n# 1 \"(.*)\" 1$" "\\1" entered "${entry}")
      file(REAL_PATH "${entered}" entered BASE_DIRECTORY "${here}")
      if(NOT entered STREQUAL header_real)
        continue()
      endif()
      # The last marker before the entry is the includer's own: the directive is its line
      # plus the lines output since.
      string(FIND "${expanded}" "${entry}" at)
      string(SUBSTRING "${expanded}" 0 ${at} before)
      string(FIND "${before}" "\n# " last REVERSE)
      if(last GREATER_EQUAL 0)
        string(SUBSTRING "${before}" ${last} -1 since)
        if(since MATCHES "^\n# ([0-9]+) ")
          set(number "${CMAKE_MATCH_1}")
          string(REGEX MATCHALL "\n" ends "${since}")
          list(LENGTH ends count)
          math(EXPR number "${number} + ${count} - 1")
        endif()
      endif()
      break()
    endforeach()
    # The header as the directive spells it, when the line shows it; else as found.
    shown_path("${includer_real}" shown)
    shown_path("${header_real}" spelt)
    set(spelt "\"${spelt}\"")
    if(number MATCHES "^[0-9]+$")
      directive_spelling("${includer_real}" ${number} spelt)
    endif()
    string(APPEND breaches "layer breach: ${shown}:${number}: ${LAYER_TARGET} may not include ${spelt}: ${why}\n")
  endforeach()
endif()

# The calls of the object that lie in `denied`, each as a breach line ending in `why`: nm -u
# lists the functions it needs from elsewhere.
function(refused_calls denied why out)
  execute_process(COMMAND ${LAYER_NM} -u "${object}" OUTPUT_VARIABLE needed RESULT_VARIABLE read)
  if(NOT read EQUAL 0)
    message(FATAL_ERROR "${LAYER_NM} cannot read ${object}")
  endif()
  string(REGEX MATCHALL "U [^\n]+" needed "${needed}")
  set(refused "")
  foreach(symbol IN LISTS needed)
    string(SUBSTRING "${symbol}" 2 -1 symbol)
    if(symbol IN_LIST denied)
      list(APPEND refused "${symbol}")
    endif()
  endforeach()
  set(lines "")
  if(refused)
    # The line of each call, where the object has debug information.
    set(placed "")
    if(LAYER_NM_LINES)
      execute_process(COMMAND ${LAYER_NM_LINES} -u -l "${object}" OUTPUT_VARIABLE placed ERROR_QUIET)
    endif()
    shown_path("${source_real}" shown)
    foreach(symbol IN LISTS refused)
      set(where "${shown}:?")
      if(placed MATCHES "U ${symbol}\t([^\n]+):([0-9]+)")
        set(file "${CMAKE_MATCH_1}")
        set(number "${CMAKE_MATCH_2}")
        # The debug information names files as the prefix maps made them: drop leading
        # folders until the rest names a file of the tree.
        set(shown_file "${shown}")
        if(NOT IS_ABSOLUTE "${file}")
          while(NOT file STREQUAL "")
            string(REGEX REPLACE "^(\\./)+" "" file "${file}")
            if(EXISTS "${LAYER_ROOT}/${file}" AND NOT IS_DIRECTORY "${LAYER_ROOT}/${file}")
              file(REAL_PATH "${LAYER_ROOT}/${file}" file)
              shown_path("${file}" shown_file)
              break()
            endif()
            after_first("${file}" "/" file)
          endwhile()
        elseif(EXISTS "${file}")
          file(REAL_PATH "${file}" file)
          shown_path("${file}" shown_file)
        endif()
        set(where "${shown_file}:${number}")
      endif()
      string(APPEND lines "layer breach: ${where}: ${LAYER_TARGET} may not call ${symbol}: ${why}\n")
    endforeach()
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A blind file's object may not call the C library's file, process or environment functions.
if(result EQUAL 0 AND source_blind)
  refused_calls("${LAYER_DENIED_CALLS}"
    "a C library call of the file, process or environment kind, kept out of the model, the desk and the screen families"
    lines)
  string(APPEND breaches "${lines}")
endif()

# An object of the platform other than the seam's own file makes the system calls the seam
# covers through systemCalls(), so that a test can put a failing call in any of their places.
shown_path("${source_real}" source_shown)
get_filename_component(source_name "${source_real}" NAME)
if(result EQUAL 0 AND LAYER_SEAM_HELD AND NOT source_shown STREQUAL LAYER_SEAM_FILE
    AND NOT source_name MATCHES "_test\\.cpp$")
  refused_calls("${LAYER_SEAM_CALLS}"
    "a system call of the seam, made through systemCalls() outside ${LAYER_SEAM_FILE}"
    lines)
  string(APPEND breaches "${lines}")
endif()

string(APPEND breaches "${hidden}")
if(breaches STREQUAL "" AND NOT result EQUAL 0)
  message(FATAL_ERROR "compiling ${source} failed")
endif()
if(NOT breaches STREQUAL "")
  file(REMOVE "${object}")
  string(REGEX REPLACE "\n$" "" breaches "${breaches}")
  message(NOTICE "${breaches}")
  message(FATAL_ERROR "layer check of ${LAYER_TARGET} failed")
endif()
