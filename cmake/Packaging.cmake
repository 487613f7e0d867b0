# What `cmake --install` puts where, and the Debian package made of it
# (`cpack -G DEB` in the build folder; scripts/package.sh does both).
include(GNUInstallDirs)
# Debian keeps a package's documents under its package name.
set(zentrova_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zentrova)

install(TARGETS zentrova zentrova-cli zentrova-router-sim
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/res/zentrova.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zentrova)
install(FILES ${CMAKE_SOURCE_DIR}/res/zentrova.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/zentrova.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zentrova-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zentrova-cli)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${zentrova_doc_dir})

set(generated ${CMAKE_BINARY_DIR}/packaging)

# The icon at the sizes of the hicolor theme, drawn from the program's own.
add_executable(zentrova-icon-sizes ${CMAKE_SOURCE_DIR}/packaging/IconSizes.cpp)
target_link_libraries(zentrova-icon-sizes PRIVATE Qt6::Gui zentrova_warnings)
set(icon_source ${CMAKE_SOURCE_DIR}/res/pictures/zentrova.xpm)
add_custom_command(OUTPUT ${generated}/icons/256x256/apps/zentrova.png
  COMMAND zentrova-icon-sizes ${icon_source} ${generated}/icons
  DEPENDS zentrova-icon-sizes ${icon_source} VERBATIM)

# The changelog, compressed as Debian keeps it (the package is native: its
# version has no Debian revision).
add_custom_command(OUTPUT ${generated}/changelog.gz
  # Made beside the icons, in parallel with them: the folder may not be there yet.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${generated}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(zentrova_package_files ALL DEPENDS
  ${generated}/icons/256x256/apps/zentrova.png ${generated}/changelog.gz)
install(DIRECTORY ${generated}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${generated}/changelog.gz DESTINATION ${zentrova_doc_dir})

# Man pages made from each program's --help and --version, so that they never
# drift from the programs, with a hand-written part each (packaging/*.h2m). The
# help is English there, whatever language the building machine speaks.
find_program(HELP2MAN_EXE help2man)
if(HELP2MAN_EXE)
  set(man_pages)
  foreach(entry "zentrova|write firmware into Korvane routers (the window)"
                "zentrova-cli|write firmware into Korvane routers from the command line"
                "zentrova-router-sim|play a Korvane router's download service on loopback")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 summary)
    set(page ${generated}/man/${program}.1)
    # zentrova-cli's page also describes every command, from its usage text.
    set(commands_section)
    set(commands_include)
    if(program STREQUAL "zentrova-cli")
      set(commands_section ${generated}/man/zentrova-cli-commands.h2m)
      add_custom_command(OUTPUT ${commands_section}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
        COMMAND zentrova-cli-man-section > ${commands_section}
        DEPENDS zentrova-cli-man-section VERBATIM)
      set(commands_include --include ${commands_section})
    endif()
    add_custom_command(OUTPUT ${page}.gz ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANG=C LANGUAGE= LC_ALL= LC_MESSAGES=
              ${HELP2MAN_EXE} --no-info --section 1 --name ${summary}
              ${commands_include}
              --include ${CMAKE_SOURCE_DIR}/packaging/${program}.h2m
              --output ${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nkf ${page}
      DEPENDS ${program} ${commands_section} ${CMAKE_SOURCE_DIR}/packaging/${program}.h2m VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(zentrova_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vantrosk)
set(CPACK_PACKAGE_CONTACT "Vantrosk <zentrova@vantrosk.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries' own dependencies come from shlibdeps; the window also needs
# Qt's platform plugins (xcb, offscreen), which the GUI library only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own texts (file dialog, standard buttons) in the window's Japanese come
# from Qt's translations; without them they stay English and all else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantrosk.example/zentrova)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "write firmware images into Korvane routers over the network
Zentrova writes a firmware image, or a user module, into the flash of a
Korvane router over TCP: it switches the router to download mode, sends the
image in acknowledged batches and says why when anything fails. It converts
Motorola S-record files into binary images and can compress them for the
router.
.
The package holds the window (zentrova), the command line (zentrova-cli),
which also writes one image into many routers at once with a JSON report,
and a router simulator (zentrova-router-sim) to try it without a router.")
include(CPack)
