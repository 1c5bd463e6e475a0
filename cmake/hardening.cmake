# Debian's hardening flags, all of them (hardening=+all: format checks, fortified string and
# memory calls, the strong stack protector, a read-only relocation table bound at start-up),
# as dpkg-buildflags gives them on this system. They go to every target of an optimised build
# without sanitizers, so that the programs the tests run are the programs the package holds.
# The sanitizer and fuzz builds keep their own instrumentation, and a Debug build is not
# optimised, which the fortified calls need. Where dpkg-buildflags is missing (it comes with
# dpkg-dev), nothing is added and the configuration says so.
option(CALC_HARDEN "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" ON)

function(calc_hardening_flags)
  if(NOT CALC_HARDEN OR CALC_SANITIZE OR CALC_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  find_program(CALC_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT CALC_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
    return()
  endif()
  # Only the hardening and its companions: the build type chooses optimisation and debugging
  # information, and the build maps its own folders out of the objects (fixfilepath and
  # fixdebugpath would map the folder of the configuration instead). No DEB_BUILD_OPTIONS of
  # the caller's shell.
  set(query ${CMAKE_COMMAND} -E env --unset=DEB_BUILD_OPTIONS
    "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
    "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
    ${CALC_DPKG_BUILDFLAGS} --get)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${query} ${kind} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    string(JOIN " " shown ${flags})
    message(STATUS "Hardening ${kind}: ${shown}")
  endforeach()
endfunction()
