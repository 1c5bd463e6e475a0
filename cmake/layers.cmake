# The layers of the source tree, stated to the compiler: a library sees only the folders of the
# layers it may use, so an include that reaches upwards or sideways fails the build.
#
#   console    the 80x25 model, line reader, numbers and pictures    sees nothing of ours
#   desk       what the screens share (session, frames, menu, ports)  console
#   adding, checkbook, profit (the screen families)                  desk, console
#   shell      calcmain's start-up, main menu, instructions, handler  the families
#   platform   the only code that touches the system                  desk, console
#   launcher   monsetup                                               desk, console, platform
#
# Each library gets a folder of links to the source folders it may include from. A screen
# family's tests see console, desk, testsupport and the family; the other tests, the benchmarks
# and the fuzz targets see the whole tree.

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
endfunction()

# calc_layer_breach(name source folder...): a test that the source, which includes a header
# from outside these folders, fails to compile in their view.
function(calc_layer_breach name source)
  if(NOT CALC_TESTS)
    return()
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  calc_layer(${name} ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${name})
  file(STRINGS ${source} include REGEX "^#include")
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${header}: No such file" LABELS layers)
endfunction()
