# The Debian package of make package, and what make install shares with it:
# manual pages compressed, the copyright in Debian's machine-readable form
# (from LICENSE), the changelog, the programs stripped of their .comment
# sections, and lintian's one override. KOTOMARU_CONTACT is the address the
# package, its changelog and its copyright give for reports.
set(KOTOMARU_CONTACT "kotomaru developers <kotomaru-devel@lists.example.org>")
set(package_dir ${CMAKE_BINARY_DIR}/package)

# A file compressed as Debian ships it: gzip -9, no name or time stamp.
function(kotomaru_gzip src out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}
    COMMAND gzip -9nc ${src} > ${out}
    DEPENDS ${src} VERBATIM)
endfunction()

# The manual pages of section 1 named (man/NAME.1), compressed and installed.
function(kotomaru_manpages)
  foreach(name ${ARGN})
    set(gz ${package_dir}/${name}.1.gz)
    kotomaru_gzip(${CMAKE_SOURCE_DIR}/man/${name}.1 ${gz})
    add_custom_target(man-${name} ALL DEPENDS ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endfunction()

# After every program is installed: the documents of the package, the
# stripping, and CPack.
function(kotomaru_package)
  # The copyright: its holder and the licence's text as LICENSE has them.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright.in
    ${CMAKE_SOURCE_DIR}/packaging/changelog)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(Permission.*)$")
    message(FATAL_ERROR "LICENSE: no copyright line and permission notice")
  endif()
  set(KOTOMARU_COPYRIGHT ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" body)
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(KOTOMARU_LICENSE " ${body}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${package_dir}/copyright @ONLY)
  install(FILES ${package_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The changelog's latest entry is this version's.
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog first LIMIT_COUNT 1)
  if(NOT first MATCHES "^kotomaru \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION}")
  endif()
  kotomaru_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${package_dir}/changelog.gz)
  add_custom_target(changelog ALL DEPENDS ${package_dir}/changelog.gz)
  install(FILES ${package_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides RENAME kotomaru
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

  # A stripped install (make install, the package) leaves no .comment
  # section (the compilers' names and versions) either.
  set(programs kotomaru kotomaru-mkdict)
  if(TARGET kotomaru-web AND kotomaru_web)
    list(APPEND programs kotomaru-web)
  endif()
  foreach(p ${programs})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${p}${CMAKE_EXECUTABLE_SUFFIX}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()

  set(CPACK_GENERATOR DEB PARENT_SCOPE)
  set(CPACK_PACKAGE_NAME kotomaru PARENT_SCOPE)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION} PARENT_SCOPE)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "search utility for the CD-ROM edition of the Kotomaru Japanese dictionary" PARENT_SCOPE)
  set(CPACK_PACKAGE_DESCRIPTION "\
kotomaru searches the dictionary CD-ROM's indexes by exact, prefix and suffix
match of readings typed as kana or romanised Japanese, and by written forms
once its spelling index is built; it searches the kanji dictionary by
reading, strokes and radical, lists keys and headwords, prints whole texts
and the multimedia files an entry names, in JIS, EUC, Shift-JIS or UTF-8,
and writes its results as JSON Lines.

kotomaru-web serves the dictionary as a web page in the browser.
kotomaru-mkdict compiles dictionaries in the disc's layout from a plain-text
source and from the EDICT and KANJIDIC files, so that the programs can be
used without the disc." PARENT_SCOPE)
  set(CPACK_PACKAGE_CONTACT "${KOTOMARU_CONTACT}" PARENT_SCOPE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr PARENT_SCOPE)
  set(CPACK_STRIP_FILES ON PARENT_SCOPE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_SECTION text PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON PARENT_SCOPE)
  # The web page reads handwritten kanji with this model when it is there.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "edict, kanjidic, tegaki-zinnia-japanese" PARENT_SCOPE)
endfunction()
