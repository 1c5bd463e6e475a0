# Installation and the Debian package. The programs install from their own folders; this
# adds the text pages, the manual pages and the package description.
set(CALC_PACKAGE_NAME vortellibus)
set(CALC_PAGES_DIR ${CMAKE_INSTALL_DATADIR}/${CALC_PACKAGE_NAME})

install(FILES
  ${PROJECT_SOURCE_DIR}/profit/pages/profasc
  ${PROJECT_SOURCE_DIR}/profit/pages/CHARTASC
  ${PROJECT_SOURCE_DIR}/profit/pages/EVALASC
  DESTINATION ${CALC_PAGES_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/calcmain.1 ${PROJECT_SOURCE_DIR}/doc/monsetup.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CALC_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vortellibus maintainers <maintainers@vortellibus.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adding machine, checkbook and profit calculator for the text terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An adding machine with a 60-line tape, totals and a printed tape; a multiply
and divide box; a checkbook quick add and statement reconciliation; three retail
profit screens. monsetup asks for the monitor type and starts calcmain.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from dpkg-shlibdeps: libc for the programs (their C++ runtime and terminal
# library are built in; the terminal descriptions come from the essential ncurses-base), and
# libcups2 and the C++ runtime for the printing module they load on the first printout.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
