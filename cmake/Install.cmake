# Installing Velmora as a desktop program: the program, started through a small script that runs
# it in the user's own program folder (made once from the shipped one); the shipped folder as
# read-only data; the desktop entry, the icon and the AppStream metainfo; and a Debian package
# made with cpack.
include(GNUInstallDirs)

set(VELMORA_APP_ID "io.github.velmora.Velmora")
set(VELMORA_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/velmora")
set(VELMORA_DATA_DIR_INSTALLED "${CMAKE_INSTALL_DATADIR}/velmora")

# The start script finds the program and the shipped folder from where it lies itself, so that
# the installed tree works wherever it is unpacked.
file(RELATIVE_PATH VELMORA_PROGRAM_FROM_BIN "/root/${CMAKE_INSTALL_BINDIR}"
     "/root/${VELMORA_PROGRAM_DIR}/velmora")
file(RELATIVE_PATH VELMORA_DATA_FROM_BIN "/root/${CMAKE_INSTALL_BINDIR}"
     "/root/${VELMORA_DATA_DIR_INSTALLED}")
configure_file(packaging/velmora-start.in ${CMAKE_CURRENT_BINARY_DIR}/velmora-start @ONLY)

install(TARGETS velmora RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
# The server program takes its program folder from --folder or the folder it is started in.
install(TARGETS velmora-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS packaging/update-program-folder.sh DESTINATION ${VELMORA_PROGRAM_DIR}
        RENAME update-program-folder)
install(FILES packaging/shipped.sha256 DESTINATION ${VELMORA_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/velmora-start
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velmora)
install(DIRECTORY data/ DESTINATION ${VELMORA_DATA_DIR_INSTALLED}
        FILE_PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
install(FILES packaging/${VELMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMORA_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
    install(FILES packaging/icons/${size}x${size}/velmora.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VELMORA_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <${VELMORA_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Launcher for the game's multiplayer servers: start, find and join them")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmora starts dedicated servers of the game whose engine is xrEngine.exe, finds servers on\n"
    "the local network and the Internet with GameSpy status queries, and connects the game\n"
    "client to them. On Linux the game runs under Wine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game's scripts run under Wine; without it the launcher says so when a game is started.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS wine)
# Wine gives the game Cyrillic text only in a Cyrillic locale, which the maintainer script makes
# where there is none. The libraries' packages are added to this by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS locales)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
