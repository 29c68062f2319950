; The client's Windows installer: the program folder under Program Files, a Start-menu
; shortcut and the uninstall entry. Built with makensis by the Windows build's "installer"
; target (scripts/build-installer), which defines VERSION, PROGRAM_DIR, SERVICE_INI and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"

!define PRODUCT "棱枫代理"
!define KEY_NAME "Brimla"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY_NAME}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "brimla"
; The name the running client holds (its single-instance mutex).
!define INSTANCE_MUTEX "Global\BBE646FA-635C-469E-B42C-958DC49CBAA9"
!define PHONEBOOK "Skin.dat"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${KEY_NAME}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Sets $0 to 1 while a client runs on this machine (any session), else 0.
!macro ClientRunning
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
!macroend

!macro RefuseWhileRunning
  !insertmacro ClientRunning
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT}正在运行，请先退出再继续。" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RefuseWhileRunning
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}/brimla.exe"
  File "${PROGRAM_DIR}/update.exe"
  File "${PROGRAM_DIR}/brimla.dat"
  File "/oname=service.ini" "${SERVICE_INI}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\brimla.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brimla.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RefuseWhileRunning
FunctionEnd

; The client's tunnel entries of its phonebook go with their stored credentials.
!macro DeleteEntry entry
  System::Call 'rasapi32::RasDeleteEntryW(w "$INSTDIR\${PHONEBOOK}", w "${entry}") i .r0'
!macroend

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\${PHONEBOOK}"
    !insertmacro DeleteEntry "BRIMLAIKE"
    !insertmacro DeleteEntry "BRIMLAIPS"
    !insertmacro DeleteEntry "BRIMLAPP2P"
  ${EndIf}
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The program and what it writes beside itself (settings, saved accounts, the notice cache,
  ; the phonebook, logs, update downloads); files of others in the folder stay, and so does
  ; the folder then.
  Delete "$INSTDIR\brimla.exe"
  Delete "$INSTDIR\update.exe"
  Delete "$INSTDIR\brimla.dat"
  Delete "$INSTDIR\service.ini"
  Delete "$INSTDIR\config.dat"
  Delete "$INSTDIR\user.ini"
  Delete "$INSTDIR\https.dat"
  Delete "$INSTDIR\${PHONEBOOK}"
  Delete "$INSTDIR\move.xml"
  Delete "$INSTDIR\error.txt"
  RMDir /r "$INSTDIR\log"
  RMDir /r "$INSTDIR\autoTemp"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
