; The Windows installer: installs Velmora for the current user, without administrator rights,
; and registers an uninstaller in the user's list of apps. Made by make-installer.sh, which
; defines VERSION, VI_VERSION, CONTACT, ICON, WIZARD_BITMAP, FILES (the generated list of what to
; install and remove) and OUTFILE.
;
; The launcher keeps its settings, the list of files it made in the game folder and the user's
; languages in its own folder, so an upgrade replaces only the program and the shipped files the
; user has not changed, and the uninstaller leaves the user's files unless told to remove them.
; A shipped file counts as unchanged when its SHA-256 is one that some version shipped. Every
; file the installer writes is listed with its SHA-256 in the folder's manifest (MANIFEST); a
; folder counts as Velmora's only when it holds one, and the uninstaller removes exactly the
; listed files that still hold what was installed, files an earlier version installed and a later
; one no longer ships among them. Hashes are taken with the system's CryptoAPI through the System
; plug-in, as NSIS has no hashing of its own and Debian's NSIS ships no plug-in for it.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written stops the install instead of being skipped, which a silent
; install would otherwise do without a word.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; Server links (velmora://join/HOST:PORT) open in this install, for the current user.
!define LINK_KEY "Software\Classes\velmora"
; The manifest, and its first line, which tells it from any other file of that name.
!define MANIFEST "velmora-files.sha256"
!define MANIFEST_MARK "; Velmora's files in this folder, as installed: SHA-256 and name"
!define PUBLISHER "The Velmora developers"

Name "Velmora"
BrandingText "Velmora ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Velmora"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Velmora ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The program's icon on its dark green, drawn once from packaging/icons/256x256/velmora.png.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartVelmora
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(UninstallComponentsText)"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the language of a system that speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString ProgramFilesRefused ${LANG_ENGLISH} \
    "Velmora cannot be installed under Program Files:$\r$\n$INSTDIR$\r$\n$\r$\nIt keeps its settings, the list of files it made and your languages in its own folder, and there Windows lets a program change files only with administrator rights. Choose another folder, such as $LOCALAPPDATA\Programs\Velmora."
LangString ProgramFilesRefused ${LANG_RUSSIAN} \
    "Velmora нельзя установить в Program Files:$\r$\n$INSTDIR$\r$\n$\r$\nОна хранит свои настройки, список созданных ею файлов и ваши языки в своей папке, а там Windows даёт программе менять файлы только с правами администратора. Выберите другую папку, например $LOCALAPPDATA\Programs\Velmora."
LangString FolderNotEmpty ${LANG_ENGLISH} \
    "Velmora cannot be installed into this folder, which holds files of its own:$\r$\n$INSTDIR$\r$\n$\r$\nIts uninstaller would remove files there that share a name with Velmora's. Choose an empty or a new folder, or the folder of an earlier Velmora."
LangString FolderNotEmpty ${LANG_RUSSIAN} \
    "Velmora нельзя установить в эту папку, в ней уже есть чужие файлы:$\r$\n$INSTDIR$\r$\n$\r$\nПри удалении Velmora удалила бы оттуда файлы с теми же именами, что у её файлов. Выберите пустую или новую папку либо папку прежней Velmora."
LangString VelmoraRunning ${LANG_ENGLISH} \
    "Velmora is running from $INSTDIR. Close it, then choose Retry."
LangString VelmoraRunning ${LANG_RUSSIAN} \
    "Velmora запущена из $INSTDIR. Закройте её и нажмите «Повтор»."
LangString ProgramSection ${LANG_ENGLISH} "Velmora and a Start menu shortcut"
LangString ProgramSection ${LANG_RUSSIAN} "Velmora и ярлык в меню «Пуск»"
LangString DesktopSection ${LANG_ENGLISH} "A shortcut on the desktop"
LangString DesktopSection ${LANG_RUSSIAN} "Ярлык на рабочем столе"
LangString KeptYours ${LANG_ENGLISH} "Kept, as you changed it: $R0"
LangString KeptYours ${LANG_RUSSIAN} "Оставлен, вы его меняли: $R0"
; Short enough for a line of the details list.
LangString KeptSettings ${LANG_ENGLISH} "Kept: velmora.ini, log.txt and your language files"
LangString KeptSettings ${LANG_RUSSIAN} "Оставлены: velmora.ini, log.txt и ваши языковые файлы"
LangString UninstallSection ${LANG_ENGLISH} "Velmora and its shortcuts"
LangString UninstallSection ${LANG_RUSSIAN} "Velmora и её ярлыки"
LangString RemoveSettingsSection ${LANG_ENGLISH} "Also remove my settings"
LangString RemoveSettingsSection ${LANG_RUSSIAN} "Удалить и мои настройки"
LangString UninstallComponentsText ${LANG_ENGLISH} \
    "Your settings (velmora.ini), the list of files the launcher made in the game folder, your own and changed language files and the launch logs stay unless you tick the second box. The launch logs are those of every Velmora of yours, kept together in $LOCALAPPDATA\velmora. The game folder is never touched."
LangString UninstallComponentsText ${LANG_RUSSIAN} \
    "Ваши настройки (velmora.ini), список файлов, созданных лаунчером в папке игры, ваши и изменённые языковые файлы и журналы запусков остаются, если не отметить второй пункт. Журналы запусков общие для всех ваших Velmora и хранятся вместе в $LOCALAPPDATA\velmora. Папка игры не затрагивается."
LangString NothingToRemove ${LANG_ENGLISH} \
    "Velmora is not installed in $INSTDIR: there is nothing to remove."
LangString NothingToRemove ${LANG_RUSSIAN} \
    "Velmora не установлена в $INSTDIR: удалять нечего."

; ---- Hashes of the shipped files

; The SHA-256 of the file $R0, in lower-case hex, in $R1; empty when it cannot be read.
!macro FileSha256 prefix
Function ${prefix}FileSha256
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    StrCpy $R1 ""
    StrCpy $1 0
    StrCpy $2 0
    ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256
    System::Call 'advapi32::CryptAcquireContextW(*p .r1, p 0, p 0, i 24, i 0xF0000000) i .r0'
    ${If} $0 = 0
        Goto done
    ${EndIf}
    System::Call 'advapi32::CryptCreateHash(p r1, i 0x800C, p 0, i 0, *p .r2) i .r0'
    ${If} $0 = 0
        Goto release
    ${EndIf}
    ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w R0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r3'
    ${If} $3 P= -1
        Goto destroy
    ${EndIf}
    System::Alloc 65536
    Pop $4
    ${Do}
        System::Call 'kernel32::ReadFile(p r3, p r4, i 65536, *i .r5, p 0) i .r0'
        ${If} $0 = 0
            StrCpy $R1 "unreadable"
            ${Break}
        ${EndIf}
        ${If} $5 = 0
            ${Break}
        ${EndIf}
        System::Call 'advapi32::CryptHashData(p r2, p r4, i r5, i 0) i .r0'
        ${If} $0 = 0
            StrCpy $R1 "unreadable"
            ${Break}
        ${EndIf}
    ${Loop}
    System::Call 'kernel32::CloseHandle(p r3)'
    ${If} $R1 == ""
        ; HP_HASHVAL
        System::Call 'advapi32::CryptGetHashParam(p r2, i 2, p r4, *i 32, i 0) i .r0'
        ${If} $0 <> 0
            StrCpy $6 0
            ${Do}
                ; The byte at the buffer's address plus $6: addresses take IntPtrOp, as IntOp
                ; counts in 32 bits.
                IntPtrOp $3 $4 + $6
                System::Call '*$3(&i1 .r5)'
                IntOp $5 $5 & 0xFF
                IntFmt $5 "%02x" $5
                StrCpy $R1 "$R1$5"
                IntOp $6 $6 + 1
            ${LoopUntil} $6 = 32
        ${EndIf}
    ${Else}
        StrCpy $R1 ""
    ${EndIf}
    System::Free $4
destroy:
    System::Call 'advapi32::CryptDestroyHash(p r2)'
release:
    System::Call 'advapi32::CryptReleaseContext(p r1, i 0)'
done:
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro FileSha256 ""
!insertmacro FileSha256 "un."

; The settings of a folder made by this install speak the language of Windows from the first
; start on: Russian where Windows speaks Russian, Ukrainian or Belarusian, else English. The
; settings are the user's from then on; no later install changes them.
Function ChooseFirstLanguage
    Push $0
    System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
    IntOp $0 $0 & 0x3FF  ; the primary language
    ${If} $0 <> 0x19
    ${AndIf} $0 <> 0x22
    ${AndIf} $0 <> 0x23
        WriteINIStr "$INSTDIR\velmora.ini" "ProgSettings" "LanguageFile" "english.lang"
    ${EndIf}
    Pop $0
FunctionEnd

!include "${FILES}"

; Whether the shipped file $R2 of the folder (a name relative to it) holds what some version
; shipped: $R3 is 1 when it does, or when it is missing, else 0.
!macro ShippedFileUnchanged prefix
Function ${prefix}ShippedFileUnchanged
    Push $R0
    Push $R1
    StrCpy $R0 "$INSTDIR\$R2"
    ${If} ${FileExists} $R0
        Call ${prefix}FileSha256
        StrCpy $R1 "$R1  $R2"
        Call ${prefix}IsShippedVersion
    ${Else}
        StrCpy $R3 1
    ${EndIf}
    Pop $R1
    Pop $R0
FunctionEnd
!macroend
!insertmacro ShippedFileUnchanged ""

; ---- The manifest

; The line just read, without its line end.
!macro StripLineEnd var
    ${Do}
        StrCpy $R5 ${var} 1 -1
        ${If} $R5 != "$\r"
        ${AndIf} $R5 != "$\n"
            ${Break}
        ${EndIf}
        StrCpy ${var} ${var} -1
    ${Loop}
!macroend

; Whether $INSTDIR holds Velmora's manifest: $R3 is 1 when it does, else 0.
!macro HoldsManifest prefix
Function ${prefix}HoldsManifest
    Push $0
    Push $1
    Push $R5
    StrCpy $R3 0
    ClearErrors
    FileOpen $0 "$INSTDIR\${MANIFEST}" r
    ${IfNot} ${Errors}
        FileRead $0 $1
        !insertmacro StripLineEnd $1
        ${If} $1 S== "${MANIFEST_MARK}"
            StrCpy $R3 1
        ${EndIf}
        FileClose $0
    ${EndIf}
    Pop $R5
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro HoldsManifest ""
!insertmacro HoldsManifest "un."

; Replaces the file $R0 with $R1 in one step.
!macro ReplaceFile prefix
Function ${prefix}ReplaceFile
    Push $0
    ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
    System::Call 'kernel32::MoveFileExW(w R1, w R0, i 9) i .r0'
    ${If} $0 = 0
        DetailPrint "$R1 -> $R0"
        Abort
    ${EndIf}
    Pop $0
FunctionEnd
!macroend
!insertmacro ReplaceFile ""

; Removes the folders of $R0 up to $INSTDIR that nothing is left in.
!macro RemoveEmptyFolders prefix
Function ${prefix}RemoveEmptyFolders
    Push $R0
    ${Do}
        ${GetParent} $R0 $R0
        ${If} $R0 == $INSTDIR
        ${OrIf} $R0 == ""
            ${Break}
        ${EndIf}
        RMDir $R0
    ${Loop}
    Pop $R0
FunctionEnd
!macroend
!insertmacro RemoveEmptyFolders ""
!insertmacro RemoveEmptyFolders "un."

; For each file a manifest ($R6, opened) lists, in $R2 its name and in $R4 its listed hash, with
; $R0 its full name, the function ${action} is called; the manifest is closed after.
!macro ForEachListed action
    Push $0
    Push $1
    Push $2
    FileRead $R6 $R7  ; the mark
    ${Do}
        ClearErrors
        FileRead $R6 $R7
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        !insertmacro StripLineEnd $R7
        StrCpy $R4 $R7 64
        StrCpy $R2 $R7 "" 66
        ; A name leads out of the folder with a drive, a root or a "..": such a line names no
        ; file of Velmora's here, and nothing is done with it.
        StrCpy $1 $R2 1
        ${If} $1 == "\"
        ${OrIf} $1 == "/"
            StrCpy $R2 ""
        ${EndIf}
        StrCpy $0 0
        ${Do}
            StrCpy $1 $R2 1 $0
            StrCpy $2 $R2 2 $0
            ${If} $1 == ""
                ${Break}
            ${EndIf}
            ${If} $1 == ":"
            ${OrIf} $2 == ".."
                StrCpy $R2 ""
                ${Break}
            ${EndIf}
            IntOp $0 $0 + 1
        ${Loop}
        ${If} $R2 != ""
            StrCpy $R0 "$INSTDIR\$R2"
            Call ${action}
        ${EndIf}
    ${Loop}
    FileClose $R6
    Pop $2
    Pop $1
    Pop $0
!macroend

; The listed file $R0 is removed while it holds what was installed, its hash $R4; otherwise it is
; the user's (or another program's) now, and stays. The check first decides whether to look at it
; at all.
!macro AnyListedFile
!macroend
!macro OnlyFilesNoLongerShipped
    Call IsCurrentFile
    ${If} $R3 = 1
        Return
    ${EndIf}
!macroend
!macro RemoveIfAsInstalled prefix name check
Function ${prefix}${name}
    !insertmacro ${check}
    ${If} ${FileExists} $R0
        Call ${prefix}FileSha256
        ${If} $R1 == $R4
            Delete $R0
            Call ${prefix}RemoveEmptyFolders
        ${Else}
            Push $R0
            StrCpy $R0 $R2
            DetailPrint "$(KeptYours)"
            Pop $R0
        ${EndIf}
    ${EndIf}
FunctionEnd
!macroend
!insertmacro RemoveIfAsInstalled "" RemoveIfNoLongerShipped OnlyFilesNoLongerShipped
!insertmacro RemoveIfAsInstalled "un." RemoveIfAsInstalled AnyListedFile

; Before any file is written, the manifest lists what it listed and every file this version may
; write: an install that stops part-way leaves no file of Velmora's unlisted. The listing of what
; is written, as it is written, goes to $R8, which EndManifest puts in its place.
Function BeginManifest
    InitPluginsDir
    SetOutPath $INSTDIR
    Delete "$INSTDIR\${MANIFEST}.new"
    Delete "$PLUGINSDIR\earlier.sha256"
    Call HoldsManifest
    ${If} $R3 = 1
        CopyFiles /SILENT "$INSTDIR\${MANIFEST}" "$PLUGINSDIR\earlier.sha256"
    ${EndIf}
    ClearErrors
    FileOpen $R9 "$INSTDIR\${MANIFEST}.new" w
    ${If} ${Errors}
        DetailPrint "$INSTDIR\${MANIFEST}.new"
        Abort
    ${EndIf}
    FileWrite $R9 "${MANIFEST_MARK}$\r$\n"
    ClearErrors
    FileOpen $R6 "$PLUGINSDIR\earlier.sha256" r
    ${IfNot} ${Errors}
        FileRead $R6 $R7  ; the mark
        ${Do}
            ClearErrors
            FileRead $R6 $R7
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            !insertmacro StripLineEnd $R7
            ${If} $R7 != ""
                FileWrite $R9 "$R7$\r$\n"
            ${EndIf}
        ${Loop}
        FileClose $R6
    ${EndIf}
    !insertmacro ListFilesToInstall $R9
    FileClose $R9
    StrCpy $R0 "$INSTDIR\${MANIFEST}"
    StrCpy $R1 "$INSTDIR\${MANIFEST}.new"
    Call ReplaceFile
    ClearErrors
    FileOpen $R8 "$INSTDIR\${MANIFEST}.new" w
    ${If} ${Errors}
        DetailPrint "$INSTDIR\${MANIFEST}.new"
        Abort
    ${EndIf}
    FileWrite $R8 "${MANIFEST_MARK}$\r$\n"
FunctionEnd

; What an earlier version installed and this one no longer ships goes, where it still holds what
; was installed; then the manifest lists what this install wrote.
Function EndManifest
    ClearErrors
    FileOpen $R6 "$PLUGINSDIR\earlier.sha256" r
    ${IfNot} ${Errors}
        !insertmacro ForEachListed RemoveIfNoLongerShipped
    ${EndIf}
    FileClose $R8
    StrCpy $R0 "$INSTDIR\${MANIFEST}"
    StrCpy $R1 "$INSTDIR\${MANIFEST}.new"
    Call ReplaceFile
FunctionEnd

; How many files the manifest lists, in $R3 (0 without one).
Function un.ListedFiles
    Push $R6
    Push $R7
    Push $R5
    StrCpy $R3 0
    Call un.HoldsManifest
    ${If} $R3 = 1
        StrCpy $R3 0
        FileOpen $R6 "$INSTDIR\${MANIFEST}" r
        FileRead $R6 $R7
        ${Do}
            ClearErrors
            FileRead $R6 $R7
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            !insertmacro StripLineEnd $R7
            ${If} $R7 != ""
                IntOp $R3 $R3 + 1
            ${EndIf}
        ${Loop}
        FileClose $R6
    ${EndIf}
    Pop $R5
    Pop $R7
    Pop $R6
FunctionEnd

; ---- Installing

; Whether the full folder name $0 is the folder $3 or lies inside it (StrCmp ignores the letters'
; case): sets $R1 to 1 when it does.
Function IsInFolder
    Push $2
    Push $R0
    StrLen $2 $3
    StrCpy $R0 $0 $2
    ${If} $R0 == $3
        StrCpy $R0 $0 1 $2
        ${If} $R0 == ""
        ${OrIf} $R0 == "\"
            StrCpy $R1 1
        ${EndIf}
    ${EndIf}
    Pop $R0
    Pop $2
FunctionEnd

; The same for the folder $1, in its long and its short name.
Function IsInFolderByEitherName
    Push $2
    Push $3
    ${If} $1 != ""
        StrCpy $3 $1
        Call IsInFolder
        System::Call 'kernel32::GetShortPathNameW(w r1, w .r3, i ${NSIS_MAX_STRLEN}) i .r2'
        ${If} $2 <> 0
            Call IsInFolder
        ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
FunctionEnd

; Whether $INSTDIR lies under one of the Program Files folders, in any of the names Windows gives
; them: $R1 is 1 when it does. NSIS's own names are asked and the environment's too, as a 64-bit
; installer's $PROGRAMFILES32 names the 64-bit folder.
Function IsUnderProgramFiles
    Push $0
    Push $1
    Push $2
    Push $R0
    StrCpy $R1 0
    ; The folder as Windows resolves it: forward slashes, "." and ".." taken away.
    System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
    ${If} $1 = 0
        StrCpy $0 $INSTDIR
    ${EndIf}
    ${ForEach} $2 1 5 + 1
        ${Select} $2
        ${Case} 1
            StrCpy $1 $PROGRAMFILES64
        ${Case} 2
            StrCpy $1 $PROGRAMFILES32
        ${Case} 3
            ReadEnvStr $1 "ProgramFiles"
        ${Case} 4
            ReadEnvStr $1 "ProgramFiles(x86)"
        ${Case} 5
            ReadEnvStr $1 "ProgramW6432"
        ${EndSelect}
        Call IsInFolderByEitherName
    ${Next}
    Pop $R0
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; Whether the folder is one that Velmora may be installed into: $R1 is empty when it is, else the
; reason it is not. Not under Program Files; and empty, new, or the folder of an earlier Velmora
; (installed, unpacked from the zip, or removed with the user's settings kept), which its manifest
; tells: files of the same names as Velmora's (an uninstaller, Qt's libraries) are no sign of one.
Function CheckFolder
    Push $R0
    Push $R3
    StrCpy $R1 ""
    Call IsUnderProgramFiles
    ${If} $R1 = 1
        StrCpy $R1 "$(ProgramFilesRefused)"
    ${Else}
        StrCpy $R1 ""
        ${DirState} "$INSTDIR" $R0
        ${If} $R0 = 1
            Call HoldsManifest
            ${If} $R3 <> 1
                StrCpy $R1 "$(FolderNotEmpty)"
            ${EndIf}
        ${EndIf}
    ${EndIf}
    Pop $R3
    Pop $R0
FunctionEnd

Function DirectoryLeave
    Call CheckFolder
    ${If} $R1 != ""
        MessageBox MB_OK|MB_ICONEXCLAMATION $R1
        Abort
    ${EndIf}
FunctionEnd

Function .onInit
    ; A silent install gets its folder from /D and passes no page: refused here, with an exit
    ; code that says so.
    ${If} ${Silent}
        Call CheckFolder
        ${If} $R1 != ""
            MessageBox MB_OK|MB_ICONEXCLAMATION $R1 /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

; Waits until the Velmora in $INSTDIR no longer runs, which Windows tells by refusing to open its
; program for writing while it runs; ends the (un)installer with exit code 3 when the user (or a
; silent run) gives up instead.
!macro WaitUntilClosed prefix
Function ${prefix}WaitUntilClosed
    Push $0
    Push $1
    ${Do}
        ; GENERIC_WRITE, no sharing, OPEN_EXISTING
        System::Call 'kernel32::CreateFileW(w "$INSTDIR\velmora.exe", i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r0 ?e'
        Pop $1
        ${If} $0 P<> -1
            System::Call 'kernel32::CloseHandle(p r0)'
            ${Break}
        ${EndIf}
        ; ERROR_SHARING_VIOLATION; any other error (no such file) is not a running Velmora
        ${If} $1 <> 32
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(VelmoraRunning)" /SD IDCANCEL IDRETRY again
        SetErrorLevel 3
        Quit
        again:
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro WaitUntilClosed ""
!insertmacro WaitUntilClosed "un."

Function StartVelmora
    ; The launcher reads its files from the folder it starts in.
    SetOutPath $INSTDIR
    Exec '"$INSTDIR\velmora.exe"'
FunctionEnd

Section "!$(ProgramSection)" SectionProgram
    SectionIn RO
    SetShellVarContext current
    Call WaitUntilClosed
    Call BeginManifest
    !insertmacro InstallProgramFiles
    !insertmacro InstallShippedFiles
    Call EndManifest
    SetOutPath $INSTDIR
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "mailto:${CONTACT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; The link is handed to the launcher as its one argument, never through a command
    ; interpreter; the launcher checks it and asks before it joins.
    DeleteRegKey HKCU "${LINK_KEY}"
    WriteRegStr HKCU "${LINK_KEY}" "" "URL:Velmora server link"
    WriteRegStr HKCU "${LINK_KEY}" "URL Protocol" ""
    WriteRegStr HKCU "${LINK_KEY}\DefaultIcon" "" "$INSTDIR\velmora.exe,0"
    WriteRegStr HKCU "${LINK_KEY}\shell\open\command" "" '"$INSTDIR\velmora.exe" "%1"'
SectionEnd

Section /o "$(DesktopSection)" SectionDesktop
    SetShellVarContext current
    SetOutPath $INSTDIR
    CreateShortcut "$DESKTOP\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0
SectionEnd

; ---- Removing

Section "!un.$(UninstallSection)" SectionUninstall
    SectionIn RO
    SetShellVarContext current
    ClearErrors
    FileOpen $R6 "$INSTDIR\${MANIFEST}" r
    ${IfNot} ${Errors}
        !insertmacro ForEachListed un.RemoveIfAsInstalled
    ${EndIf}
    ; The entry and the shortcuts are this folder's, unless Velmora was installed elsewhere since.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
    ${OrIf} $0 == ""
        Delete "$SMPROGRAMS\Velmora.lnk"
        Delete "$DESKTOP\Velmora.lnk"
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    ReadRegStr $0 HKCU "${LINK_KEY}\shell\open\command" ""
    ${If} $0 == '"$INSTDIR\velmora.exe" "%1"'
        DeleteRegKey HKCU "${LINK_KEY}"
    ${EndIf}
SectionEnd

Section /o "un.$(RemoveSettingsSection)" SectionRemoveSettings
SectionEnd

; Last, so that the choice above is known: the user's own files, and the folder when empty. The
; launcher keeps its launch logs and its start-up lock in a folder of its own; only these are
; removed from it, by their names, whatever else may be there. While files of the launcher's stay
; (the user's settings), the manifest stays too, listing nothing, so that the folder is still
; Velmora's for a later install.
Section "-un.Finish"
    SetShellVarContext current
    Delete "$INSTDIR\${MANIFEST}.new"
    ${If} ${SectionIsSelected} ${SectionRemoveSettings}
        !insertmacro RemoveUserFiles
        Delete "$INSTDIR\*.lang"
        Delete "$LOCALAPPDATA\velmora\server-*.log"
        Delete "$LOCALAPPDATA\velmora\client-*.log"
        Delete "$LOCALAPPDATA\velmora\*.lock"
        Delete "$LOCALAPPDATA\velmora\recent-servers.txt"
        RMDir "$LOCALAPPDATA\velmora"
    ${Else}
        DetailPrint "$(KeptSettings)"
    ${EndIf}
    Delete "$INSTDIR\${MANIFEST}"
    ; Anything left but the uninstaller?
    StrCpy $1 0
    FindFirst $2 $3 "$INSTDIR\*.*"
    ${DoWhile} $3 != ""
        ${If} $3 != "."
        ${AndIf} $3 != ".."
        ${AndIf} $3 != "uninstall.exe"
            StrCpy $1 1
        ${EndIf}
        FindNext $2 $3
    ${Loop}
    FindClose $2
    ${If} $1 = 1
    ${AndIfNot} ${SectionIsSelected} ${SectionRemoveSettings}
        FileOpen $2 "$INSTDIR\${MANIFEST}" w
        FileWrite $2 "${MANIFEST_MARK}$\r$\n"
        FileClose $2
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    ; Run again after it has removed the program (or from a folder that never held it), the
    ; uninstaller says so and changes nothing.
    Call un.ListedFiles
    ${If} $R3 = 0
        MessageBox MB_OK|MB_ICONINFORMATION "$(NothingToRemove)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    Call un.WaitUntilClosed
    ; Scripts that remove it silently can ask for the user's files to go as well; the box shows
    ; ticked then.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionRemoveSettings}
    ${EndIf}
FunctionEnd
