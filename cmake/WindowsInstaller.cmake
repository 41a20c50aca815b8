# The installer beside the zip: it installs what the zip holds for the current user, with
# shortcuts and an uninstaller. Made with NSIS's makensis, which runs on Linux.
option(VELMORA_WINDOWS_INSTALLER "Make the Windows installer beside the zip (needs NSIS)" ON)
if(VELMORA_WINDOWS_INSTALLER)
    find_program(VELMORA_MAKENSIS makensis)
    if(NOT VELMORA_MAKENSIS)
        message(FATAL_ERROR "makensis not found: install NSIS (Debian's nsis package, which "
                            "scripts/install-deps.sh test installs), or configure with "
                            "-DVELMORA_WINDOWS_INSTALLER=OFF to make the zip alone")
    endif()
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
endif()
