# The zip a Windows player unpacks and starts: the program with the Qt libraries, plugins and
# MinGW runtime libraries it loads, beside the shipped program folder. Made with every build.
set(VELMORA_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/velmora-${PROJECT_VERSION}-windows-x64.zip)
# The shipped program folder is in the zip: a changed or added file makes it anew.
file(GLOB_RECURSE VELMORA_SHIPPED_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/*)
add_custom_command(OUTPUT ${VELMORA_WINDOWS_ZIP}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make-zip.sh
            $<TARGET_FILE:velmora> ${QT6_INSTALL_PREFIX} ${CMAKE_CURRENT_SOURCE_DIR}/data
            ${VELMORA_WINDOWS_ZIP} ${VELMORA_MINGW_RUNTIME_DIRS}
    DEPENDS velmora velmora-server packaging/windows/make-zip.sh packaging/windows/system-dlls.txt
            ${VELMORA_SHIPPED_FILES}
    COMMENT "Making ${VELMORA_WINDOWS_ZIP}")
add_custom_target(velmora_windows_zip ALL DEPENDS ${VELMORA_WINDOWS_ZIP})
