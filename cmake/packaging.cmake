# Installing the programs and building the Debian package (cpack -G DEB).
#
# Layout under the prefix: bin/exam-login, bin/exam-disk, the desktop entry in
# share/applications, the manual pages (gzipped) in share/man/man1 and, translated, in
# share/man/LANG/man1, exam-disk's message catalogues in share/locale (po/), the icon in
# share/icons/hicolor, and in share/doc/exam-login the copyright file, the changelog and
# the staff guide (docs/staff-guide.md) with its translations (docs/po).
include(GNUInstallDirs)

# Who answers for the package: the Maintainer field, the changelog's signature and the
# copyright file's contact.
set(EXAM_PACKAGE_MAINTAINER "exam-login team <maintainers@exam-login.org>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(exam_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(exam_doc_build ${CMAKE_BINARY_DIR}/packaging/doc)

# Installs packaging/PAGE gzipped into the manual's section 1 for LANG (empty: the
# untranslated page), as Debian installs manual pages; -n keeps the archive free of
# time stamps.
find_program(EXAM_GZIP gzip REQUIRED)
add_custom_target(exam_man_pages ALL)
function(exam_man_page page lang)
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/${page})
  set(gz ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
  get_filename_component(gz_dir ${gz} DIRECTORY)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
    COMMAND ${EXAM_GZIP} -9 -n -c ${source} > ${gz}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "exam_man_${page}" target)
  add_custom_target(${target} DEPENDS ${gz})
  add_dependencies(exam_man_pages ${target})
  if(lang STREQUAL "")
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
endfunction()

if(TARGET exam-login)
  install(TARGETS exam-login RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/exam-login.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${exam_packaging}/exam-login.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  exam_man_page(exam-login.1 "")
  # Found beside the program: <bindir>/../share/exam-login (ProgramFontConfig).
  install(FILES ${EXAM_FONT_CONFIG} DESTINATION ${CMAKE_INSTALL_DATADIR}/exam-login)
endif()

if(TARGET exam-disk)
  install(TARGETS exam-disk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  exam_man_page(exam-disk.1 "")
  exam_man_page(zh_CN/exam-disk.1 zh_CN)
endif()

# The package's documents: the copyright file (machine-readable), the changelog (Debian's
# form, compressed as Debian compresses it) and the staff guide.
set(exam_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/exam-login)
configure_file(${exam_packaging}/copyright.in ${exam_doc_build}/copyright @ONLY)
configure_file(${exam_packaging}/changelog.in ${exam_doc_build}/changelog @ONLY)
add_custom_command(
  OUTPUT ${exam_doc_build}/changelog.gz
  COMMAND ${EXAM_GZIP} -9 -n -f -k ${exam_doc_build}/changelog
  DEPENDS ${exam_doc_build}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
# The staff guide is its own source, installed as it stands, and each translation is
# made from it and its catalogue docs/po/LANG.po (docs/po/update --translate).
configure_file(${PROJECT_SOURCE_DIR}/docs/staff-guide.md ${exam_doc_build}/staff-guide.md COPYONLY)
# The guide links the measured crash states, so they go beside it.
configure_file(${PROJECT_SOURCE_DIR}/docs/crash-states.md ${exam_doc_build}/crash-states.md COPYONLY)
find_program(EXAM_PO4A po4a REQUIRED)
file(GLOB exam_guide_catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/po/*.po)
set(exam_guides ${exam_doc_build}/staff-guide.md ${exam_doc_build}/crash-states.md)
set(exam_guide_translations)
foreach(po IN LISTS exam_guide_catalogues)
  get_filename_component(lang ${po} NAME_WE)
  list(APPEND exam_guide_translations ${exam_doc_build}/staff-guide.${lang}.md)
endforeach()
if(exam_guide_translations)
  add_custom_command(
    OUTPUT ${exam_guide_translations}
    COMMAND ${PROJECT_SOURCE_DIR}/docs/po/update --translate ${exam_doc_build}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/staff-guide.md ${PROJECT_SOURCE_DIR}/docs/po4a.cfg
            ${PROJECT_SOURCE_DIR}/docs/po/update ${exam_guide_catalogues}
    COMMENT "Translating the staff guide"
    VERBATIM)
  list(APPEND exam_guides ${exam_guide_translations})
endif()
add_custom_target(exam_package_docs ALL
  DEPENDS ${exam_doc_build}/changelog.gz ${exam_guide_translations})
install(FILES ${exam_doc_build}/copyright ${exam_doc_build}/changelog.gz ${exam_guides}
        DESTINATION ${exam_doc_dir})

set(CPACK_PACKAGE_NAME exam-login)
set(CPACK_PACKAGE_VENDOR "exam-login team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Candidate login for a computer-based exam on a removable exam disk")
# Lines of the long description stay within 80 characters (Debian's limit).
set(CPACK_PACKAGE_DESCRIPTION
    "exam-login is the program a candidate starts at the beginning of a\n\
computer-based exam sat on an exam disk in drive A: (a USB stick the desktop\n\
mounts, a floppy or stick mounted at /media/floppy0, or the folder named by\n\
EXAM_LOGIN_DRIVE_A). It shows the exam's welcome window and notice, takes the\n\
admission ticket number, name and paper code, and writes them, scrambled,\n\
into the login record on the disk.\n\
exam-disk is the tool for exam-room staff and the marking side: it prepares\n\
and checks exam sticks, one or a box at a time, shows a disk's status, clears\n\
a stale run tag, collects a room's login records and reads them (as lines\n\
for scripts, or into a workbook checked against the roster). The staff guide\n\
comes in English and Simplified Chinese.")
# The package installs where the build was made to install: exam-disk finds its message
# catalogues by the path compiled in. Debian packages are built with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/check-deb does).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EXAM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link come from dpkg-shlibdeps; what they load at run time
# is named here: the X11 platform plugin, and the fonts that stand in for the faces
# the windows ask for (隶书, 宋体, MS Sans Serif).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-arphic-ukai, fonts-arphic-uming, fonts-dejavu-core")
# exam-disk check runs fsck.fat, prepare runs mkfs.fat and mtools' mmd; each says so when
# one is missing. check --each and prepare --each listen to the device manager (udev),
# and say so when it is not running.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosfstools, mtools, udev")

include(CPack)
