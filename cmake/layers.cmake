# The layers of the source tree: a library sees only the folders of the layers it may use.
#
#   console    the 80x25 model, line reader, numbers and pictures    sees nothing of ours
#   desk       what the screens share (session, frames, menu, ports)  console
#   adding, checkbook, profit (the screen families)                  desk, console
#   shell      calcmain's start-up, main menu, instructions, handler  the families
#   platform   the only code that touches the system                  desk, console
#   launcher   monsetup                                               desk, console, platform
#
# Each library gets a folder of links to the source folders it may include from, so the
# compiler finds nothing else by a plain include. And before any target compiles, a build
# step (check_layers.cmake) reads every include of its sources and of the headers of ours they
# reach, quoted, relative, absolute or system, and refuses one that reaches a folder outside
# the target's view. The model, the desk and the screen families (the blind layers) may not
# include the system's terminal, printing, process or file headers either. A screen family's
# tests see console, desk, testsupport and the family; the other tests, the benchmarks and the
# fuzz targets see the whole tree, and are checked all the same.

# calc_layer(target folder...): the target includes our headers from these folders only.
function(calc_layer target)
  set(view ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_SYMLINK ${view}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
  set_property(TARGET ${target} PROPERTY CALC_LAYER_VIEW ${ARGN})
endfunction()

# The blind layers: the model, the desk and the screen families know nothing of the machine.
# Their files (test code aside), and every target that sees only them, may not include these
# system headers of the terminal, printing, process or file kind (regular expressions).
set(CALC_BLIND_LAYERS console desk adding checkbook profit)
set(CALC_DENIED_HEADERS
  "n?curses(w)?\\.h" "ncursesw?/.*" "term\\.h" "termios\\.h" "termio\\.h" "sgtty\\.h" "unctrl\\.h"
  "panel\\.h" "form\\.h" "menu\\.h" "pty\\.h" "utmp\\.h" "utmpx\\.h"
  "cups/.*"
  "unistd\\.h" "fcntl\\.h" "sys/.*" "signal\\.h" "csignal" "dlfcn\\.h" "spawn\\.h" "poll\\.h" "wait\\.h"
  "pwd\\.h" "grp\\.h" "dirent\\.h" "fstream" "filesystem")

# calc_layer_check(target): the check step of one target, run before any of its sources
# compiles. A target without a view of its own sees the whole tree.
function(calc_layer_check target)
  get_target_property(view ${target} CALC_LAYER_VIEW)
  if(NOT view)
    set(view "*")
  endif()
  set(blind TRUE)
  foreach(folder IN LISTS view)
    if(NOT folder IN_LIST CALC_BLIND_LAYERS)
      set(blind FALSE)
    endif()
  endforeach()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(checked "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx|hpp|h)$")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND checked "${source}")
  endforeach()
  if(NOT checked)
    return()
  endif()
  set(base ${CMAKE_BINARY_DIR}/layers/checks/${target})
  string(CONCAT input
    "set(LAYER_TARGET \"${target}\")\n"
    "set(LAYER_ROOT \"${PROJECT_SOURCE_DIR}\")\n"
    "set(LAYER_FOLDERS \"${view}\")\n"
    "set(LAYER_BLIND_VIEW ${blind})\n"
    "set(LAYER_BLIND_FOLDERS \"${CALC_BLIND_LAYERS}\")\n"
    "set(LAYER_DENIED_HEADERS [==[${CALC_DENIED_HEADERS}]==])\n"
    "set(LAYER_SOURCES \"${checked}\")\n"
    "set(LAYER_STAMP \"${base}.checked\")\n"
    "set(LAYER_DEPFILE \"${base}.d\")\n")
  # Written only when it changes, so that configuring again does not repeat every check.
  set(written "")
  if(EXISTS ${base}.input.cmake)
    file(READ ${base}.input.cmake written)
  endif()
  if(NOT written STREQUAL input)
    file(WRITE ${base}.input.cmake "${input}")
  endif()
  add_custom_command(OUTPUT ${base}.checked
    COMMAND ${CMAKE_COMMAND} -DINPUT=${base}.input.cmake -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake ${base}.input.cmake ${checked}
    DEPFILE ${base}.d
    COMMENT "Checking the includes of ${target} against its layer"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${base}.checked)
  add_dependencies(${target} ${target}_layers)
endfunction()

# calc_layer_checks(): a check step for every library, program and test of the tree, once all
# of them are defined.
function(calc_layer_checks)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        calc_layer_check(${target})
      endif()
    endforeach()
  endwhile()
endfunction()

# calc_layer_breach(name source folder...): a test that the source, which includes a header
# its view may not use on the line marked "// the breach", is refused by the layer check,
# together with its control: the same source without that line builds in the same view, so
# nothing but the breach can fail the first build.
function(calc_layer_breach name source)
  if(NOT CALC_TESTS)
    return()
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  calc_layer(${name} ${ARGN})
  file(STRINGS ${source} lines)
  set(control_source ${CMAKE_BINARY_DIR}/layers/controls/${name}.cpp)
  set(kept "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "// the breach$")
      string(APPEND kept "${line}\n")
    endif()
  endforeach()
  set(written "")
  if(EXISTS ${control_source})
    file(READ ${control_source} written)
  endif()
  if(NOT written STREQUAL kept)
    file(WRITE ${control_source} "${kept}")
  endif()
  add_library(${name}_control OBJECT EXCLUDE_FROM_ALL ${control_source})
  calc_layer(${name}_control ${ARGN})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DBREACH=${name} -DSHOWN=${shown}
      -P ${PROJECT_SOURCE_DIR}/cmake/breach_test.cmake)
  # Two builds in one build folder at once would trip over each other.
  set_tests_properties(${name} PROPERTIES LABELS layers RESOURCE_LOCK calc_build_folder)
endfunction()
