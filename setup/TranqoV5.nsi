; The Tranqo V5 setup program. It installs the common libraries and the board
; database into Program Files\Velto\Common, the window program with its
; pictures, the driver installer and the driver description file into the
; program folder, runs the driver installer with the common folder (which
; puts that folder on the system Path and, on the NT line, installs the
; driver), and adds Start-menu entries and an uninstaller that takes all of
; it away again, the auto-start value included.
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
!include "WinMessages.nsh"

; The common folder: fixed, since the window program looks for its libraries
; there whatever program folder was chosen.
Var CommonDir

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

  ; The driver installer takes the common folder as its whole command line,
  ; unquoted. It brings a window titled "Setup" back to the front when it
  ; is done, so this window carries that title while it runs.
  ${IfNot} ${Silent}
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:Setup"
  ${EndIf}
  DetailPrint "Installing the hardware driver"
  ClearErrors
  ExecWait '"$INSTDIR\drvsetup.exe" $CommonDir'
  ${If} ${Errors}
    DetailPrint "The driver installer could not be started"
  ${EndIf}
  ${IfNot} ${Silent}
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^SetupCaption)"
  ${EndIf}
SectionEnd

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
  ; Folders go only when empty: files of the user's own stay.
  RMDir "$INSTDIR"
  RMDir "$CommonDir"
  RMDir "$PROGRAMFILES\${MAKER}"

!ifdef WITH_ZAZA
  Delete "${STARTMENU}\${PRODUCT}.lnk"
!endif
  Delete "${STARTMENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${STARTMENU}"

  ; The auto-start value the window program writes for its user.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Call un.RemoveCommonFromPath
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
