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
# compiler finds nothing else by a plain include. And every compile goes through
# check_layers.cmake, which reads the compiler's own list of the headers it opened (-H) and
# refuses one that lies in a folder outside the target's view, however the include was spelt,
# and test code (testsupport/, tests/) in a production target. The model, the desk and the
# screen families (the blind layers) may not include the system's terminal, printing, process
# or file headers either, and their objects may not call the C library's file, process or
# environment functions (nm -u). A screen family's tests see console, desk, testsupport and the
# family; the other tests, the benchmarks and the fuzz targets see the whole tree, and are
# checked all the same.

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

# The C library's file, process and environment calls, which no object of the blind layers may
# need (symbol names, with their 64-bit and checked forms): formatting (snprintf), the string and
# memory functions and the numbers' conversions stay allowed.
set(CALC_DENIED_CALLS
  # files, folders and the terminal
  fopen fopen64 freopen freopen64 fdopen fclose fread fwrite fgets fgetc getc fputs fputc putc
  fprintf vfprintf fscanf printf vprintf puts putchar getchar scanf perror
  tmpfile tmpfile64 tmpnam tempnam mkstemp mkstemp64 mkstemps mkostemp mkostemp64 mkdtemp
  open open64 __open_2 __open64_2 openat openat64 __openat_2 __openat64_2 creat creat64
  close read write pread pread64 pwrite pwrite64 readv writev lseek lseek64 fsync fdatasync
  dup dup2 dup3 pipe pipe2 ioctl fcntl fcntl64 flock
  stat stat64 fstat fstat64 lstat lstat64 fstatat fstatat64 statx __xstat __fxstat __lxstat __xstat64
  __fxstat64 __lxstat64 statvfs statvfs64 fstatvfs fstatvfs64
  access faccessat remove rename renameat renameat2 unlink unlinkat mkdir mkdirat rmdir chdir fchdir getcwd
  opendir fdopendir readdir readdir64 closedir chmod fchmod fchmodat chown fchown fchownat lchown
  link linkat symlink symlinkat readlink readlinkat truncate truncate64 ftruncate ftruncate64
  poll ppoll select pselect isatty ttyname tcgetattr tcsetattr dlopen dlsym dlclose
  # processes and signals
  system popen pclose fork vfork _Fork execl execle execlp execv execve execvp execvpe fexecve
  posix_spawn posix_spawnp wait waitpid waitid wait3 wait4 kill raise signal sigaction
  exit _exit _Exit quick_exit getpid getppid setsid nanosleep sleep usleep
  # the environment
  getenv secure_getenv __secure_getenv setenv unsetenv putenv clearenv environ __environ)

# The system calls of the platform's seam (platform/system_calls.cpp, the table `SystemCalls`
# reached through systemCalls()): one name or more for each of its members, with their 64-bit
# and checked forms, in the order of the table. Only the seam's own file calls them; every
# other object of the platform goes through the table, so that a test can put a failing call in
# any real one's place.
set(CALC_SEAM_FILE platform/system_calls.cpp)
set(CALC_SEAM_CALLS
  write poll __poll_chk open open64 __open_2 __open64_2 stat stat64 __xstat __xstat64
  fstat fstat64 __fxstat __fxstat64 fcntl fcntl64 read __read_chk ftruncate ftruncate64 fsync
  close rename unlink linkat tcsetattr tcgetattr openat openat64 __openat_2 __openat64_2
  renameat2 unlinkat faccessat fstatvfs fstatvfs64 flock mkdirat
  pread pread64 __pread_chk __pread64_chk readlink __readlink_chk kill execv ttyname_r
  __ttyname_r_chk fdopendir readdir readdir64 closedir opendir getdents64 lseek lseek64
  readlinkat __readlinkat_chk pipe2 fork waitpid dup2 ioctl tcflush memfd_create)

# The nm that reads the line of a call from an object's debug information (nm -l): the
# binutils one, which reads the objects of GCC and clang alike; llvm-nm has no -l.
find_program(CALC_NM_LINES NAMES nm gnm DOC "nm with -l, for the line of a refused call")

# The folders of test code, which no production target reaches.
set(CALC_TEST_FOLDERS testsupport tests)

# calc_test_code(target...): these targets are test code (the tests, their fixtures and
# doubles, the benchmarks, the fuzz targets); every other target is production.
function(calc_test_code)
  set_property(TARGET ${ARGN} PROPERTY CALC_TEST_CODE TRUE)
endfunction()

# calc_write_changed(path text): writes the file only when its text changes, so that configuring
# again recompiles nothing.
function(calc_write_changed path text)
  set(written "")
  if(EXISTS ${path})
    file(READ ${path} written)
  endif()
  if(NOT written STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()

# calc_target_folder(target out): the top folder of the tree the target is defined in.
function(calc_target_folder target out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source_dir})
  string(REGEX MATCH "^[^/]+" folder "${relative}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# calc_seam_exempt(target...): production targets of platform/ that may call the system
# themselves, as they cannot reach the seam (a module loaded apart, linking nothing of ours).
function(calc_seam_exempt)
  set_property(TARGET ${ARGN} PROPERTY CALC_SEAM_EXEMPT TRUE)
endfunction()

# True when the target's objects are held to the seam: production code defined in platform/
# (or a breach test marked so), not exempt.
function(calc_is_seam_held target test_code out)
  get_target_property(marked ${target} CALC_SEAM_HELD)
  get_target_property(exempt ${target} CALC_SEAM_EXEMPT)
  calc_target_folder(${target} folder)
  if(NOT test_code AND NOT exempt AND (marked OR folder STREQUAL "platform"))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# True when the target is test code: marked so, or defined in a folder of test code.
function(calc_is_test_code target out)
  get_target_property(marked ${target} CALC_TEST_CODE)
  calc_target_folder(${target} folder)
  if(marked OR folder IN_LIST CALC_TEST_FOLDERS OR folder MATCHES "^(bench|fuzz)$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The check of every compile below. A build that compiles the same sources again (the sanitizer
# and fuzz builds of the test command) may leave it to the normal build, which always checks.
option(CALC_LAYER_CHECKS "Check what each compile reads and calls against its target's layer" ON)

# calc_layer_check(target): every compile of the target goes through check_layers.cmake, which
# runs the compiler and checks the headers it says it read (and, for the blind layers, the
# calls the object needs). A target without a view of its own sees the whole tree.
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
  calc_is_test_code(${target} test_code)
  calc_is_seam_held(${target} ${test_code} seam_held)
  set(input ${CMAKE_BINARY_DIR}/layers/checks/${target}.layers.cmake)
  string(CONCAT rules
    "set(LAYER_TARGET \"${target}\")\n"
    "set(LAYER_ROOT \"${PROJECT_SOURCE_DIR}\")\n"
    "set(LAYER_BUILD \"${CMAKE_BINARY_DIR}\")\n"
    "set(LAYER_FOLDERS \"${view}\")\n"
    "set(LAYER_TEST_CODE ${test_code})\n"
    "set(LAYER_TEST_FOLDERS \"${CALC_TEST_FOLDERS}\")\n"
    "set(LAYER_BLIND_VIEW ${blind})\n"
    "set(LAYER_BLIND_FOLDERS \"${CALC_BLIND_LAYERS}\")\n"
    "set(LAYER_DENIED_HEADERS [==[${CALC_DENIED_HEADERS}]==])\n"
    "set(LAYER_DENIED_CALLS \"${CALC_DENIED_CALLS}\")\n"
    "set(LAYER_SEAM_HELD ${seam_held})\n"
    "set(LAYER_SEAM_FILE \"${CALC_SEAM_FILE}\")\n"
    "set(LAYER_SEAM_CALLS \"${CALC_SEAM_CALLS}\")\n"
    "set(LAYER_NM \"${CMAKE_NM}\")\n"
    "set(LAYER_NM_LINES \"${CALC_NM_LINES}\")\n")
  calc_write_changed(${input} "${rules}")
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher "")
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -DINPUT=${input} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake -- ${launcher})
  # A changed rule or check compiles the target again.
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "\\$<")
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
        ${input} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
    endif()
  endforeach()
endfunction()

# calc_link_check(target): no production target links test code, directly or through the
# libraries it links.
function(calc_link_check target)
  calc_is_test_code(${target} test_code)
  if(test_code)
    return()
  endif()
  get_target_property(linked ${target} LINK_LIBRARIES)
  set(seen "")
  while(linked)
    list(POP_FRONT linked library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    calc_is_test_code(${library} library_test_code)
    if(library_test_code)
      message(FATAL_ERROR "layer breach: ${target} may not link ${library}: it is test code, which no production target holds")
    endif()
    get_target_property(more ${library} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND linked ${more})
    endif()
  endwhile()
endfunction()

# calc_layer_checks(): the checks of every library, program and test of the tree, once all of
# them are defined: each compile's where CALC_LAYER_CHECKS says so, and the links' always.
function(calc_layer_checks)
  calc_compiled_targets(targets)
  foreach(target IN LISTS targets)
    if(CALC_LAYER_CHECKS)
      calc_layer_check(${target})
    endif()
    calc_link_check(${target})
  endforeach()
endfunction()

# calc_compiled_targets(out): every library, program and test of the tree that compiles sources.
function(calc_compiled_targets out)
  set(compiled)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        list(APPEND compiled ${target})
      endif()
    endforeach()
  endwhile()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# calc_layer_breach(name source [TEST|SEAM] folder...): a test that the source, which breaks its
# layer on the line marked "// the breach" (an include its view may not use, or a call the blind
# layers may not make), is refused by the layer check, together with its control: the same
# source without that line builds in the same view, so nothing but the breach can fail the
# first build. With TEST the two targets are test code; else they are production. With SEAM
# they are held to the platform's seam, as the production code of platform/ is.
function(calc_layer_breach name source)
  if(NOT CALC_TESTS OR NOT CALC_LAYER_CHECKS)
    return()
  endif()
  set(view ${ARGN})
  set(test_code FALSE)
  if("TEST" IN_LIST view)
    list(REMOVE_ITEM view TEST)
    set(test_code TRUE)
  endif()
  set(seam FALSE)
  if("SEAM" IN_LIST view)
    list(REMOVE_ITEM view SEAM)
    set(seam TRUE)
  endif()
  file(STRINGS ${source} lines)
  set(control_source ${CMAKE_BINARY_DIR}/layers/controls/${name}.cpp)
  set(kept "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "// the breach$")
      string(APPEND kept "${line}\n")
    endif()
  endforeach()
  calc_write_changed(${control_source} "${kept}")
  foreach(target IN ITEMS ${name} ${name}_control)
    if(target STREQUAL name)
      add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    else()
      add_library(${target} OBJECT EXCLUDE_FROM_ALL ${control_source})
    endif()
    calc_layer(${target} ${view})
    # The line of a refused call is read from the object's debug information.
    target_compile_options(${target} PRIVATE -g)
    if(test_code)
      calc_test_code(${target})
    endif()
    if(seam)
      set_property(TARGET ${target} PROPERTY CALC_SEAM_HELD TRUE)
    endif()
  endforeach()
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DBREACH=${name} -DSHOWN=${shown}
      -P ${PROJECT_SOURCE_DIR}/cmake/breach_test.cmake)
  # Two builds in one build folder at once would trip over each other.
  set_tests_properties(${name} PROPERTIES LABELS layers RESOURCE_LOCK calc_build_folder)
endfunction()
