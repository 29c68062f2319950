; The client's Windows installer: the program folder, always "Brimla" in Program Files (owned
; by Administrators, with Program Files' access), a Start-menu shortcut and the uninstall entry;
; the uninstaller also puts back what the client changed on the machine. The folder is not
; chosen: a parent of any other folder may be one a standard user can rename or replace (a
; folder of the volume's root inherits "Authenticated Users: Modify"), and the log-on task, the
; shortcut and the uninstall entry would then run that user's program elevated. Built with
; makensis by the Windows build's "installer" target (scripts/build-installer), which defines
; VERSION, PROGRAM_DIR, SERVICE_INI and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define PRODUCT "棱枫代理"
!define KEY_NAME "Brimla"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY_NAME}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "brimla"
; The name the running client holds (its single-instance mutex), in its private namespace: the
; boundary "Brimla" with the Administrators group and the high integrity label, which only an
; elevated process meets. The client holds a twin of it in the global namespace, owned by
; Administrators, and only that one where the namespace cannot be had (Wine has none).
!define INSTANCE_NAMESPACE "Brimla"
!define INSTANCE_MUTEX "BBE646FA-635C-469E-B42C-958DC49CBAA9"
; The update mover holds a name of its own the same way while it works in the program folder:
; this prefix and a digest of the folder's final path (MoverLockName below).
!define MOVER_LOCK_PREFIX "BrimlaUpdateMover-"
!define PHONEBOOK "Skin.dat"
; What the client changed on the machine, recorded for this uninstaller (tunnel/restore_record.h).
!define RESTORE_KEY "Software\${KEY_NAME}\Restore"
!define RASMAN_KEY "System\CurrentControlSet\Services\Rasman\Parameters"
; The program folder's access: Program Files' (SYSTEM and administrators full control, users
; read and run, inherited by everything inside), none inherited from above.
!define PROGRAM_DACL "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
; ... and its owner Administrators, so no user keeps the right to change that list.
!define PROGRAM_SECURITY "O:BA${PROGRAM_DACL}"
; The owners an existing folder may have to become the program folder: SYSTEM, Administrators,
; TrustedInstaller.
!define SID_SYSTEM "S-1-5-18"
!define SID_ADMINISTRATORS "S-1-5-32-544"
!define SID_TRUSTED_INSTALLER "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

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

; The directory page shows the fixed folder; nothing there can change it.
DirText "${PRODUCT}将安装到下面的文件夹。为保护以管理员权限运行的程序，安装文件夹固定在 Program Files 中，不能更改。" "安装文件夹"
Page directory "" DirectoryShow DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Sets $9 to the name the update mover holds while it works in $INSTDIR, made as the mover
; makes it: the prefix and the FNV-1a digest (64 bits, in hexadecimal) of the UTF-16 units of the
; folder's final path (GetFinalPathNameByHandleW on a handle to it, so every spelling of the
; folder gives one name) without its trailing separators, "A"-"Z" in lower case and "/" as "\".
; $9 is "" when the folder is not there (no mover works in it), "?" when its final path cannot be
; read. $5-$8 are used.
!macro MoverLockName
  StrCpy $9 ""
  ; FILE_READ_ATTRIBUTES, any sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS
  System::Call 'kernel32::CreateFileW(w "$INSTDIR", i 0x80, i 7, p 0, i 3, i 0x02000000, p 0) p .r8 ?e'
  Pop $6
  ${If} $8 P= -1
    ${If} $6 <> 2 ; ERROR_FILE_NOT_FOUND
    ${AndIf} $6 <> 3 ; ERROR_PATH_NOT_FOUND
      StrCpy $9 "?"
    ${EndIf}
  ${Else}
    ; FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
    System::Call 'kernel32::GetFinalPathNameByHandleW(p r8, w .r5, i ${NSIS_MAX_STRLEN}, i 0) i .r7'
    System::Call 'kernel32::CloseHandle(p r8)'
    ${If} $7 = 0
    ${OrIf} $7 >= ${NSIS_MAX_STRLEN}
      StrCpy $9 "?"
    ${EndIf}
  ${EndIf}
  ${If} $8 P<> -1
  ${AndIf} $9 == ""
    ${Do}
      StrCpy $6 $5 1 -1
      ${If} $6 != "\"
      ${AndIf} $6 != "/"
        ${Break}
      ${EndIf}
      StrCpy $5 $5 -1
    ${Loop}
    StrLen $7 $5
    System::Call '*(&w${NSIS_MAX_STRLEN} r5) p .r8'
    StrCpy $6 $8
    StrCpy $9 1469598103934665603 ; the offset basis
    ${DoWhile} $7 > 0
      System::Call '*$6(&i2 .r5)'
      IntOp $5 $5 & 0xFFFF
      ${If} $5 >= 65
      ${AndIf} $5 <= 90
        IntOp $5 $5 + 32
      ${ElseIf} $5 = 47
        StrCpy $5 92
      ${EndIf}
      System::Int64Op $9 ^ $5
      Pop $9
      System::Int64Op $9 * 1099511628211 ; the prime
      Pop $9
      IntPtrOp $6 $6 + 2
      IntOp $7 $7 - 1
    ${Loop}
    System::Free $8
    StrCpy $5 ""
    StrCpy $7 60
    ${DoWhile} $7 >= 0
      System::Int64Op $9 >>> $7
      Pop $6
      System::Int64Op $6 & 15
      Pop $6
      StrCpy $6 "0123456789abcdef" 1 $6
      StrCpy $5 "$5$6"
      IntOp $7 $7 - 4
    ${Loop}
    StrCpy $9 "${MOVER_LOCK_PREFIX}$5"
  ${EndIf}
!macroend

; The program's names (the client's and the update mover's) are held from the check until this
; program ends, as a client or the mover holds them: a client or mover started meanwhile finds
; them held. Their handles are never closed; the system closes them when the process ends.
; The private namespace they live in, open while this runs (0: the global namespace alone).
Var Namespace
Var NamespaceSettled ; 1 once that is settled
Var ClientNameHeld ; 1 once the client's name is held
Var MoverNameHeld ; the mover's name held ("" none yet: no program folder at the check)
; Of a name found held: the object that holds it, its owner (SID text, "" unreadable) and 1 when
; that owner is another account.
Var HeldBy
Var HeldOwner
Var HeldForeign

; The names' namespace, every name in it and their global twins, as the client makes them:
; owned by Administrators, open to Administrators and SYSTEM.
!define NAME_SECURITY "O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)"
; Makes of the namespace when the one found cannot be opened (its maker ended meanwhile).
!define NAMESPACE_TRIES 3

; The functions that hold the names, for the installer ("") and the uninstaller ("un."); `what`
; names the one that stops in the system's log.
!macro NameFunctions un what

; The owner of the kernel object whose handle is on the stack, as SID text on the stack; "" when
; it cannot be read.
Function ${un}OwnerSid
  Exch $0
  Push $1
  Push $2
  Push $3
  ; SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION
  System::Call 'advapi32::GetSecurityInfo(p r0, i 6, i 1, *p .r1, p 0, p 0, p 0, *p .r2) i .r3'
  StrCpy $0 ""
  ${If} $3 = 0
    ${If} $1 P<> 0
      System::Call 'advapi32::ConvertSidToStringSidW(p r1, *p .r3) i .r1'
      ${If} $1 <> 0
        System::Call 'kernel32::lstrcpynW(w .r0, p r3, i ${NSIS_MAX_STRLEN})'
        System::Call 'kernel32::LocalFree(p r3)'
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r2)'
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Settles where the names live, as the client does: in the program's private namespace, made
; here (the boundary "Brimla" with the Administrators group and the high integrity label, which
; only an elevated process meets), or opened when another start made it and it is owned by
; Administrators or SYSTEM; one that exists and cannot be opened is made again while tries are
; left. Else (another owner, no boundary: Wine makes none and lacks the namespace calls, which
; are not called there) the names live in the global namespace only. $1-$8 are used.
Function ${un}SettleNamespace
  StrCpy $Namespace 0
  System::Call 'kernel32::CreateBoundaryDescriptorW(w "${INSTANCE_NAMESPACE}", i 0) p .r1'
  ${If} $1 P= 0
    Return
  ${EndIf}
  System::Alloc 68 ; SECURITY_MAX_SID_SIZE
  Pop $2
  System::Call 'advapi32::CreateWellKnownSid(i 26, p 0, p r2, *i 68) i .r3' ; Administrators
  ${If} $3 <> 0
    System::Call 'kernel32::AddSIDToBoundaryDescriptor(*p r1 r1, p r2) i .r3'
  ${EndIf}
  ${If} $3 <> 0
    System::Call 'advapi32::CreateWellKnownSid(i 68, p 0, p r2, *i 68) i .r3' ; high integrity
  ${EndIf}
  ${If} $3 <> 0
    System::Call 'kernel32::AddIntegrityLabelToBoundaryDescriptor(*p r1 r1, p r2) i .r3'
  ${EndIf}
  ${If} $3 <> 0
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${NAME_SECURITY}", i 1, *p .r5, p 0) i .r3'
  ${EndIf}
  ${If} $3 <> 0
    ; SECURITY_ATTRIBUTES: its size, padded to the descriptor's pointer, and no inheritance
    System::Call '*(i 24, i 0, p r5, i 0, i 0) p .r6'
    StrCpy $7 ${NAMESPACE_TRIES}
    ${Do}
      System::Call 'kernel32::CreatePrivateNamespaceW(p r6, p r1, w "${INSTANCE_NAMESPACE}") p .r4 ?e'
      Pop $8
      ${If} $4 P<> 0
        StrCpy $Namespace $4
        ${Break}
      ${ElseIf} $8 <> 183 ; ERROR_ALREADY_EXISTS
        ${Break}
      ${EndIf}
      System::Call 'kernel32::OpenPrivateNamespaceW(p r1, w "${INSTANCE_NAMESPACE}") p .r4'
      ${If} $4 P<> 0
        Push $4
        Call ${un}OwnerSid
        Pop $8
        ${If} $8 == "${SID_ADMINISTRATORS}"
        ${OrIf} $8 == "${SID_SYSTEM}"
          StrCpy $Namespace $4
        ${Else}
          System::Call 'kernel32::ClosePrivateNamespace(p r4, i 0)'
        ${EndIf}
        ${Break}
      ${EndIf}
      IntOp $7 $7 - 1
    ${LoopWhile} $7 > 0
    System::Free $6
    System::Call 'kernel32::LocalFree(p r5)'
  ${EndIf}
  System::Free $2
  System::Call 'kernel32::DeleteBoundaryDescriptor(p r1)'
FunctionEnd

; Makes the mutex $6 owned, with the security attributes $3, or opens the one there. $8 is 0
; when this made it, 1 when the program made it before (owned by Administrators or SYSTEM), 2
; when it is another account's (another owner, in $9, "" when unreadable; or refused to an
; administrator, or an object of another kind), 3 when it cannot be had; $7 is its handle for 0
; and 1. $7-$9 are used.
Function ${un}TakePlace
  ; SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL, CREATE_MUTEX_INITIAL_OWNER
  System::Call 'kernel32::CreateMutexExW(p r3, w r6, i 1, i 0x00120001) p .r7 ?e'
  Pop $8
  StrCpy $9 ""
  ${If} $7 P= 0
    ${If} $8 = 5 ; ERROR_ACCESS_DENIED
    ${OrIf} $8 = 6 ; ERROR_INVALID_HANDLE
      StrCpy $8 2
    ${Else}
      StrCpy $8 3
    ${EndIf}
  ${ElseIf} $8 = 183 ; ERROR_ALREADY_EXISTS
    Push $7
    Call ${un}OwnerSid
    Pop $9
    ${If} $9 == "${SID_ADMINISTRATORS}"
    ${OrIf} $9 == "${SID_SYSTEM}"
      StrCpy $8 1
    ${Else}
      System::Call 'kernel32::CloseHandle(p r7)'
      StrCpy $8 2
    ${EndIf}
  ${Else}
    StrCpy $8 0
  ${EndIf}
FunctionEnd

; Holds the name on the stack as the client holds its own: its mutex in the namespace while
; that is open, and its twin in the global namespace, made and owned, or opened where the
; program made them before. $0 is 1 when the name is held already (HeldBy, HeldOwner and
; HeldForeign say by what) or cannot be told free, else 0. The namespace's object decides where
; it is open, the global one elsewhere: another account's object there holds the name (any
; standard user can make a global name first); a twin of another owner beside a name of the
; namespace is passed over. $1-$9 are used.
Function ${un}TakeName
  Pop $1
  StrCpy $0 0
  StrCpy $HeldForeign 0
  StrCpy $HeldOwner ""
  StrCpy $4 "Global\$1" ; the twin
  ${If} $Namespace P<> 0
    StrCpy $5 "${INSTANCE_NAMESPACE}\$1"
  ${Else}
    StrCpy $5 $4
    StrCpy $4 ""
  ${EndIf}
  StrCpy $HeldBy $5
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${NAME_SECURITY}", i 1, *p .r2, p 0) i .r3'
  ${If} $3 = 0
    StrCpy $0 1
    Return
  ${EndIf}
  System::Call '*(i 24, i 0, p r2, i 0, i 0) p .r3'
  StrCpy $6 $5
  Call ${un}TakePlace
  ${If} $8 = 2
    StrCpy $0 1
    StrCpy $HeldForeign 1
    StrCpy $HeldOwner $9
  ${Else}
    ; $1: held here, $5: found made before
    StrCpy $1 0
    StrCpy $5 0
    ${If} $8 < 2
      StrCpy $1 1
      StrCpy $5 $8
      StrCpy $HeldOwner $9
    ${EndIf}
    ${If} $4 != ""
      StrCpy $6 $4
      Call ${un}TakePlace
      ${If} $8 < 2
        StrCpy $1 1
        ${If} $8 = 1
        ${AndIf} $5 = 0
          StrCpy $5 1
          StrCpy $HeldBy $4
          StrCpy $HeldOwner $9
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ${If} $1 = 0
    ${OrIf} $5 = 1
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  System::Free $3
  System::Call 'kernel32::LocalFree(p r2)'
FunctionEnd

; Holds the client's name, and the update mover's in $INSTDIR once the folder is there (the
; client gives up its own to start the mover), settling first where they live; each is taken
; once a run. $0 is 1 when one is held already or cannot be told free, else 0. $1-$9 are used.
Function ${un}TakeNames
  StrCpy $0 0
  ${If} $NamespaceSettled != 1
    Call ${un}SettleNamespace
    StrCpy $NamespaceSettled 1
  ${EndIf}
  ${If} $ClientNameHeld != 1
    Push "${INSTANCE_MUTEX}"
    Call ${un}TakeName
    ${If} $0 = 1
      Return
    ${EndIf}
    StrCpy $ClientNameHeld 1
  ${EndIf}
  !insertmacro MoverLockName
  ${If} $9 == "?"
    StrCpy $HeldBy ""
    StrCpy $HeldForeign 0
    StrCpy $0 1
  ${ElseIf} $9 != ""
  ${AndIf} $9 != $MoverNameHeld
    Push $9
    Push $9
    Call ${un}TakeName
    Pop $9
    ${If} $0 = 0
      StrCpy $MoverNameHeld $9
    ${EndIf}
  ${EndIf}
FunctionEnd

; Writes the text $1 to the system's Application log, as a warning of the source "Brimla": a
; silent run shows no box. $2-$4 are used.
Function ${un}LogRefusal
  System::Call 'advapi32::RegisterEventSourceW(p 0, w "${KEY_NAME}") p .r2'
  ${If} $2 P<> 0
    System::Call '*(&w${NSIS_MAX_STRLEN} r1) p .r3'
    System::Call '*(p r3) p .r4'
    ; EVENTLOG_WARNING_TYPE, no category, event 3 (the exit code), one text
    System::Call 'advapi32::ReportEventW(p r2, i 2, i 0, i 3, p 0, i 1, i 0, p r4, p 0) i'
    System::Free $4
    System::Free $3
    System::Call 'advapi32::DeregisterEventSource(p r2)'
  ${EndIf}
FunctionEnd

; Takes the names (TakeNames), or stops with exit code 3 while a client runs on this machine (any
; session), or the update mover works in $INSTDIR, or either cannot be told: another account's
; object in a name's place is named with its owner, in the box and in the system's log, so an
; administrator can find it. $0-$9 are used.
Function ${un}RefuseWhileRunning
  Call ${un}TakeNames
  ${If} $0 = 1
    ${If} $HeldOwner == ""
      StrCpy $HeldOwner "无法读取"
    ${EndIf}
    StrCpy $0 "${PRODUCT}正在运行，请先退出再继续。"
    ${If} $HeldForeign = 1
      StrCpy $0 "$0$\r$\n名称“$HeldBy”被另一个账户的对象占用（所有者：$HeldOwner）。"
    ${EndIf}
    ; The name and its owner first, the box's text after them.
    StrCpy $1 "${PRODUCT}${what}已停止（退出代码 3）"
    ${If} $HeldBy != ""
      StrCpy $1 "$1，名称“$HeldBy”，所有者 $HeldOwner"
    ${EndIf}
    StrCpy $1 "$1。$\r$\n$0"
    Call ${un}LogRefusal
    MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
FunctionEnd

!macroend
!insertmacro NameFunctions "" "安装"
!insertmacro NameFunctions "un." "卸载"

; Sets the access-control list of a folder from SDDL text, and its owner with it when the text
; names one: a list marked "P" replaces what it would inherit, one without takes it from above
; again; text without a list (which would open the folder to everyone) sets nothing. It is set
; through a handle opened on the folder itself, never by name: a link (a reparse point) found
; there is refused, not followed. $0 is 0 or the error; $1-$9 are used.
!macro SetSecurity path sddl
  StrCpy $7 "${path}"
  StrCpy $8 "${sddl}"
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r8, i 1, *p .r1, p 0) i .r0 ?e'
  Pop $2
  ${If} $0 = 0
    StrCpy $0 $2
  ${Else}
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i'
    System::Call 'advapi32::GetSecurityDescriptorControl(p r1, *i 0 r5, *i .r6) i'
    IntOp $5 $5 & 0x1000 ; SE_DACL_PROTECTED
    ${If} $5 <> 0
      StrCpy $6 -2147483644 ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
    ${Else}
      StrCpy $6 536870916 ; DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION
    ${EndIf}
    System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r9, *i .r5) i'
    ${If} $9 P<> 0
      IntOp $6 $6 | 1 ; OWNER_SECURITY_INFORMATION
    ${EndIf}
    ${If} $2 = 0
    ${OrIf} $3 P= 0
      StrCpy $0 87 ; ERROR_INVALID_PARAMETER
    ${Else}
      ; READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES, and WRITE_OWNER only to set the owner:
      ; a right the call does not use may be one the caller lacks (a folder's owner holds
      ; WRITE_DAC, not WRITE_OWNER), and the open would fail.
      IntOp $5 0 + 0x00060080
      ${If} $9 P<> 0
        IntOp $5 $5 | 0x00080000
      ${EndIf}
      ; Any sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
      System::Call 'kernel32::CreateFileW(w r7, i r5, i 7, p 0, i 3, i 0x02200000, p 0) p .r4 ?e'
      Pop $0
      ${If} $4 P<> -1
        System::Alloc 52 ; BY_HANDLE_FILE_INFORMATION
        Pop $7
        System::Call 'kernel32::GetFileInformationByHandle(p r4, p r7) i .r0 ?e'
        Pop $2
        ${If} $0 = 0
          StrCpy $0 $2
        ${Else}
          System::Call '*$7(i .r2)' ; dwFileAttributes
          IntOp $5 $2 & 0x400 ; FILE_ATTRIBUTE_REPARSE_POINT
          IntOp $2 $2 & 0x10 ; FILE_ATTRIBUTE_DIRECTORY
          ${If} $5 <> 0
            StrCpy $0 681 ; ERROR_STOPPED_ON_SYMLINK
          ${ElseIf} $2 = 0
            StrCpy $0 267 ; ERROR_DIRECTORY
          ${Else}
            ; SE_FILE_OBJECT
            System::Call 'advapi32::SetSecurityInfo(p r4, i 1, i r6, p r9, p 0, p r3, p 0) i .r0'
          ${EndIf}
        ${EndIf}
        System::Free $7
        System::Call 'kernel32::CloseHandle(p r4)'
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r1)'
  ${EndIf}
!macroend

; What an update that was cut short left: its journal first (a start that finds one rolls the
; update back over the program in place), then its move list, the files it kept aside
; (".update-kept", ".update-kept-2" ...) and its downloads. $0 and $1 are used.
!macro RemoveUpdateLeftovers
  Delete "$INSTDIR\.update-journal"
  Delete "$INSTDIR\.update-journal-told"
  Delete "$INSTDIR\move.xml"
  FindFirst $0 $1 "$INSTDIR\.update-kept*"
  ${DoWhile} $1 != ""
    ${If} ${FileExists} "$INSTDIR\$1\*.*"
      RMDir /r "$INSTDIR\$1"
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  RMDir /r "$INSTDIR\autoTemp"
!macroend

; Sets $3 to 1 when the folder $INSTDIR holds anything, else 0. $7 and $8 are used.
!macro FolderHoldsAnything
  StrCpy $3 0
  FindFirst $7 $8 "$INSTDIR\*"
  ${DoWhile} $8 != ""
    ${If} $8 != "."
    ${AndIf} $8 != ".."
      StrCpy $3 1
      ${Break}
    ${EndIf}
    FindNext $7 $8
  ${Loop}
  FindClose $7
!macroend

; Sets $R5 to the identity of the folder $INSTDIR: its volume's serial number and its file
; index, which a folder made again under the same name does not have; "" when it cannot be
; read. $R6-$R9 are used.
!macro FolderIdentity
  StrCpy $R5 ""
  ; FILE_READ_ATTRIBUTES, any sharing, OPEN_EXISTING,
  ; FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
  System::Call 'kernel32::CreateFileW(w "$INSTDIR", i 0x80, i 7, p 0, i 3, i 0x02200000, p 0) p .R6'
  ${If} $R6 P<> -1
    System::Alloc 52 ; BY_HANDLE_FILE_INFORMATION
    Pop $R7
    System::Call 'kernel32::GetFileInformationByHandle(p R6, p R7) i .R8'
    ${If} $R8 <> 0
      ; dwVolumeSerialNumber, nFileIndexHigh, nFileIndexLow
      System::Call '*$R7(&v28, i .R8, &v12, i .R5, i .R9)'
      StrCpy $R5 "$R8-$R5-$R9"
    ${EndIf}
    System::Free $R7
    System::Call 'kernel32::CloseHandle(p R6)'
  ${EndIf}
!macroend

; Whether the program may go into its folder $INSTDIR (the one place CheckProgramPlace allows).
; $0 is "" when it may, else why not (for the user),
; with $2 the exit code of the refusal: 5 for a folder that is not empty (or no folder), 6 for
; a folder owned by anyone but SYSTEM, Administrators or TrustedInstaller. $1 is 0 for a new
; folder, 1 for an empty one, 2 for the folder of the installed version.
; The installed version's folder is the very folder this installer made the program folder:
; the uninstall entry (which only administrators write) names it and holds its identity, and
; since then only administrators could change it. An earlier version's (no identity recorded)
; must be owned as above. A folder found there otherwise must be empty and owned as above: a
; folder a user owns stays that user's to open again, and files put there before would stay
; beside the elevated program. $3-$9 and $R5-$R9 are used.
Function CheckInstallFolder
  StrCpy $0 ""
  StrCpy $1 0
  StrCpy $2 5
  System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR") i .r3 ?e'
  Pop $4
  ${If} $3 = -1 ; INVALID_FILE_ATTRIBUTES
    ${If} $4 = 2 ; ERROR_FILE_NOT_FOUND
    ${OrIf} $4 = 3 ; ERROR_PATH_NOT_FOUND
      Return
    ${EndIf}
    StrCpy $0 "无法读取文件夹“$INSTDIR”（$4）。"
    Return
  ${EndIf}
  IntOp $4 $3 & 0x400 ; FILE_ATTRIBUTE_REPARSE_POINT
  ${If} $4 <> 0
    StrCpy $0 "“$INSTDIR”是一个链接，不能安装到这里，请先删除它。"
    Return
  ${EndIf}
  IntOp $4 $3 & 0x10 ; FILE_ATTRIBUTE_DIRECTORY
  ${If} $4 = 0
    StrCpy $0 "“$INSTDIR”不是文件夹，不能安装到这里，请先删除它。"
    Return
  ${EndIf}
  ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $6 HKLM "${UNINSTALL_KEY}" "ProgramFolderId"
  ${If} $5 == $INSTDIR
  ${AndIf} $6 != ""
    !insertmacro FolderIdentity
    ${If} $R5 == $6
      StrCpy $1 2
      Return
    ${EndIf}
  ${EndIf}
  !insertmacro FolderHoldsAnything
  ${If} $3 = 1
    ${If} $5 != $INSTDIR
    ${OrIf} $6 != ""
      StrCpy $0 "文件夹“$INSTDIR”不是空的，不能安装到这里，请先移走其中的文件。"
      Return
    ${EndIf}
  ${EndIf}
  ; SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION
  System::Call 'advapi32::GetNamedSecurityInfoW(w "$INSTDIR", i 1, i 1, *p .R6, p 0, p 0, p 0, *p .R7) i .r4'
  ${If} $4 <> 0
    StrCpy $0 "无法读取文件夹“$INSTDIR”的所有者（$4）。"
    StrCpy $2 6
    Return
  ${EndIf}
  StrCpy $9 ""
  System::Call 'advapi32::ConvertSidToStringSidW(p R6, *p .R8) i .r4'
  ${If} $4 <> 0
    System::Call 'kernel32::lstrcpynW(w .r9, p R8, i ${NSIS_MAX_STRLEN})'
    System::Call 'kernel32::LocalFree(p R8)'
  ${EndIf}
  System::Call 'kernel32::LocalFree(p R7)'
  ${If} $9 != "${SID_SYSTEM}"
  ${AndIf} $9 != "${SID_ADMINISTRATORS}"
  ${AndIf} $9 != "${SID_TRUSTED_INSTALLER}"
    StrCpy $0 "文件夹“$INSTDIR”不属于系统或管理员，不能安装到这里，请先删除它。"
    StrCpy $2 6
    Return
  ${EndIf}
  IntOp $1 $3 + 1
FunctionEnd

!macro RefuseFolder reason code
  MessageBox MB_OK|MB_ICONSTOP "${reason}$\r$\n安装已取消。" /SD IDOK
  SetErrorLevel ${code}
  Quit
!macroend

; The program goes into "Brimla" in Program Files and nowhere else (a /D= of a silent install
; included): Program Files and its parents only administrators may rename or replace. The
; folder's volume must keep access lists (FAT32 and exFAT do not: every user could write beside
; the program). Refuses with 7 or 8; $0-$3 are used.
Function CheckProgramPlace
  ${If} $INSTDIR != "$PROGRAMFILES64\${KEY_NAME}"
    !insertmacro RefuseFolder "${PRODUCT}只能安装到“$PROGRAMFILES64\${KEY_NAME}”，不能安装到“$INSTDIR”：其他文件夹的上级文件夹可能被普通用户改名或替换。" 7
  ${EndIf}
  StrCpy $INSTDIR "$PROGRAMFILES64\${KEY_NAME}"
  System::Call 'kernel32::GetVolumePathNameW(w "$INSTDIR", w .r1, i ${NSIS_MAX_STRLEN}) i .r0 ?e'
  Pop $3
  ${If} $0 <> 0
    ; FileSystemFlags
    System::Call 'kernel32::GetVolumeInformationW(w r1, p 0, i 0, p 0, p 0, *i 0 r2, p 0, i 0) i .r0 ?e'
    Pop $3
  ${EndIf}
  ${If} $0 = 0
    !insertmacro RefuseFolder "无法读取“$INSTDIR”所在磁盘的信息（$3）。" 8
  ${EndIf}
  IntOp $2 $2 & 0x8 ; FILE_PERSISTENT_ACLS
  ${If} $2 = 0
    !insertmacro RefuseFolder "“$1”所在的磁盘不保存访问权限（如 FAT32、exFAT），任何用户都能改动那里的程序，不能安装到这里。" 8
  ${EndIf}
FunctionEnd

; The folder is shown, not chosen: the field cannot be edited and there is no browse button.
Function DirectoryShow
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1019 ; the folder's field
  SendMessage $1 ${EM_SETREADONLY} 1 0
  GetDlgItem $1 $0 1001 ; the browse button
  ShowWindow $1 ${SW_HIDE}
FunctionEnd

Function DirectoryLeave
  Call CheckInstallFolder
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$0"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  Call RefuseWhileRunning
  Call CheckProgramPlace
FunctionEnd

; The log-on tasks of "start with Windows" the restore record names, one per user who ticked
; it, and the record of them. $R0, $R1 and $0 are used.
!macro RemoveRecordedTasks
  StrCpy $R0 0
  ${Do}
    ClearErrors
    EnumRegValue $R1 HKLM "${RESTORE_KEY}\Autostart" $R0
    ${If} ${Errors}
    ${OrIf} $R1 == ""
      ${Break}
    ${EndIf}
    IntOp $R0 $R0 + 1
    nsExec::Exec '"$SYSDIR\schtasks.exe" /Delete /TN "$R1" /F'
    Pop $0
  ${Loop}
  DeleteRegKey HKLM "${RESTORE_KEY}\Autostart"
!macroend

; What a version installed in another folder left that would still run: its log-on tasks start
; the program in that folder with highest rights (and this client would show the setting off).
; They go; nothing is run from that folder (its uninstaller may be one a user put there), and
; the folder stays as it is. Its shortcut and uninstall entry are replaced by this install's.
Function RemoveEarlierInstall
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    !insertmacro RemoveRecordedTasks
  ${EndIf}
FunctionEnd

Section "Program"
  ; The fixed place again, before anything is written: the folder may have changed since
  ; .onInit. Only administrators may write beside the elevated program. A silent install checks
  ; here what the directory page checks.
  Call CheckProgramPlace
  Call CheckInstallFolder
  ${If} $0 != ""
    !insertmacro RefuseFolder "$0" $2
  ${EndIf}
  StrCpy $R1 $1
  ${If} $R1 = 0
    ; Made with its owner and list in one step: never a moment with what its parent would pass
    ; down. Program Files is there on every 64-bit system: no parent is made.
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${PROGRAM_SECURITY}", i 1, *p .r1, p 0) i .r0 ?e'
    Pop $2
    ${If} $0 = 0
      StrCpy $0 $2
    ${Else}
      ; SECURITY_ATTRIBUTES: its size, padded to the descriptor's pointer, and no inheritance
      System::Call '*(i 24, i 0, p r1, i 0, i 0) p .r3'
      System::Call 'kernel32::CreateDirectoryW(w "$INSTDIR", p r3) i .r0 ?e'
      Pop $2
      ${If} $0 = 0
        StrCpy $0 $2
      ${Else}
        StrCpy $0 0
      ${EndIf}
      System::Free $3
      System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
  ${Else}
    ; Owner and list together.
    !insertmacro SetSecurity "$INSTDIR" "${PROGRAM_SECURITY}"
  ${EndIf}
  ${If} $0 <> 0
    MessageBox MB_OK|MB_ICONSTOP "无法设置程序文件夹的访问权限（$0），安装已取消。" /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
  ; A folder that filled before its list closed it to users is no longer empty.
  ${If} $R1 <> 2
    !insertmacro FolderHoldsAnything
    ${If} $3 = 1
      !insertmacro RefuseFolder "文件夹“$INSTDIR”不是空的，不能安装到这里，请先移走其中的文件。" 5
    ${EndIf}
  ${EndIf}
  ; The mover's name of a folder made just now, held from here on as the client's is.
  Call RefuseWhileRunning
  !insertmacro FolderIdentity
  StrCpy $R2 $R5
  Call RemoveEarlierInstall
  SetOutPath "$INSTDIR"
  ; An earlier version's update that was cut short would be rolled back over this install at
  ; the client's next start.
  !insertmacro RemoveUpdateLeftovers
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
  ${If} $R2 != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "ProgramFolderId" "$R2"
  ${Else}
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "ProgramFolderId"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.RefuseWhileRunning
FunctionEnd

; The client's tunnel entries of its phonebook go with their stored credentials.
!macro DeleteEntry entry
  System::Call 'rasapi32::RasDeleteEntryW(w "$INSTDIR\${PHONEBOOK}", w "${entry}") i .r0'
!macroend

; The RAS manager's IPsec switch as it was before the client first set it, while it still holds
; the client's 1.
Function un.RestoreIpSec
  ClearErrors
  ReadRegStr $0 HKLM "${RESTORE_KEY}" "ProhibitIpSec"
  ReadRegDWORD $1 HKLM "${RASMAN_KEY}" "ProhibitIpSec"
  ${If} ${Errors}
  ${OrIf} $1 <> 1
    Return
  ${EndIf}
  ${If} $0 == "absent"
    DeleteRegValue HKLM "${RASMAN_KEY}" "ProhibitIpSec"
    ; The volatile key the client makes beside a missing value.
    DeleteRegKey HKLM "${RASMAN_KEY}\ProhibitIpSec"
  ${Else}
    IntOp $0 $0 + 0
    WriteRegDWORD HKLM "${RASMAN_KEY}" "ProhibitIpSec" $0
  ${EndIf}
FunctionEnd

; Each service the client set to start automatically gets its start type back, while it is
; still automatic.
Function un.RestoreServices
  StrCpy $R0 0
  ${Do}
    ClearErrors
    EnumRegValue $R1 HKLM "${RESTORE_KEY}\Services" $R0
    ${If} ${Errors}
    ${OrIf} $R1 == ""
      ${Break}
    ${EndIf}
    IntOp $R0 $R0 + 1
    ClearErrors
    ReadRegDWORD $R2 HKLM "${RESTORE_KEY}\Services" $R1
    ReadRegDWORD $R3 HKLM "System\CurrentControlSet\Services\$R1" "Start"
    ${If} ${Errors}
    ${OrIf} $R3 <> 2
      ${Continue}
    ${EndIf}
    System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i 1) p .r1' ; SC_MANAGER_CONNECT
    ${If} $1 P<> 0
      System::Call 'advapi32::OpenServiceW(p r1, w R1, i 2) p .r2' ; SERVICE_CHANGE_CONFIG
      ${If} $2 P<> 0
        System::Call 'advapi32::ChangeServiceConfigW(p r2, i -1, i R2, i -1, p 0, p 0, p 0, p 0, p 0, p 0, p 0) i'
        System::Call 'advapi32::CloseServiceHandle(p r2)'
      ${EndIf}
      System::Call 'advapi32::CloseServiceHandle(p r1)'
    ${EndIf}
  ${Loop}
FunctionEnd

; Each folder whose access the client edited gets its list back, through a handle on the folder
; (SetSecurity). Only a folder inside the Windows folder, which no standard user can change: a
; path elsewhere (the client names the route-backup folder on C:, which a user may make where
; Windows is on another drive) could be a folder a user made, and its list one that user wrote.
Function un.RestoreFolders
  StrCpy $R3 "$WINDIR\"
  StrLen $R4 $R3
  StrCpy $R0 0
  ${Do}
    ClearErrors
    EnumRegValue $R1 HKLM "${RESTORE_KEY}\Folders" $R0
    ${If} ${Errors}
    ${OrIf} $R1 == ""
      ${Break}
    ${EndIf}
    IntOp $R0 $R0 + 1
    ReadRegStr $R2 HKLM "${RESTORE_KEY}\Folders" $R1
    StrCpy $R5 $R1 $R4
    ${If} $R2 != ""
    ${AndIf} $R5 == $R3
      !insertmacro SetSecurity "$R1" "$R2"
    ${EndIf}
  ${Loop}
FunctionEnd

Function un.RemoveAutostart
  !insertmacro RemoveRecordedTasks
FunctionEnd

; The service's CA leaves the machine's root store, by its thumbprint.
Function un.RemoveCertificates
  StrCpy $R0 0
  ${Do}
    ClearErrors
    EnumRegValue $R1 HKLM "${RESTORE_KEY}\RootCertificates" $R0
    ${If} ${Errors}
    ${OrIf} $R1 == ""
      ${Break}
    ${EndIf}
    IntOp $R0 $R0 + 1
    System::Alloc 20
    Pop $1
    ; CRYPT_STRING_HEX
    System::Call 'crypt32::CryptStringToBinaryW(w R1, i 40, i 4, p r1, *i 20 r2, p 0, p 0) i .r0'
    ${If} $0 <> 0
    ${AndIf} $2 = 20
      ; CRYPT_HASH_BLOB: the size, padded to the pointer beside it
      System::Call '*(i 20, i 0, p r1) p .r3'
      ; CERT_STORE_PROV_SYSTEM_W, CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG
      System::Call 'crypt32::CertOpenStore(p 10, i 0, p 0, i 0x24000, w "ROOT") p .r4'
      ${If} $4 P<> 0
        ; X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, CERT_FIND_SHA1_HASH
        System::Call 'crypt32::CertFindCertificateInStore(p r4, i 0x10001, i 0, i 0x10000, p r3, p 0) p .r5'
        ${If} $5 P<> 0
          System::Call 'crypt32::CertDeleteCertificateFromStore(p r5) i'
          ; CERT_STORE_CTRL_COMMIT: written through now (Wine keeps the store open past its close)
          System::Call 'crypt32::CertControlStore(p r4, i 0, i 3, p 0) i'
        ${EndIf}
        System::Call 'crypt32::CertCloseStore(p r4, i 0)'
      ${EndIf}
      System::Free $3
    ${EndIf}
    System::Free $1
  ${Loop}
FunctionEnd

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\${PHONEBOOK}"
    !insertmacro DeleteEntry "BRIMLAIKE"
    !insertmacro DeleteEntry "BRIMLAIPS"
    !insertmacro DeleteEntry "BRIMLAPP2P"
  ${EndIf}
  ; What the client changed on the machine goes back as it was, what it added goes.
  Call un.RestoreIpSec
  Call un.RestoreServices
  Call un.RestoreFolders
  Call un.RemoveAutostart
  Call un.RemoveCertificates
  DeleteRegKey HKLM "${RESTORE_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${KEY_NAME}"
  ; The start-with-Windows value of earlier versions.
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
  Delete "$INSTDIR\error.txt"
  RMDir /r "$INSTDIR\log"
  !insertmacro RemoveUpdateLeftovers
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
