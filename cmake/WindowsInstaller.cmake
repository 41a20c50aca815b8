# The installer beside the zip: it installs what the zip holds for the current user, with
# shortcuts and an uninstaller. Made with NSIS's makensis, which runs on Linux; without it the
# build makes the zip alone.
find_program(VELMORA_MAKENSIS makensis)
if(VELMORA_MAKENSIS)
    set(VELMORA_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/velmora-${PROJECT_VERSION}-setup.exe)
    add_custom_command(OUTPUT ${VELMORA_WINDOWS_SETUP}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make-installer.sh
                ${VELMORA_WINDOWS_ZIP} ${CMAKE_CURRENT_SOURCE_DIR}/data
                ${CMAKE_CURRENT_SOURCE_DIR}/packaging/shipped.sha256 ${VELMORA_ICON}
                ${VELMORA_CONTACT_ADDRESS} ${PROJECT_VERSION} ${VELMORA_WINDOWS_SETUP}
        DEPENDS ${VELMORA_WINDOWS_ZIP} packaging/windows/make-installer.sh
                packaging/windows/velmora-setup.nsi packaging/windows/wizard.bmp
                packaging/shipped.sha256 ${VELMORA_ICON}
        COMMENT "Making ${VELMORA_WINDOWS_SETUP}")
    add_custom_target(velmora_windows_setup ALL DEPENDS ${VELMORA_WINDOWS_SETUP})
else()
    message(STATUS "No makensis: the Windows installer is left out")
endif()
