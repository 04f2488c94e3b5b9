; Uninstall.exe: the uninstaller as administrators call it, "Uninstall.exe /S" from a deployment
; script or Programs and Features. An NSIS uninstaller copies itself away and returns at once
; unless it is run with "_?=", so a script that goes on after it (a reinstall, say) would meet a
; half-removed product. This step runs the real uninstaller (Uninstall.dat, written by the setup
; beside it) from a temporary copy with "_?=", waits for it and ends with its exit code.
; Built by CMake before the setup, which carries it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DNSIS_TARGET=x86-unicode -DOUT_FILE=...
;            -DICON_FILE=... UninstallWait.nsi

Unicode true
Target ${NSIS_TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin
SilentInstall silent

!include LogicLib.nsh
!include FileFunc.nsh

Name "Quarvis"
Caption "Quarvis ${VERSION} Deinstallation"
OutFile "${OUT_FILE}"
Icon "${ICON_FILE}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "Quarvis Service"
VIAddVersionKey /LANG=1031 "FileDescription" "Quarvis Deinstallation"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Copyright (C) brevon"

Section
  InitPluginsDir
  ; The copy runs outside the installation folder, so that the uninstaller can remove it.
  ClearErrors
  CopyFiles /SILENT "$EXEDIR\Uninstall.dat" "$PLUGINSDIR\Uninstall.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Die Deinstallation $EXEDIR\Uninstall.dat fehlt. Quarvis bleibt installiert." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${GetParameters} $0
  ; "_?=" comes last and names the installation folder.
  ClearErrors
  ExecWait '"$PLUGINSDIR\Uninstall.exe" $0 _?=$EXEDIR' $1
  ${If} ${Errors}
    StrCpy $1 2
  ${EndIf}
  SetErrorLevel $1
  ; Once the uninstaller has removed the rest, this program leaves the folder too: a running
  ; program cannot be deleted but it can be moved, and the moved file goes at the next start.
  ${IfNot} ${FileExists} "$EXEDIR\Uninstall.dat"
    GetTempFileName $2
    Delete $2
    ClearErrors
    Rename "$EXEPATH" $2
    ${If} ${Errors}
      StrCpy $2 "$EXEPATH"
    ${EndIf}
    Delete /REBOOTOK $2
    RMDir "$EXEDIR"
    RMDir "$PROGRAMFILES\brevon"
  ${EndIf}
SectionEnd
