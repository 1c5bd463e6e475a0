# Installation and the Debian package. The programs install from their own folders; this
# adds the text pages, the manual pages, the copyright and changelog, and the package
# description.
set(CALC_PAGES_DIR ${CMAKE_INSTALL_DATADIR}/${CALC_PACKAGE_NAME})
set(CALC_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CALC_PACKAGE_NAME})

install(FILES
  ${PROJECT_SOURCE_DIR}/profit/pages/profasc
  ${PROJECT_SOURCE_DIR}/profit/pages/CHARTASC
  ${PROJECT_SOURCE_DIR}/profit/pages/EVALASC
  DESTINATION ${CALC_PAGES_DIR})

# Manual pages and the changelog compressed as Debian wants them: gzip -9n keeps no name or
# time stamp, so the same text always gives the same bytes.
find_program(CALC_GZIP gzip REQUIRED)
set(CALC_GZIPPED)
foreach(pair doc/calcmain.1:calcmain.1.gz doc/monsetup.1:monsetup.1.gz launcher/debian/changelog:changelog.gz)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 gzipped)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${CALC_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${PROJECT_BINARY_DIR}/doc/${gzipped}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND CALC_GZIPPED ${PROJECT_BINARY_DIR}/doc/${gzipped})
endforeach()
add_custom_target(calc_package_docs ALL DEPENDS ${CALC_GZIPPED})
install(FILES ${PROJECT_BINARY_DIR}/doc/calcmain.1.gz ${PROJECT_BINARY_DIR}/doc/monsetup.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/launcher/debian/copyright
  DESTINATION ${CALC_PACKAGE_DOC_DIR})
# What lintian is told, each with its reason beside it.
install(FILES ${PROJECT_SOURCE_DIR}/launcher/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CALC_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CALC_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vortellibus maintainers <maintainers@vortellibus.invalid>")
# The first line is the synopsis; the rest, one blank-led line each, stays within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "adding machine, checkbook and profit calculator for the text terminal
An adding machine with a 60-line tape, totals and a printed tape; a
multiply and divide box; a checkbook quick add and a statement
reconciliation; three retail profit screens. monsetup asks for the
monitor type and starts calcmain.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from dpkg-shlibdeps: libc and the terminal description library (tinfo) for the
# programs, whose C++ runtime is built in; libcups2 and the C++ runtime for the printing
# module they load on the first printout.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The lean programs' packed relocations (DT_RELR) need glibc 2.36 (GLIBC_ABI_DT_RELR): a
# version of libc's without a symbol, which dpkg-shlibdeps does not read.
if(CALC_LEAN_BUILD)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Same commit, same bytes: cpack gives every archive member the time SOURCE_DATE_EPOCH when it
# is set (reproducible_test.sh sets it from the commit), and compresses in one thread.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 1)
include(CPack)
