; QuarvisSetup.exe: installs, upgrades, repairs and removes Quarvis on Windows.
; Built by CMake (target QuarvisSetup), which passes the programs and the version:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DNSIS_TARGET=x86-unicode -DOUT_FILE=...
;            -DSERVICE_EXE=... -DGUI_EXE=... -DSPLASH_EXE=... -DHELPER_EXE=... -DICON_FILE=...
;            QuarvisSetup.nsi
;
; Every step that can fail runs before the installed system is touched, or is undone: the new
; programs are unpacked beside the old ones (*.neu), the service is stopped, the old programs
; are checked for other users, and only then are the files swapped (old ones kept as *.alt until
; the end). A failure ends the setup with a German message and exit code 2 and leaves the
; previous installation as it was, running service included.

Unicode true
Target ${NSIS_TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Quarvis Service for Antivirus"
!define PUBLISHER "brevon"
!define INSTALL_KEY "SOFTWARE\brevon\Quarvis Service for Antivirus"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarvis"
!define DEFAULT_DIR "$PROGRAMFILES\brevon\Quarvis"
!define SETTINGS_FILE "ServiceQuarvis.ini"
!define SHORTCUT "$SMPROGRAMS\Quarvis Einstellungen.lnk"
!define HELPER "$PLUGINSDIR\QuarvisSetupHelper.exe"
; Service states as the service control manager reports them.
!define STATE_UNKNOWN 0
!define STATE_STOPPED 1

Name "Quarvis"
Caption "Quarvis ${VERSION} Setup"
OutFile "${OUT_FILE}"
InstallDir "${DEFAULT_DIR}"
BrandingText "${PUBLISHER} Quarvis ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Quarvis Service"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Quarvis Setup"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Var OldInstallDir   ; InstallDir of the installation found, empty on a fresh install
Var LogDir
Var Database
Var OldState        ; the service's state before the setup touched it
Var Failure         ; the German message of the step that failed
Var Unregistered    ; 1 once the old service entry has been removed

; Ends the setup: the message (a box unless silent, and in the details) and exit code 2.
!macro Fail TEXT
  DetailPrint "${TEXT}"
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Für die Installation und Deinstallation von Quarvis werden Administratorrechte benötigt. Bitte starten Sie das Programm als Administrator." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

; Runs the helper with one command; its exit code ends up in $0 ("error" when it did not run).
!macro Helper COMMAND
  nsExec::ExecToLog '"${HELPER}" ${COMMAND}'
  Pop $0
!macroend

; The service is running, paused or between two states: it must be stopped before its program
; can be replaced, and started again afterwards.
!macro IsActiveState STATE RESULT
  StrCpy ${RESULT} 0
  ${If} ${STATE} != ${STATE_UNKNOWN}
  ${AndIf} ${STATE} != ${STATE_STOPPED}
    StrCpy ${RESULT} 1
  ${EndIf}
!macroend

; Sets $0 to 1 when the file exists and another process holds it (a running program cannot be
; opened for writing). A service process may take a moment to end after it reported "stopped",
; so the check waits up to ten seconds before it counts.
!macro CheckInUseFunction PREFIX
Function ${PREFIX}CheckInUse
  Exch $1
  Push $2
  Push $3
  StrCpy $0 0
  StrCpy $3 0
  ${If} ${FileExists} "$1"
    ${Do}
      ClearErrors
      FileOpen $2 "$1" a
      ${IfNot} ${Errors}
        FileClose $2
        StrCpy $0 0
        ${Break}
      ${EndIf}
      StrCpy $0 1
      IntOp $3 $3 + 1
      ${If} $3 >= 20
        ${Break}
      ${EndIf}
      Sleep 500
    ${Loop}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro CheckInUseFunction ""
!insertmacro CheckInUseFunction "un."

; Sets $0 to the first of the installed programs that is in use, empty when none is.
!macro FindProgramInUseFunction PREFIX
Function ${PREFIX}FindProgramInUse
  Push $1
  StrCpy $1 ""
  ${ForEach} $2 1 3 + 1
    ${Select} $2
      ${Case} 1
        StrCpy $1 "QuarvisService.exe"
      ${Case} 2
        StrCpy $1 "QuarvisServiceGUI.exe"
      ${Case} 3
        StrCpy $1 "Splash.exe"
    ${EndSelect}
    Push "$INSTDIR\$1"
    Call ${PREFIX}CheckInUse
    ${If} $0 == 1
      StrCpy $0 "$INSTDIR\$1"
      Pop $1
      Return
    ${EndIf}
  ${Next}
  StrCpy $0 ""
  Pop $1
FunctionEnd
!macroend
!insertmacro FindProgramInUseFunction ""
!insertmacro FindProgramInUseFunction "un."

Function .onInit
  !insertmacro RequireAdministrator
  SetShellVarContext all
  ; The programs are 32-bit and read their key in the 32-bit view, also from a 64-bit setup.
  SetRegView 32
  ReadRegStr $OldInstallDir HKLM "${INSTALL_KEY}" "InstallDir"
  ReadRegStr $LogDir HKLM "${INSTALL_KEY}" "LogDir"
  ReadRegStr $Database HKLM "${INSTALL_KEY}" "Database"
  ; A key written by hand may end its folder with a backslash; $INSTDIR never does.
  StrCpy $0 $OldInstallDir 1 -1
  ${If} $0 == "\"
    StrCpy $OldInstallDir $OldInstallDir -1
  ${EndIf}
  ; An upgrade goes where the installation is, unless /D= named a folder of its own.
  ${If} $OldInstallDir != ""
  ${AndIf} $INSTDIR == "${DEFAULT_DIR}"
    StrCpy $INSTDIR $OldInstallDir
  ${EndIf}
FunctionEnd

Function SkipDirectoryOnUpgrade
  ${If} $OldInstallDir != ""
    Abort
  ${EndIf}
FunctionEnd

; Puts the old programs back after a failed swap; new ones beside them are removed.
Function RestoreOldPrograms
  ${ForEach} $2 1 3 + 1
    ${Select} $2
      ${Case} 1
        StrCpy $1 "QuarvisService.exe"
      ${Case} 2
        StrCpy $1 "QuarvisServiceGUI.exe"
      ${Case} 3
        StrCpy $1 "Splash.exe"
    ${EndSelect}
    Delete "$INSTDIR\$1.neu"
    ${If} ${FileExists} "$INSTDIR\$1.alt"
      Delete "$INSTDIR\$1"
      Rename "$INSTDIR\$1.alt" "$INSTDIR\$1"
    ${ElseIf} $OldInstallDir == ""
      Delete "$INSTDIR\$1"
    ${EndIf}
  ${Next}
FunctionEnd

Function RemoveStagedPrograms
  Delete "$INSTDIR\QuarvisService.exe.neu"
  Delete "$INSTDIR\QuarvisServiceGUI.exe.neu"
  Delete "$INSTDIR\Splash.exe.neu"
FunctionEnd

; Starts the service again when it ran before the setup began (after a failure, too).
Function RestartIfItRan
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    !insertmacro Helper "start"
  ${EndIf}
FunctionEnd

; Undoes everything after the swap: old programs, their registration, the key, then the
; service's state. $Failure holds the message.
Function RollBackAndFail
  Call RestoreOldPrograms
  ${If} $OldInstallDir == ""
    DeleteRegKey HKLM "${INSTALL_KEY}"
  ${Else}
    WriteRegStr HKLM "${INSTALL_KEY}" "InstallDir" "$OldInstallDir"
    ${If} $Unregistered == 1
      ExecWait '"$INSTDIR\QuarvisService.exe" /install /silent' $0
    ${EndIf}
    Call RestartIfItRan
  ${EndIf}
  !insertmacro Fail "$Failure"
FunctionEnd

Section "Quarvis" SectionMain
  SectionIn RO
  InitPluginsDir
  File "/oname=${HELPER}" "${HELPER_EXE}"
  StrCpy $Unregistered 0

  ; An installation elsewhere stays where it is: moving it would orphan its settings.
  ${If} $OldInstallDir != ""
  ${AndIf} $OldInstallDir != $INSTDIR
    !insertmacro Fail "Quarvis ist bereits in $OldInstallDir installiert. Bitte installieren Sie in denselben Ordner oder deinstallieren Sie Quarvis zuerst."
  ${EndIf}

  ; Step 1, nothing changed yet: unpack the new programs beside the old ones.
  DetailPrint "Neue Programmdateien werden entpackt ..."
  SetOutPath "$INSTDIR"
  SetOverwrite on
  ClearErrors
  File "/oname=QuarvisService.exe.neu" "${SERVICE_EXE}"
  File "/oname=QuarvisServiceGUI.exe.neu" "${GUI_EXE}"
  File "/oname=Splash.exe.neu" "${SPLASH_EXE}"
  ${If} ${Errors}
    Call RemoveStagedPrograms
    !insertmacro Fail "Die Programmdateien konnten nicht nach $INSTDIR geschrieben werden."
  ${EndIf}

  ; Step 2: stop the service, so that its program file is free.
  !insertmacro Helper "state"
  StrCpy $OldState $0
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    DetailPrint "Der Dienst wird beendet ..."
    !insertmacro Helper "stop"
    ${If} $0 != 0
      Call RemoveStagedPrograms
      Call RestartIfItRan
      !insertmacro Fail "Der Dienst $\"Quarvis Service$\" konnte nicht beendet werden. Die bisherige Installation bleibt unverändert."
    ${EndIf}
  ${EndIf}

  ; Step 3: no old program may be in use (an open settings window, a splash screen).
  Call FindProgramInUse
  ${If} $0 != ""
    StrCpy $Failure "Die Datei $0 wird gerade verwendet. Bitte schließen Sie die Quarvis-Programme und starten Sie das Setup erneut. Die bisherige Installation bleibt unverändert."
    Call RemoveStagedPrograms
    Call RestartIfItRan
    !insertmacro Fail "$Failure"
  ${EndIf}

  ; Step 4: swap. The old programs stay as *.alt until the new ones are registered.
  DetailPrint "Programmdateien werden ersetzt ..."
  ${ForEach} $2 1 3 + 1
    ${Select} $2
      ${Case} 1
        StrCpy $1 "QuarvisService.exe"
      ${Case} 2
        StrCpy $1 "QuarvisServiceGUI.exe"
      ${Case} 3
        StrCpy $1 "Splash.exe"
    ${EndSelect}
    Delete "$INSTDIR\$1.alt"
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\$1"
      Rename "$INSTDIR\$1" "$INSTDIR\$1.alt"
    ${EndIf}
    ${IfNot} ${Errors}
      Rename "$INSTDIR\$1.neu" "$INSTDIR\$1"
    ${EndIf}
    ${If} ${Errors}
      StrCpy $Failure "Die Datei $INSTDIR\$1 konnte nicht ersetzt werden. Die bisherige Installation wurde wiederhergestellt."
      Call RollBackAndFail
    ${EndIf}
  ${Next}

  ; Step 5: the installation key. Log and snapshot folders that an installation already names
  ; are kept, so an upgrade goes on with the same log and snapshot.
  ${If} $LogDir == ""
    StrCpy $LogDir "$INSTDIR\Log"
  ${EndIf}
  ${If} $Database == ""
    StrCpy $Database "$INSTDIR\Daten\snapshot.txt"
  ${EndIf}
  WriteRegStr HKLM "${INSTALL_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${INSTALL_KEY}" "LogDir" "$LogDir"
  WriteRegStr HKLM "${INSTALL_KEY}" "Database" "$Database"
  ; The maker's products list themselves here for the splash screen's product list.
  WriteRegStr HKLM "${INSTALL_KEY}" "SplashDesc" "${PRODUCT} ${VERSION}"
  CreateDirectory "$LogDir"
  ${GetParent} "$Database" $1
  CreateDirectory "$1"

  ; Step 6: the service entry, description and event source, exactly as the program makes them.
  ; A registered service is removed first (it is stopped, so that happens at once) and made anew:
  ; that also repairs an entry that points elsewhere.
  DetailPrint "Der Dienst wird eingerichtet ..."
  ${If} $OldState != ${STATE_UNKNOWN}
    ExecWait '"$INSTDIR\QuarvisService.exe" /uninstall /silent' $0
    ${If} $0 != 0
      StrCpy $Failure "Der bisherige Dienst konnte nicht entfernt werden (QuarvisService.exe /uninstall, Rückgabewert $0). Die bisherige Installation wurde wiederhergestellt."
      Call RollBackAndFail
    ${EndIf}
    StrCpy $Unregistered 1
  ${EndIf}
  ExecWait '"$INSTDIR\QuarvisService.exe" /install /silent' $0
  ${If} $0 != 0
    StrCpy $Failure "Der Dienst konnte nicht eingerichtet werden (QuarvisService.exe /install, Rückgabewert $0). Die bisherige Installation wurde wiederhergestellt."
    Call RollBackAndFail
  ${EndIf}

  ; Step 7: the settings file (it may hold the mail password) for SYSTEM and Administrators only.
  !insertmacro Helper "protect-settings"
  ${If} $0 != 0
    DetailPrint "Die Rechte der Einstellungsdatei konnten nicht gesetzt werden (Rückgabewert $0)."
  ${EndIf}

  ; From here on nothing can fail that would need the old programs.
  Delete "$INSTDIR\QuarvisService.exe.alt"
  Delete "$INSTDIR\QuarvisServiceGUI.exe.alt"
  Delete "$INSTDIR\Splash.exe.alt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The settings file is readable by administrators only, so the window runs elevated.
  CreateShortCut "${SHORTCUT}" "$INSTDIR\QuarvisServiceGUI.exe" "" "$INSTDIR\QuarvisServiceGUI.exe" 0
  Push "${SHORTCUT}"
  Call MarkShortcutRunAsAdministrator

  ${GetSize} "$INSTDIR" "/M=*.exe /S=0K /G=0" $1 $2 $3
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QuarvisServiceGUI.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; Step 8: a fresh installation starts its service; an upgrade leaves it as it found it.
  ${If} $OldState == ${STATE_UNKNOWN}
    StrCpy $OldState 4
  ${EndIf}
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    DetailPrint "Der Dienst wird gestartet ..."
    !insertmacro Helper "start"
    ${If} $0 != 0
      !insertmacro Fail "Quarvis wurde installiert, aber der Dienst $\"Quarvis Service$\" konnte nicht gestartet werden. Bitte prüfen Sie die Ereignisanzeige."
    ${EndIf}
  ${EndIf}
SectionEnd

; Sets the "run as administrator" flag (SLDF_RUNAS_USER, 0x2000) in the shell link's flags,
; the DWORD at offset 0x14.
Function MarkShortcutRunAsAdministrator
  Exch $1
  Push $2
  Push $3
  ClearErrors
  FileOpen $2 "$1" a
  ${IfNot} ${Errors}
    FileSeek $2 0x15 SET
    FileReadByte $2 $3
    IntOp $3 $3 | 0x20
    FileSeek $2 0x15 SET
    FileWriteByte $2 $3
    FileClose $2
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Var RemoveData

Function un.onInit
  !insertmacro RequireAdministrator
  SetShellVarContext all
  SetRegView 32
  ReadRegStr $LogDir HKLM "${INSTALL_KEY}" "LogDir"
  ReadRegStr $Database HKLM "${INSTALL_KEY}" "Database"
FunctionEnd

Section "Uninstall"
  InitPluginsDir
  File "/oname=${HELPER}" "${HELPER_EXE}"

  ; Asked first, so that the answer cannot come after a half-done removal.
  StrCpy $RemoveData 0
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Sollen auch die Einstellungen, der Schnappschuss des Quarantäne-Ordners und das Protokoll entfernt werden?$\n$\nBei $\"Nein$\" bleiben sie erhalten und werden bei einer neuen Installation weiter verwendet." /SD IDNO IDNO keep_data
    StrCpy $RemoveData 1
  keep_data:

  !insertmacro Helper "state"
  StrCpy $OldState $0
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    DetailPrint "Der Dienst wird beendet ..."
    !insertmacro Helper "stop"
    ${If} $0 != 0
      ${If} $OldState == 4
        !insertmacro Helper "start"
      ${EndIf}
      !insertmacro Fail "Der Dienst $\"Quarvis Service$\" konnte nicht beendet werden. Quarvis bleibt installiert."
    ${EndIf}
  ${EndIf}

  Call un.FindProgramInUse
  ${If} $0 != ""
    StrCpy $Failure "Die Datei $0 wird gerade verwendet. Bitte schließen Sie die Quarvis-Programme und starten Sie die Deinstallation erneut. Quarvis bleibt installiert."
    !insertmacro IsActiveState $OldState $1
    ${If} $1 == 1
      !insertmacro Helper "start"
    ${EndIf}
    !insertmacro Fail "$Failure"
  ${EndIf}

  ${If} $OldState != ${STATE_UNKNOWN}
    DetailPrint "Der Dienst wird entfernt ..."
    ExecWait '"$INSTDIR\QuarvisService.exe" /uninstall /silent' $0
    ${If} $0 != 0
      !insertmacro Fail "Der Dienst konnte nicht entfernt werden (QuarvisService.exe /uninstall, Rückgabewert $0). Quarvis bleibt installiert."
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\QuarvisService.exe"
  Delete "$INSTDIR\QuarvisServiceGUI.exe"
  Delete "$INSTDIR\Splash.exe"
  Delete "${SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${INSTALL_KEY}"
  ; The maker's key goes only when no other product of the maker has anything in it.
  EnumRegKey $1 HKLM "SOFTWARE\brevon" 0
  EnumRegValue $2 HKLM "SOFTWARE\brevon" 0
  ${If} $1 == ""
  ${AndIf} $2 == ""
    DeleteRegKey /ifempty HKLM "SOFTWARE\brevon"
  ${EndIf}

  ${If} $RemoveData == 1
    Delete "$INSTDIR\${SETTINGS_FILE}"
    ${If} $LogDir != ""
      Delete "$LogDir\ServiceQuarvis.log"
      RMDir "$LogDir"
    ${EndIf}
    ${If} $Database != ""
      Delete "$Database"
      ${GetParent} "$Database" $1
      RMDir "$1"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\Uninstall.exe"
  ; Only empty folders go: kept settings, log and snapshot keep theirs.
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES\brevon"
SectionEnd
