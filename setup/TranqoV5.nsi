; The Tranqo V5 setup program. It installs the common libraries and the board
; database into Program Files\Velto\Common, the window program with its
; pictures, the driver installer and the driver description file into the
; program folder, runs the driver installer with the common folder (which
; puts that folder on the system Path and, on the NT line, installs the
; driver), and adds Start-menu entries and an uninstaller that takes all of
; it away again, the auto-start value included.
;
; The setup always finishes: the driver installer runs with a time bound.
; When the hardware driver is not in place afterwards (on the NT line: the
; driver binary was absent, or the driver step did not end in time) the
; setup says so, writes it to its log (Setup.log in the program folder) and
; ends with status 3. Statuses: 0 installed; 1 cancelled; 2 aborted; 3
; installed, but the hardware driver still has to be installed.
;
; Defines given by the build:
;   OUTFILE     the setup program to write
;   FILES_NSH   the generated file list (SetupInstallFiles, SetupRemoveFiles)
;   WITH_ZAZA   set when the window program is part of the build

; An 8-bit setup program: it runs on the Windows 9x line as well.
Unicode false
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Tranqo V5"
!define MAKER "Velto"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define ENV_KEY "System\CurrentControlSet\Control\Session Manager\Environment"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Tranqo"
!define STARTMENU "$SMPROGRAMS\${PRODUCT}"
!define DRIVER_BINARY "PortexII.sys"
; How long the driver installer may take, in milliseconds: its folder step
; alone is quick, the device step can take long on a real machine.
!define DRIVER_STEP_MS 120000
!define FOLDER_STEP_MS 15000
!define STATUS_DRIVER_MISSING 3

!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif
!ifndef FILES_NSH
  !error "FILES_NSH is not defined"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${MAKER}\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "5.0.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "5.0.0.0"
VIAddVersionKey "ProductVersion" "5.0.0.0"
VIAddVersionKey "LegalCopyright" "${MAKER}"

!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "WinMessages.nsh"

; The common folder: fixed, since the window program looks for its libraries
; there whatever program folder was chosen.
Var CommonDir
; 1 once the hardware driver is known to be missing.
Var DriverMissing

!include "${FILES_NSH}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "${PRODUCT}"
  StrCpy $CommonDir "$PROGRAMFILES\${MAKER}\Common"
  SetOverwrite on
  !insertmacro SetupInstallFiles

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "5.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
!ifdef WITH_ZAZA
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zaza.exe"
!endif

  ; Shortcuts start in the program folder (the current output folder).
  CreateDirectory "${STARTMENU}"
!ifdef WITH_ZAZA
  CreateShortCut "${STARTMENU}\${PRODUCT}.lnk" "$INSTDIR\Zaza.exe"
!endif
  CreateShortCut "${STARTMENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"
  ; A console that shows the readings and stays open.
  ${If} ${FileExists} "$SYSDIR\cmd.exe"
    StrCpy $0 "$SYSDIR\cmd.exe"
  ${Else}
    StrCpy $0 "$WINDIR\command.com"
  ${EndIf}
  CreateShortCut "${STARTMENU}\tranqo sensors.lnk" "$0" \
    '/k ""$INSTDIR\tranqo.exe" --database "$CommonDir\QuarnEnv.ini" sensors"'

  ; The driver installer takes the common folder as its whole command line,
  ; unquoted. It brings a window titled "Setup" back to the front when it
  ; is done, so this window carries that title while it runs.
  ${IfNot} ${Silent}
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:Setup"
  ${EndIf}
  DetailPrint "Installing the hardware driver"
  Call RunDriverSetup
  ${IfNot} ${Silent}
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^SetupCaption)"
  ${EndIf}
  ${If} $DriverMissing == 1
    StrCpy $0 "The hardware driver still has to be installed: without it the programs read no hardware."
    DetailPrint $0
    Push $0
    Call WriteLog
    SetErrorLevel ${STATUS_DRIVER_MISSING}
    MessageBox MB_OK|MB_ICONEXCLAMATION $0 /SD IDOK
  ${Else}
    Push "Installed."
    Call WriteLog
  ${EndIf}
SectionEnd

; One line into the program folder's Setup.log (the log of the last setup).
Function WriteLog
  Exch $0
  Push $1
  FileOpen $1 "$INSTDIR\Setup.log" a
  ${IfNot} ${Errors}
    FileSeek $1 0 END
    FileWrite $1 "$0$\r$\n"
    FileClose $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Runs the driver installer with a time bound and stops it when the bound
; passes; sets $DriverMissing when, on the NT line, the driver binary is
; not in the system driver folder afterwards.
Function RunDriverSetup
  StrCpy $DriverMissing 0
  Delete "$INSTDIR\Setup.log"
  ; Without a driver binary only the folder step can do anything.
  StrCpy $R5 ${DRIVER_STEP_MS}
  ${IfNot} ${FileExists} "$INSTDIR\${DRIVER_BINARY}"
  ${AndIfNot} ${FileExists} "$SYSDIR\drivers\${DRIVER_BINARY}"
    StrCpy $R5 ${FOLDER_STEP_MS}
  ${EndIf}
  ; STARTUPINFO (68 bytes, cb first) and PROCESS_INFORMATION (16 bytes).
  System::Call "*(i 68, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0) i .R1"
  System::Call "*(i 0, i 0, i 0, i 0) i .R2"
  System::Call 'kernel32::CreateProcessA(i 0, t `"$INSTDIR\drvsetup.exe" $CommonDir`, i 0, i 0, i 0, i 0, i 0, t "$INSTDIR", i R1, i R2) i .r0'
  ${If} $0 == 0
    DetailPrint "The driver installer could not be started"
    Push "The driver installer could not be started."
    Call WriteLog
    StrCpy $DriverMissing 1
  ${Else}
    System::Call "*$R2(i .R3, i .R4)"
    System::Call "kernel32::WaitForSingleObject(i R3, i R5) i .r1"
    ; WAIT_TIMEOUT
    ${If} $1 == 258
      System::Call "kernel32::TerminateProcess(i R3, i 1)"
      System::Call "kernel32::WaitForSingleObject(i R3, i 5000)"
      IntOp $R6 $R5 / 1000
      DetailPrint "The driver installer did not end within $R6 s and was stopped"
      Push "The driver installer did not end within $R6 s and was stopped."
      Call WriteLog
      StrCpy $DriverMissing 1
    ${EndIf}
    System::Call "kernel32::CloseHandle(i R3)"
    System::Call "kernel32::CloseHandle(i R4)"
  ${EndIf}
  System::Free $R1
  System::Free $R2
  ; Only the NT line needs the kernel driver.
  ${If} ${IsNT}
  ${AndIfNot} ${FileExists} "$SYSDIR\drivers\${DRIVER_BINARY}"
    StrCpy $DriverMissing 1
  ${EndIf}
FunctionEnd

; Takes the entry that the driver installer added ("<common folder>\.") out of
; the system Path, wherever it stands, and leaves every other entry as it
; was. A Path too long to be read whole here is left untouched: it is never
; written back cut short.
Function un.RemoveCommonFromPath
  ClearErrors
  ReadRegStr $1 HKLM "${ENV_KEY}" "Path"
  ${If} ${Errors}
    Return
  ${EndIf}
  StrLen $2 $1
  IntOp $3 ${NSIS_MAX_STRLEN} - 1
  ${If} $2 >= $3
    DetailPrint "The system Path is too long to be changed here; it is left as it is"
    Return
  ${EndIf}

  StrCpy $4 "$CommonDir\."
  StrCpy $5 ""   ; the Path without the entry
  StrCpy $6 0    ; where the current entry starts
  StrCpy $7 0    ; the character looked at
  StrCpy $9 0    ; 1 once the entry was found
  StrCpy $R0 1   ; 1 while nothing is kept yet
  ${Do}
    StrCpy $8 $1 1 $7
    ${If} $7 == $2
    ${OrIf} $8 == ";"
      IntOp $0 $7 - $6
      StrCpy $8 $1 $0 $6
      ${If} $8 S== $4
        StrCpy $9 1
      ${ElseIf} $R0 == 1
        StrCpy $5 $8
        StrCpy $R0 0
      ${Else}
        StrCpy $5 "$5;$8"
      ${EndIf}
      IntOp $6 $7 + 1
    ${EndIf}
    IntOp $7 $7 + 1
  ${LoopUntil} $7 > $2

  ${If} $9 == 1
    WriteRegExpandStr HKLM "${ENV_KEY}" "Path" $5
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
FunctionEnd

Section "Uninstall"
  StrCpy $CommonDir "$PROGRAMFILES\${MAKER}\Common"
  !insertmacro SetupRemoveFiles
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$INSTDIR\Setup.log"
  ; Folders go only when empty: files of the user's own stay.
  RMDir "$INSTDIR"
  RMDir "$CommonDir"
  RMDir "$PROGRAMFILES\${MAKER}"

!ifdef WITH_ZAZA
  Delete "${STARTMENU}\${PRODUCT}.lnk"
!endif
  Delete "${STARTMENU}\Uninstall ${PRODUCT}.lnk"
  Delete "${STARTMENU}\tranqo sensors.lnk"
  RMDir "${STARTMENU}"

  ; The auto-start value the window program writes for its user.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Call un.RemoveCommonFromPath
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
