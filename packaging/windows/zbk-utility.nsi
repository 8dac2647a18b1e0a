; The Windows installer of ZBK Utility, for the current user only: no administrator rights, the
; programs in %LOCALAPPDATA%\Programs\ZBK Utility, a Start menu shortcut and an entry in the
; system's list of programs to remove. The build passes VERSION, PROGRAM, OUTFILE and, when the
; console program is built, CONSOLE (see CMakeLists.txt beside this file).

; A 64-bit installer for 64-bit programs: it runs wherever they run, a Wine without 32-bit
; support included.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define NAME "ZBK Utility"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
; The window's settings; its parent holds other programs' keys and stays.
!define SETTINGS_KEY "Software\Local AppWizard-Generated Applications\${NAME}"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; The program states no copyright line, so the version information has none either.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"

!include "MUI2.nsh"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zbk-utility.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

; A running program's file cannot be deleted: stop before anything is removed, rather than take
; the entry away and leave the program behind. $0 is the file's name.
Function un.StopIfRunning
  IfFileExists "$INSTDIR\$0" 0 done
  ClearErrors
  FileOpen $1 "$INSTDIR\$0" a
  IfErrors 0 close
  MessageBox MB_ICONSTOP "$0 is running: close it, then run the uninstaller again." /SD IDOK
  Abort
close:
  FileClose $1
done:
FunctionEnd

Function un.onInit
  SetShellVarContext current
  StrCpy $0 "zbk-utility.exe"
  Call un.StopIfRunning
  StrCpy $0 "zbk.exe"
  Call un.StopIfRunning
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=zbk-utility.exe" "${PROGRAM}"
!ifdef CONSOLE
  File "/oname=zbk.exe" "${CONSOLE}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\zbk-utility.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Exactly what the installer put there: a file the user added keeps the folder.
Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\zbk-utility.exe"
  Delete "$INSTDIR\zbk.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
