# Installing the programs and building the Debian package (cpack -G DEB).
#
# Layout under the prefix: bin/exam-login, bin/exam-disk, the desktop entry in
# share/applications, both programs' manual pages (gzipped) in share/man/man1.
include(GNUInstallDirs)

# exam_install_man_page(PROGRAM): packaging/PROGRAM.1, gzipped as Debian installs manual
# pages (-n keeps the archive free of time stamps), into share/man/man1.
function(exam_install_man_page program)
  find_program(EXAM_GZIP gzip REQUIRED)
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/${program}.1)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${EXAM_GZIP} -9 -n -c ${source} > ${gz}
    DEPENDS ${source}
    COMMENT "Compressing the ${program} manual page"
    VERBATIM)
  add_custom_target(${program}_man_page ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(TARGET exam-login)
  install(TARGETS exam-login RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/exam-login.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  exam_install_man_page(exam-login)
endif()

if(TARGET exam-disk)
  install(TARGETS exam-disk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  exam_install_man_page(exam-disk)
endif()

set(CPACK_PACKAGE_NAME exam-login)
set(CPACK_PACKAGE_VENDOR "exam-login team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Candidate login for a computer-based exam on a removable exam disk")
set(CPACK_PACKAGE_DESCRIPTION
    "exam-login is the program a candidate starts at the beginning of a computer-based\n\
exam sat on an exam disk in drive A: (a floppy mounted at /media/floppy0, or the\n\
folder named by EXAM_LOGIN_DRIVE_A). It shows the exam's welcome window and notice,\n\
takes the admission ticket number, name and paper code, and writes them, scrambled,\n\
into the login record on the disk. exam-disk is the tool for exam-room staff and the\n\
marking side: it shows a disk's status, reads login records and clears a stale run\n\
tag.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "exam-login team <exam-login@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link come from dpkg-shlibdeps; what they load at run time
# is named here: the X11 platform plugin, and the fonts that stand in for the faces
# the windows ask for (隶书, 宋体, MS Sans Serif).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-arphic-ukai, fonts-arphic-uming, fonts-dejavu-core")

include(CPack)
