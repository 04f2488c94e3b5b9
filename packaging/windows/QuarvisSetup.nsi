; QuarvisSetup.exe: installs, upgrades, repairs and removes Quarvis on Windows.
; Built by CMake (target QuarvisSetup), which passes the programs and the version:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DNSIS_TARGET=x86-unicode -DOUT_FILE=...
;            -DSERVICE_EXE=... -DSERVICE_COM=... -DGUI_EXE=... -DSPLASH_EXE=... -DHELPER_EXE=... -DICON_FILE=...
;            -DUNINSTALL_WAIT_EXE=... -DPAYLOAD_INCLUDE=...
;            QuarvisSetup.nsi
;
; The setup asks before it changes anything: a first installation on the folder page, an upgrade
; on a page that names both versions. Every step that can fail runs before the installed system
; is touched, or is undone: the new programs are unpacked beside the old ones (*.neu), the old
; ones are checked for other users, the service is stopped, and only then are the files swapped
; (old ones kept as *.alt until the end). A failure ends the setup with one German message and
; exit code 2 and leaves the previous installation as it was, running service included.
;
; The installation section only calls the steps below, one function each, in their order.

Unicode true
Target ${NSIS_TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include "${PAYLOAD_INCLUDE}"
!include nsDialogs.nsh

!define PRODUCT "Quarvis Service for Antivirus"
!define PUBLISHER "brevon"
!define INSTALL_KEY "SOFTWARE\brevon\Quarvis Service for Antivirus"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarvis"
!define DEFAULT_DIR "$PROGRAMFILES\brevon\Quarvis"
!define SETTINGS_FILE "ServiceQuarvis.ini"
!define SHORTCUT "$SMPROGRAMS\Quarvis Einstellungen.lnk"
!define HELPER "$PLUGINSDIR\QuarvisSetupHelper.exe"
!define SERVICE_PROGRAM "QuarvisService.exe"
!define SETTINGS_PROGRAM "QuarvisServiceGUI.exe"
; Service states as the service control manager reports them.
!define STATE_UNKNOWN 0
!define STATE_STOPPED 1
!define STATE_RUNNING 4

; The installed programs, each with the file it is made from: the one list of them. STEP is a
; macro that takes the program's name and its source.
!macro ForEachProgram STEP
  !insertmacro ${STEP} "${SERVICE_PROGRAM}" "${SERVICE_EXE}"
  ; The service program for the command line (console subsystem), which cmd and PowerShell wait for.
  !insertmacro ${STEP} "QuarvisService.com" "${SERVICE_COM}"
  !insertmacro ${STEP} "${SETTINGS_PROGRAM}" "${GUI_EXE}"
  !insertmacro ${STEP} "Splash.exe" "${SPLASH_EXE}"
!macroend

Name "Quarvis"
Caption "Quarvis ${VERSION} Setup"
UninstallCaption "Quarvis ${VERSION} Deinstallation"
OutFile "${OUT_FILE}"
InstallDir "${DEFAULT_DIR}"
BrandingText "${PUBLISHER} Quarvis ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

Var OldInstallDir   ; InstallDir of the installation found, empty on a fresh install
Var OldVersion      ; its version as Programs and Features shows it, empty when unknown
Var LogDir
Var Database
Var OldState        ; the service's state before the setup touched it
Var Failure         ; the German message of the step that failed
Var FailureTitle    ; what the failure means for the installation, for the page header
Var FailureSubtitle
Var Unregistered    ; 1 once the old service entry has been removed
Var InUse           ; the first program found in use, empty when none is
Var DoneTitle       ; the page header after the last step
Var DoneSubtitle

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
; First, so that it has no back button; the folder page then leads straight to "Installieren".
Page custom UpgradePage
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!define MUI_PAGE_CUSTOMFUNCTION_SHOW HideBackButton
!insertmacro MUI_PAGE_DIRECTORY
; The page header after a failure says what the message box said, not a second story (the
; uninstaller's page takes the same two).
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$FailureTitle"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$FailureSubtitle"
; The steps stay on screen until the administrator goes on: an upgrade ends here.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowStepsPage
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$DoneTitle"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$DoneSubtitle"
!insertmacro MUI_PAGE_INSTFILES
; A first installation's service runs but knows no mail server yet: offer the settings.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!define MUI_FINISHPAGE_TITLE "Quarvis ist installiert"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Der Dienst $\"Quarvis Service$\" läuft. Mails schickt er, sobald Sender, Empfänger, SMTP Server und der Pfad des Quarantäne-Ordners eingetragen sind.$\r$\n$\r$\nDas geht in den Einstellungen, auch später über das Startmenü ($\"Quarvis Einstellungen$\")."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${SETTINGS_PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Einstellungen jetzt öffnen"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"
; Modern UI gives its pages and the finished steps a blank as caption, which the window title
; would end with; the finished steps say ": Fertig" instead, and the pages' show functions set
; the title alone.
SubCaption 4 ": Fertig"
UninstallSubCaption 2 ": Fertig"

VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Quarvis Service"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Quarvis Setup"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "Copyright (C) ${PUBLISHER}"

; One line of the details list for each step an administrator cares about; the commands inside
; a step (renames of *.neu files, registry writes) stay out of it.
!macro Step TEXT
  SetDetailsPrint both
  DetailPrint "${TEXT}"
  SetDetailsPrint none
!macroend

; Ends the setup: the message (a box unless silent, in the details and in the event log), the
; page header that agrees with it, and exit code 2. $FailureTitle and $FailureSubtitle are set by the caller.
!macro Fail TEXT
  SetDetailsPrint both
  DetailPrint "${TEXT}"
  ; A silent setup on a server leaves no box to read: the reason goes to the event log as well.
  ; Its quotation marks are escaped for the helper's command line.
  ${WordReplace} "${TEXT}" '"' '\"' "+" $R9
  nsExec::Exec '"${HELPER}" event "$R9"'
  Pop $R9
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

; The outcome the page header tells after a failure.
!macro NothingChanged
  ${If} $OldInstallDir == ""
    StrCpy $FailureTitle "Quarvis wurde nicht installiert"
    StrCpy $FailureSubtitle "Auf diesem Computer wurde nichts verändert."
  ${Else}
    StrCpy $FailureTitle "Quarvis wurde nicht aktualisiert"
    StrCpy $FailureSubtitle "Die bisherige Installation bleibt unverändert."
  ${EndIf}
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

; $InUse gets the first program in use, skipping the service's own program while the service
; runs: that one is freed by stopping the service, which comes after this check.
!macro FindInUse NAME SOURCE
  ${If} $InUse == ""
    StrCpy $1 1
    ${If} "${NAME}" == "${SERVICE_PROGRAM}"
      !insertmacro IsActiveState $OldState $2
      ${If} $2 == 1
        StrCpy $1 0
      ${EndIf}
    ${EndIf}
    ${If} $1 == 1
      Push "$INSTDIR\${NAME}"
      Call ${CallPrefix}CheckInUse
      ${If} $0 == 1
        StrCpy $InUse "$INSTDIR\${NAME}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

!macro UnpackProgram NAME SOURCE
  File "/oname=${NAME}.neu" "${SOURCE}"
!macroend

!macro RemoveStagedProgram NAME SOURCE
  Delete "$INSTDIR\${NAME}.neu"
!macroend

!macro RemoveReplacedProgram NAME SOURCE
  Delete "$INSTDIR\${NAME}.alt"
!macroend

!macro RemoveProgram NAME SOURCE
  Delete "$INSTDIR\${NAME}"
!macroend

; The old program goes to *.alt, the new one takes its name.
!macro SwapProgram NAME SOURCE
  Delete "$INSTDIR\${NAME}.alt"
  ClearErrors
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.alt"
  ${EndIf}
  ${IfNot} ${Errors}
    Rename "$INSTDIR\${NAME}.neu" "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} ${Errors}
    StrCpy $Failure "Die Datei $INSTDIR\${NAME} konnte nicht ersetzt werden. Die bisherige Installation wurde wiederhergestellt."
    Call RollBackAndFail
  ${EndIf}
!macroend

; Puts the old program back after a failed swap; a new one beside it is removed.
!macro RestoreProgram NAME SOURCE
  Delete "$INSTDIR\${NAME}.neu"
  ${If} ${FileExists} "$INSTDIR\${NAME}.alt"
    Delete "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}.alt" "$INSTDIR\${NAME}"
  ${ElseIf} $OldInstallDir == ""
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

; Checks that no program is in use (an open settings window, a splash screen), before the
; service is stopped, so that a refusal leaves it running as it was. $0: the program, or empty.
!macro FindProgramInUseFunction PREFIX
Function ${PREFIX}FindProgramInUse
  Push $1
  Push $2
  StrCpy $InUse ""
  !define CallPrefix "${PREFIX}"
  !insertmacro ForEachProgram FindInUse
  !undef CallPrefix
  StrCpy $0 $InUse
  Pop $2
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
  ReadRegStr $OldVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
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

!macro ShowTitleFunction PREFIX CAPTION
Function ${PREFIX}ShowTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${CAPTION}"
FunctionEnd
!macroend
!insertmacro ShowTitleFunction "" "Quarvis ${VERSION} Setup"
!insertmacro ShowTitleFunction "un." "Quarvis ${VERSION} Deinstallation"

Function SkipOnUpgrade
  ${If} $OldInstallDir != ""
    Abort
  ${EndIf}
FunctionEnd

; The header names what was done; an upgrade ends on this page.
Function ShowStepsPage
  Call ShowTitle
  ${If} $OldInstallDir == ""
    StrCpy $DoneTitle "Quarvis ist installiert"
    StrCpy $DoneSubtitle "Die Installation wurde erfolgreich abgeschlossen."
  ${Else}
    StrCpy $DoneTitle "Quarvis ist aktualisiert"
    StrCpy $DoneSubtitle "Quarvis ${VERSION} ersetzt die bisherigen Programme; die Einstellungen bleiben."
  ${EndIf}
FunctionEnd

; The page before the folder page is the upgrade page, which a first installation skips.
Function HideBackButton
  Call ShowTitle
  GetDlgItem $0 $HWNDPARENT 3
  ShowWindow $0 ${SW_HIDE}
FunctionEnd

; An upgrade changes nothing before the administrator has seen what is installed and what
; replaces it.
Function UpgradePage
  ${If} $OldInstallDir == ""
    Abort
  ${EndIf}
  ${If} $OldVersion == ""
    StrCpy $1 "Quarvis (Version unbekannt, ohne dieses Setup eingerichtet)"
  ${Else}
    StrCpy $1 "Quarvis $OldVersion"
  ${EndIf}
  Call ShowTitle
  !insertmacro MUI_HEADER_TEXT "Quarvis aktualisieren" "Auf diesem Computer ist Quarvis bereits installiert."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 100% "Installiert: $1$\r$\nin $OldInstallDir$\r$\n$\r$\nNeu: Quarvis ${VERSION}$\r$\n$\r$\nDie Einstellungen, der Schnappschuss des Quarantäne-Ordners und das Protokoll bleiben erhalten. Der Dienst wird für den Austausch der Programme kurz beendet und danach wieder gestartet, wenn er lief. Die Quarvis-Einstellungen und der Startbildschirm müssen geschlossen sein.$\r$\n$\r$\nKlicken Sie auf $\"Aktualisieren$\", um fortzufahren, oder auf $\"Abbrechen$\", um nichts zu ändern."
  Pop $0
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:&Aktualisieren"
  nsDialogs::Show
FunctionEnd

; Starts the service again when it ran before the setup began (after a failure, too).
Function RestartIfItRan
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    !insertmacro Helper "start"
  ${EndIf}
FunctionEnd

; Before the swap: the staged programs go, the service runs as before, and the setup ends.
Function UndoStagingAndFail
  !insertmacro ForEachProgram RemoveStagedProgram
  Call RestartIfItRan
  !insertmacro NothingChanged
  !insertmacro Fail "$Failure"
FunctionEnd

; After the swap: old programs, their registration, the key, then the service's state.
Function RollBackAndFail
  !insertmacro ForEachProgram RestoreProgram
  ${If} $OldInstallDir == ""
    DeleteRegKey HKLM "${INSTALL_KEY}"
  ${Else}
    WriteRegStr HKLM "${INSTALL_KEY}" "InstallDir" "$OldInstallDir"
    ${If} $Unregistered == 1
      ExecWait '"$INSTDIR\${SERVICE_PROGRAM}" /install /silent' $0
    ${EndIf}
    Call RestartIfItRan
  ${EndIf}
  !insertmacro NothingChanged
  !insertmacro Fail "$Failure"
FunctionEnd

; An installation elsewhere stays where it is: moving it would orphan its settings.
Function CheckTargetFolder
  ${If} $OldInstallDir != ""
  ${AndIf} $OldInstallDir != $INSTDIR
    !insertmacro NothingChanged
    !insertmacro Fail "Quarvis ist bereits in $OldInstallDir installiert. Bitte installieren Sie in denselben Ordner oder deinstallieren Sie Quarvis zuerst."
  ${EndIf}
FunctionEnd

; Nothing of the installation changes yet: the new programs land beside the old ones.
Function UnpackPrograms
  !insertmacro Step "Die neuen Programme werden nach $INSTDIR kopiert ..."
  SetOutPath "$INSTDIR"
  SetOverwrite on
  ClearErrors
  !insertmacro ForEachProgram UnpackProgram
  ${If} ${Errors}
    StrCpy $Failure "Die Programmdateien konnten nicht nach $INSTDIR geschrieben werden."
    Call UndoStagingAndFail
  ${EndIf}
FunctionEnd

; Before the service is stopped: a program in use ends the setup with the service untouched.
Function CheckProgramsInUse
  !insertmacro Helper "state"
  StrCpy $OldState $0
  ${If} $OldInstallDir != ""
    !insertmacro Step "Es wird geprüft, ob Quarvis-Programme geöffnet sind ..."
  ${EndIf}
  Call FindProgramInUse
  ${If} $0 != ""
    StrCpy $Failure "Die Datei $0 wird gerade verwendet. Bitte schließen Sie die Quarvis-Programme und starten Sie das Setup erneut. Die bisherige Installation bleibt unverändert."
    Call UndoStagingAndFail
  ${EndIf}
FunctionEnd

; The service's program must be free before it can be replaced.
Function StopService
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    !insertmacro Step "Der Dienst $\"Quarvis Service$\" wird beendet ..."
    !insertmacro Helper "stop"
    ${If} $0 != 0
      StrCpy $Failure "Der Dienst $\"Quarvis Service$\" konnte nicht beendet werden. Die bisherige Installation bleibt unverändert."
      Call UndoStagingAndFail
    ${EndIf}
    Push "$INSTDIR\${SERVICE_PROGRAM}"
    Call CheckInUse
    ${If} $0 == 1
      StrCpy $Failure "Die Datei $INSTDIR\${SERVICE_PROGRAM} wird nach dem Beenden des Dienstes noch verwendet. Die bisherige Installation bleibt unverändert."
      Call UndoStagingAndFail
    ${EndIf}
  ${EndIf}
FunctionEnd

; The old programs stay as *.alt until the new ones are registered.
Function SwapPrograms
  !insertmacro Step "Die Programme werden ersetzt ..."
  !insertmacro ForEachProgram SwapProgram
FunctionEnd

; Log and snapshot folders that an installation already names are kept, so an upgrade goes on
; with the same log and snapshot.
Function WriteInstallationKey
  !insertmacro Step "Der Installationsort wird in der Registrierung eingetragen ..."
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
FunctionEnd

; The service entry, description and event source, exactly as the program makes them. A
; registered service is removed first (it is stopped, so that happens at once) and made anew:
; that also repairs an entry that points elsewhere.
Function RegisterService
  !insertmacro Step "Der Dienst $\"Quarvis Service$\" wird eingerichtet ..."
  ${If} $OldState != ${STATE_UNKNOWN}
    ExecWait '"$INSTDIR\${SERVICE_PROGRAM}" /uninstall /silent' $0
    ${If} $0 != 0
      StrCpy $Failure "Der bisherige Dienst konnte nicht entfernt werden (${SERVICE_PROGRAM} /uninstall, Rückgabewert $0). Die bisherige Installation wurde wiederhergestellt."
      Call RollBackAndFail
    ${EndIf}
    StrCpy $Unregistered 1
  ${EndIf}
  ExecWait '"$INSTDIR\${SERVICE_PROGRAM}" /install /silent' $0
  ${If} $0 != 0
    StrCpy $Failure "Der Dienst konnte nicht eingerichtet werden (${SERVICE_PROGRAM} /install, Rückgabewert $0). Die bisherige Installation wurde wiederhergestellt."
    Call RollBackAndFail
  ${EndIf}
FunctionEnd

; The settings file (it may hold the mail password) for SYSTEM and Administrators only. A first
; installation gets one with a useful mail text, a weekly heartbeat mail and a minute between
; two change mails; an existing one is kept as it is.
Function ProtectSettings
  ${If} ${FileExists} "$INSTDIR\${SETTINGS_FILE}"
    !insertmacro Step "Die vorhandenen Einstellungen werden übernommen und geschützt ..."
  ${Else}
    !insertmacro Step "Die Einstellungsdatei wird angelegt ..."
  ${EndIf}
  !insertmacro Helper "protect-settings"
  ${If} $0 != 0
    !insertmacro Step "Die Rechte der Einstellungsdatei konnten nicht gesetzt werden (Rückgabewert $0)."
  ${EndIf}
FunctionEnd

; From here on nothing can fail that would need the old programs.
Function RegisterProduct
  !insertmacro Step "Startmenü-Eintrag und Deinstallation werden eingerichtet ..."
  !insertmacro ForEachProgram RemoveReplacedProgram
  ; Uninstall.exe waits for the uninstaller proper (Uninstall.dat), which returns at once
  ; otherwise (UninstallWait.nsi).
  SetOutPath "$INSTDIR"
  File "/oname=Uninstall.exe" "${UNINSTALL_WAIT_EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.dat"

  ; The settings file is readable by administrators only, so the window runs elevated.
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${SETTINGS_PROGRAM}" "" "$INSTDIR\${SETTINGS_PROGRAM}" 0
  Push "${SHORTCUT}"
  Call MarkShortcutRunAsAdministrator

  ; Programs and Features shows what lies in the folder: programs, uninstaller, settings.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $1 $2 $3
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${SETTINGS_PROGRAM},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
FunctionEnd

; A fresh installation starts its service; an upgrade leaves it as it found it.
Function StartService
  ${If} $OldState == ${STATE_UNKNOWN}
    StrCpy $OldState ${STATE_RUNNING}
  ${EndIf}
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    !insertmacro Step "Der Dienst $\"Quarvis Service$\" wird gestartet ..."
    !insertmacro Helper "start"
    ${If} $0 != 0
      StrCpy $FailureTitle "Quarvis wurde installiert"
      StrCpy $FailureSubtitle "Der Dienst $\"Quarvis Service$\" läuft aber nicht."
      !insertmacro Fail "Quarvis wurde installiert, aber der Dienst $\"Quarvis Service$\" konnte nicht gestartet werden. Bitte prüfen Sie die Ereignisanzeige."
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Quarvis" SectionMain
  SectionIn RO
  ; The programs are unpacked in functions, whose files NSIS does not count for the folder page.
  AddSize ${PAYLOAD_KB}
  SetDetailsPrint none
  InitPluginsDir
  File "/oname=${HELPER}" "${HELPER_EXE}"
  StrCpy $Unregistered 0
  Call CheckTargetFolder
  Call UnpackPrograms
  Call CheckProgramsInUse
  Call StopService
  Call SwapPrograms
  Call WriteInstallationKey
  Call RegisterService
  Call ProtectSettings
  Call RegisterProduct
  Call StartService
  ; The closing "Fertig" of the details list is the installer's own line.
  SetDetailsPrint both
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
  StrCpy $FailureTitle "Quarvis wurde nicht entfernt"
  StrCpy $FailureSubtitle "Quarvis bleibt installiert."
FunctionEnd

; Asked first, so that the answer cannot come after a half-done removal.
Function un.AskAboutData
  StrCpy $RemoveData 0
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Sollen auch die Einstellungen, der Schnappschuss des Quarantäne-Ordners und das Protokoll entfernt werden?$\n$\nBei $\"Nein$\" bleiben sie erhalten und werden bei einer neuen Installation weiterverwendet." /SD IDNO IDNO keep_data
    StrCpy $RemoveData 1
  keep_data:
FunctionEnd

; As in the setup: open programs first, so that a refusal leaves the service running.
Function un.CheckProgramsInUse
  !insertmacro Helper "state"
  StrCpy $OldState $0
  Call un.FindProgramInUse
  ${If} $0 != ""
    !insertmacro Fail "Die Datei $0 wird gerade verwendet. Bitte schließen Sie die Quarvis-Programme und starten Sie die Deinstallation erneut. Quarvis bleibt installiert."
  ${EndIf}
FunctionEnd

Function un.StopAndRemoveService
  !insertmacro IsActiveState $OldState $1
  ${If} $1 == 1
    !insertmacro Step "Der Dienst $\"Quarvis Service$\" wird beendet ..."
    !insertmacro Helper "stop"
    ${If} $0 != 0
      ${If} $OldState == ${STATE_RUNNING}
        !insertmacro Helper "start"
      ${EndIf}
      !insertmacro Fail "Der Dienst $\"Quarvis Service$\" konnte nicht beendet werden. Quarvis bleibt installiert."
    ${EndIf}
  ${EndIf}
  ${If} $OldState != ${STATE_UNKNOWN}
    !insertmacro Step "Der Dienst $\"Quarvis Service$\" wird entfernt ..."
    ExecWait '"$INSTDIR\${SERVICE_PROGRAM}" /uninstall /silent' $0
    ${If} $0 != 0
      !insertmacro Fail "Der Dienst konnte nicht entfernt werden (${SERVICE_PROGRAM} /uninstall, Rückgabewert $0). Quarvis bleibt installiert."
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.RemovePrograms
  !insertmacro Step "Programme, Startmenü-Eintrag und Registrierung werden entfernt ..."
  !insertmacro ForEachProgram RemoveProgram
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
FunctionEnd

Function un.RemoveData
  ${If} $RemoveData == 1
    !insertmacro Step "Einstellungen, Schnappschuss und Protokoll werden entfernt ..."
    Delete "$INSTDIR\${SETTINGS_FILE}"
    ${If} $LogDir != ""
      Delete "$LogDir\ServiceQuarvis.log"
      RMDir "$LogDir"
    ${EndIf}
    ${If} $Database != ""
      Delete "$Database"
      ; The service's lock beside the snapshot (one service per installation).
      Delete "$Database.lock"
      ${GetParent} "$Database" $1
      RMDir "$1"
    ${EndIf}
  ${Else}
    !insertmacro Step "Einstellungen, Schnappschuss und Protokoll bleiben erhalten."
  ${EndIf}
  Delete "$INSTDIR\Uninstall.dat"
  ; Only empty folders go: kept settings, log and snapshot keep theirs. Uninstall.exe, which
  ; waits for this uninstaller, removes itself and then these folders once they are empty.
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES\brevon"
FunctionEnd

Section "Uninstall"
  SetDetailsPrint none
  InitPluginsDir
  File "/oname=${HELPER}" "${HELPER_EXE}"
  Call un.AskAboutData
  Call un.CheckProgramsInUse
  Call un.StopAndRemoveService
  Call un.RemovePrograms
  Call un.RemoveData
  SetDetailsPrint both
SectionEnd
