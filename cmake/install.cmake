# An install keeps the program folder as the build lays it out, in lib/pelicardia, since the
# program finds its skins and languages beside its executable; a launcher on the PATH starts it
# there, and the menu entry and icon let desktops list it.
include(GNUInstallDirs)

set(PELICARDIA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pelicardia)
install(TARGETS pelicardia RUNTIME DESTINATION ${PELICARDIA_INSTALL_DIR})
# The modules that the program loads on first use lie beside it.
install(TARGETS ${PELICARDIA_MODULES} LIBRARY DESTINATION ${PELICARDIA_INSTALL_DIR})
# Whatever data the build put in the program folder. The executable and the modules came above,
# and favorites saved by a run from the build folder are the developer's own.
install(DIRECTORY ${PELICARDIA_PROGRAM_DIR}/ DESTINATION ${PELICARDIA_INSTALL_DIR}
    PATTERN pelicardia EXCLUDE PATTERN *.so EXCLUDE PATTERN favorites.xml EXCLUDE)

# The launcher finds the program folder relative to itself, so any --prefix given at install
# time works.
file(RELATIVE_PATH PELICARDIA_LAUNCHER_TARGET /${CMAKE_INSTALL_BINDIR}
    /${PELICARDIA_INSTALL_DIR}/pelicardia)
configure_file(${PROJECT_SOURCE_DIR}/data/pelicardia.in ${CMAKE_BINARY_DIR}/launcher/pelicardia
    @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/pelicardia DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/pelicardia.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/pelicardia.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
