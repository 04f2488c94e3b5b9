#!/usr/bin/env bash
# The setup program end to end in a fresh Wine prefix, as an administrator would use it for
# software distribution: silent install, a mail from the installed service, an upgrade, an
# upgrade refused while a program is in use, silent uninstall, and the upgrade of an installation
# made by hand as before the setup existed. Run by ctest inside scripts/wine/session.sh:
#   setup_tests.sh SETUP_EXE VERSION SERVICE_EXE GUI_EXE SVCCTL_EXE DACL_EXE SMTP_SERVER
set -uo pipefail

setup=$1
version=$2
service_exe=$3
gui_exe=$4
# shellcheck disable=SC2034  # used by lib.sh
svcctl=$5
dacl=$6
smtp_server=$7
: "${WINEPREFIX:?run inside scripts/wine/session.sh}"
# The start-menu entry must stay inside the prefix, not reach the desktop menus of this machine.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

# Everything the setup writes is in the 32-bit view of the registry, as the programs read it.
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/../../lib.sh" 32 120

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-setup-test.XXXXXX")
background_pids=()
cleanup() {
    leave_no_service
    for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# The service's warning about a settings file with a password that other users may read. The log
# is in the ANSI code page, so the umlaut is matched as any byte.
count_warnings() {  # log
    tr -d '\r' <"$1" |
        LC_ALL=C grep -Ec 'Die Einstellungsdatei .* ist f.r andere Benutzer lesbar - \[Fail\]$'
}
run_setup() {  # args...; prints the exit code
    wine_run "$(windows_path "$setup")" "$@" >>"$work/setup.out" 2>&1
    echo $?
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarvis'
service_key='HKLM\System\CurrentControlSet\Services\ServiceQuarvis'
eventlog_key='HKLM\System\CurrentControlSet\Services\Eventlog\Application\ServiceQuarvis'
quarvis=ServiceQuarvis
programs=(QuarvisService.exe QuarvisService.com QuarvisServiceGUI.exe Splash.exe)

drive_c="$WINEPREFIX/drive_c"
install_dir_windows='C:\Program Files\brevon\Quarvis'
install_dir="$drive_c/Program Files/brevon/Quarvis"
settings="$install_dir/ServiceQuarvis.ini"
snapshot="$install_dir/Daten/snapshot.txt"
log="$install_dir/Log/ServiceQuarvis.log"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quarvis Einstellungen.lnk"
# A folder of its own: other suites of the session leave files in theirs.
quarantine="$drive_c/Quarantaene-Setup"
hand_dir="$drive_c/Quarvis"
hand_windows='C:\Quarvis'

# After a failed check the service may still be registered; later suites of the session use the
# same service name and folders.
leave_no_service() {
    local image
    image=$(reg_value "$service_key" ImagePath | tr -d '"')
    if [ -n "$image" ]; then
        svcctl action $quarvis STOP >/dev/null
        wine_run "$image" /uninstall /silent >/dev/null 2>&1
    fi
    remove_install_key
    reg_exe delete "$uninstall_key" /f >/dev/null 2>&1
    rm -rf "$drive_c/Program Files/brevon" "$hand_dir" "$quarantine"
}
# Uninstall.exe, still running when the rest is gone, moves itself out of the folder and is deleted
# at the next start of Windows. Wine refuses to move a running program; the file is then marked
# for deletion where it is.
uninstaller_leaves() {
    [ ! -e "$install_dir/Uninstall.exe" ] ||
        reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations |
        grep -qF 'Quarvis\Uninstall.exe'
}
no_leftovers() { ! ls "$install_dir" | grep -Eq '\.(neu|alt)$'; }
# The settings file's DACL lets none of the groups every user is in read it: Users,
# Authenticated Users, Interactive, Everyone. (Windows shows "D:P(A;;FA;;;SY)(A;;FA;;;BA)"; Wine
# builds the DACL from the Unix mode bits, where Everyone stands for the world bits.)
settings_shut_to_users() {  # [installation folder]
    local text
    text=$(wine_run "$dacl" "${1:-$install_dir_windows}\\ServiceQuarvis.ini" | tr -d '\r')
    [[ "$text" == D:* ]] && ! [[ "$text" =~ \(A\;[^\;]*\;[^\;]*\;[^\;]*\;[^\;]*\;(BU|AU|IU|WD)\) ]]
}

# --- The interactive setup's window --------------------------------------------------------

# Its title has no blank at the end (Modern UI's pages would add one).
wine_run "$(windows_path "$setup")" >"$work/interactive.out" 2>&1 &
interactive_pid=$!
background_pids+=("$interactive_pid")
setup_window_shows() { [ -n "$(x_windows_titled "Quarvis $version Setup")" ]; }
expect_true "setup window titled without a trailing blank" wait_until 60 setup_window_shows
kill "$interactive_pid" 2>/dev/null
wine_run taskkill /f /im "$(basename "$setup")" >/dev/null 2>&1
wait "$interactive_pid" 2>/dev/null

# --- Silent install into the fresh prefix ----------------------------------------------------

expect_eq "silent install exit code" 0 "$(run_setup /S)"
for program in "${programs[@]}" Uninstall.exe; do
    expect_true "$program installed" test -f "$install_dir/$program"
done
expect_true "no staged or replaced programs left" no_leftovers
expect_eq "InstallDir" "$install_dir_windows" "$(reg_value "$install_key" InstallDir)"
expect_eq "LogDir" "$install_dir_windows\\Log" "$(reg_value "$install_key" LogDir)"
expect_eq "Database" "$install_dir_windows\\Daten\\snapshot.txt" "$(reg_value "$install_key" Database)"
expect_eq "SplashDesc" "Quarvis Service for Antivirus $version" "$(reg_value "$install_key" SplashDesc)"
expect_true "log folder created" test -d "$install_dir/Log"
expect_true "snapshot folder created" test -d "$install_dir/Daten"

expect_eq "DisplayName" "Quarvis Service for Antivirus" "$(reg_value "$uninstall_key" DisplayName)"
expect_eq "Publisher" "brevon" "$(reg_value "$uninstall_key" Publisher)"
expect_eq "DisplayVersion" "$version" "$(reg_value "$uninstall_key" DisplayVersion)"
expect_eq "DisplayIcon" "$install_dir_windows\\QuarvisServiceGUI.exe,0" \
    "$(reg_value "$uninstall_key" DisplayIcon)"
expect_eq "UninstallString" "\"$install_dir_windows\\Uninstall.exe\"" \
    "$(reg_value "$uninstall_key" UninstallString)"
quiet_uninstall=$(reg_value "$uninstall_key" QuietUninstallString)
expect_eq "QuietUninstallString" "\"$install_dir_windows\\Uninstall.exe\" /S" "$quiet_uninstall"
# Programs and Features shows what the folder holds (the programs, the uninstaller, the settings).
folder_kb=$(find "$install_dir" -maxdepth 1 -type f -printf '%s\n' | awk '{bytes += $1} END {print int(bytes / 1024)}')
expect_eq "EstimatedSize is the folder's size in KB" "$folder_kb" \
    "$(($(reg_value "$uninstall_key" EstimatedSize)))"
expect_eq "NoModify" 0x1 "$(reg_value "$uninstall_key" NoModify)"
expect_eq "NoRepair" 0x1 "$(reg_value "$uninstall_key" NoRepair)"

# The service entry is the program's own: registered through its install switch.
expect_eq "ImagePath" "\"$install_dir_windows\\QuarvisService.exe\"" "$(reg_value "$service_key" ImagePath)"
expect_eq "Start (automatic)" 0x2 "$(reg_value "$service_key" Start)"
expect_true "Description" test -n "$(reg_value "$service_key" Description)"
expect_eq "event source" "$install_dir_windows\\QuarvisService.exe" \
    "$(reg_value "$eventlog_key" EventMessageFile)"
expect_true "service runs after the install" svcctl wait $quarvis 4 30

# The start-menu entry runs the settings window as administrator (flag 0x2000 of the link).
expect_true "start-menu entry" test -f "$shortcut"
expect_eq "start-menu entry runs elevated" 32 \
    "$(($(od -An -tu1 -j21 -N1 "$shortcut" 2>/dev/null || echo 0) & 32))"

# The settings file exists from the start, for SYSTEM and Administrators only.
expect_true "settings file created" test -f "$settings"
expect_true "settings file shut to Users" settings_shut_to_users
# A first installation's mail names the computer, the folder and the files; an existing file is
# kept as it is (see the upgrades below). The new file is UTF-16 with its mark, which the Windows
# profile functions read and write as such and Notepad keeps.
settings_value() {  # key
    iconv -f UTF-16 -t UTF-8 <"$settings" | tr -d '\r' | sed -n "s/^$1=//p"
}
expect_eq "settings file in UTF-16 with its mark" "fffe" "$(od -An -tx1 -N2 "$settings" | tr -d ' ')"
expect_eq "default subject" "Quarvis: Änderung in der Quarantäne" "$(settings_value Subject)"
expect_eq "default message" "Auf %h hat sich der Quarantäne-Ordner %s geändert:%n%n%c" \
    "$(settings_value Message)"
expect_eq "default heartbeat" "7d" "$(settings_value Heartbeat)"
expect_eq "default mail gap" "1min" "$(settings_value MailGap)"
# A service opens no console window: the program is made for the GUI subsystem (2).
pe_subsystem() {  # program
    local header
    header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tu2 -j$((header + 92)) -N2 "$1" | tr -d ' '
}
expect_eq "service program of the GUI subsystem" 2 "$(pe_subsystem "$install_dir/QuarvisService.exe")"
# Its twin for the command line is a console program (3), which cmd and PowerShell wait for.
expect_eq "command-line program of the console subsystem" 3 \
    "$(pe_subsystem "$install_dir/QuarvisService.com")"
installed_help=$(wine_run "$install_dir_windows\\QuarvisService.com" '/?' 2>&1 | tr -d '\r')
expect_match "command-line program takes the service's switches" '/test-mail' "$installed_help"

# --- The installed service mails a change --------------------------------------------------

rm -rf "$quarantine"
mkdir -p "$quarantine"
/usr/bin/python3 "$smtp_server" --port-file "$work/smtp.port" --maildir "$work/mail" \
    >"$work/smtp.out" 2>&1 &
background_pids+=("$!")
expect_true "SMTP server started" wait_for_line "$work/smtp.port" '^[0-9]+$' 20
# Written in place, so the file keeps the rights the setup gave it.
printf '%s\r\n' '[General]' 'QCheck=1' 'QPath=C:\Quarantaene-Setup' 'PassEncrypt=0' \
    '[Debug]' 'Debug=Y' \
    '[SMTP]' 'SMTPServer=127.0.0.1' "SMTPPort=$(cat "$work/smtp.port")" 'TLSIndex=0' \
    'From=quarvis@example.test' 'To=admin@example.test' 'Subject=Quarantaene geaendert' \
    'Message=Neue Datei in %s' 'Password=geheim' >"$settings"
# The interval is read when the loop starts.
expect_eq "restart with the settings" 1 "$(svcctl action $quarvis RESTART)"
expect_true "first check" wait_for_line "$log" 'Service \| Execute' 30
expect_eq "no warning about the protected settings file" 0 "$(count_warnings "$log")"
echo virus >"$quarantine/eicar.com"
expect_true "mail about the dropped file" \
    wait_for_line "$work/mail/0001.body.txt" 'Neue Datei in C:\\Quarantaene-Setup' 30
expect_true "snapshot names the file" wait_for_line "$snapshot" 'eicar\.com' 10

# --- An update into another folder is refused, with its reason in the event log -------------

: >"$work/setup.out"
expect_eq "silent update into another folder is refused" 2 \
    "$(WINEDEBUG=-all,err+eventlog run_setup /S '/D=C:\Anderswo\Quarvis')"
expect_true "the refusal's reason in the event log" \
    grep -q 'err:eventlog:ReportEventW L"Quarvis ist bereits in .* installiert' "$work/setup.out"
expect_false "nothing put into the other folder" test -e "$drive_c/Anderswo"
expect_true "service still runs after the refusal" svcctl wait $quarvis 4 30

# --- Upgrade over the running installation -------------------------------------------------

cp "$settings" "$work/settings.before"
cp "$snapshot" "$work/snapshot.before"
log_lines=$(wc -l <"$log")
# What an older version left: another program file and version, and a settings file that
# everyone may read (Wine shows the world bits as an entry for Everyone).
printf 'older program' >"$install_dir/QuarvisServiceGUI.exe"
chmod 0644 "$settings"
expect_false "settings file open to Users before the upgrade" settings_shut_to_users
reg_exe add "${uninstall_key}" /v DisplayVersion /d 0.9.0 /f >/dev/null 2>&1

expect_eq "upgrade exit code" 0 "$(run_setup /S)"
expect_true "program replaced" cmp -s "$gui_exe" "$install_dir/QuarvisServiceGUI.exe"
expect_true "no staged or replaced programs left after the upgrade" no_leftovers
expect_eq "DisplayVersion after the upgrade" "$version" "$(reg_value "$uninstall_key" DisplayVersion)"
expect_true "settings kept" cmp -s "$work/settings.before" "$settings"
expect_true "snapshot kept" cmp -s "$work/snapshot.before" "$snapshot"
expect_true "log kept" test "$(wc -l <"$log")" -ge "$log_lines"
expect_true "settings file shut to Users after the upgrade" settings_shut_to_users
expect_true "service runs after the upgrade" svcctl wait $quarvis 4 30
echo more >"$quarantine/second.com"
expect_true "mail after the upgrade, with the kept settings" \
    wait_for_line "$work/mail/0002.body.txt" 'Neue Datei in C:\\Quarantaene-Setup' 30

# --- A program in use: the upgrade is refused and the installation stays as it was ----------

cp "$install_dir/Splash.exe" "$work/splash.before"
wine_run "$install_dir_windows\\Splash.exe" -t=40 >"$work/splash.out" 2>&1 &
splash_pid=$!
background_pids+=("$splash_pid")
splash_shows() { [ -n "$(x_windows_titled 'brevon SplashScreen')" ]; }
expect_true "the splash runs" wait_until 60 splash_shows
# The service reads QCheck once per start: its count in the debug log counts the starts.
service_starts() { tr -d '\r' <"$log" | grep -c ' - General - QCheck - '; }
starts_before=$(service_starts)
: >"$work/setup.out"
expect_eq "upgrade with a program in use fails" 2 "$(WINEDEBUG=-all,err+eventlog run_setup /S)"
expect_true "program in use untouched" cmp -s "$work/splash.before" "$install_dir/Splash.exe"
expect_true "the service ran before the refused upgrade" test "$starts_before" -ge 1
expect_eq "open programs found before the service is stopped" "$starts_before" "$(service_starts)"
expect_true "no staged programs left after the refusal" no_leftovers
expect_true "the refusal's reason in the event log" \
    grep -q 'err:eventlog:ReportEventW L"Die Datei .*Splash\.exe wird gerade verwendet' "$work/setup.out"
expect_true "service runs again after the refusal" svcctl wait $quarvis 4 30
expect_eq "service entry kept" "\"$install_dir_windows\\QuarvisService.exe\"" \
    "$(reg_value "$service_key" ImagePath)"
kill "$splash_pid" 2>/dev/null
wine_run taskkill /f /im Splash.exe >/dev/null 2>&1
wait "$splash_pid" 2>/dev/null

# --- Silent uninstall keeps settings, snapshot and log -----------------------------------------

# The command of QuietUninstallString. When it returns, the uninstallation is over (a script
# goes on with a reinstall at once): no waiting for what it left running.
wine_run "$install_dir_windows\\Uninstall.exe" /S >"$work/uninstall.out" 2>&1
expect_eq "silent uninstall exit code" 0 "$?"
expect_eq "service removed when the uninstaller returns" 0 "$(svcctl state $quarvis)"
expect_true "uninstaller gone, or going at the next start, when it returns" uninstaller_leaves
expect_false "uninstaller proper gone" test -e "$install_dir/Uninstall.dat"
expect_false "event source removed" reg_key_exists "$eventlog_key"
for program in "${programs[@]}"; do
    expect_false "$program removed" test -e "$install_dir/$program"
done
expect_false "start-menu entry removed" test -e "$shortcut"
expect_false "installation key removed" reg_key_exists "$install_key"
expect_false "uninstall key removed" reg_key_exists "$uninstall_key"
expect_true "settings kept after the uninstall" cmp -s "$work/settings.before" "$settings"
expect_true "snapshot kept after the uninstall" test -s "$snapshot"
expect_true "log kept after the uninstall" test -s "$log"

# --- Upgrade of an installation made by hand, as before the setup existed --------------------

# The programs and the key as an administrator set them up: a folder of their own, a key whose
# folder ends with a backslash, log and snapshot elsewhere than the setup would put them.
rm -f "$quarantine"/*
mkdir -p "$hand_dir/Stand"
cp "$service_exe" "$hand_dir/"
write_install_key 'C:\Quarvis\' 'C:\Quarvis\Protokoll' 'C:\Quarvis\Stand\liste.txt'
cp "$work/settings.before" "$hand_dir/ServiceQuarvis.ini"
chmod 0644 "$hand_dir/ServiceQuarvis.ini"
wine_run "$hand_windows\\QuarvisService.exe" /install /silent >"$work/hand.out" 2>&1
expect_eq "hand-made service started" 1 "$(svcctl action $quarvis START)"
expect_true "hand-made service checks" wait_for_line "$hand_dir/Protokoll/ServiceQuarvis.log" \
    'Service \| Execute' 30
expect_eq "warning about a password everyone may read" 1 \
    "$(count_warnings "$hand_dir/Protokoll/ServiceQuarvis.log")"

expect_eq "upgrade of the hand-made installation" 0 "$(run_setup /S)"
for program in "${programs[@]}" Uninstall.exe; do
    expect_true "$program in the hand-made folder" test -f "$hand_dir/$program"
done
expect_eq "InstallDir of the hand-made installation" "$hand_windows" \
    "$(reg_value "$install_key" InstallDir)"
expect_eq "LogDir kept" 'C:\Quarvis\Protokoll' "$(reg_value "$install_key" LogDir)"
expect_eq "Database kept" 'C:\Quarvis\Stand\liste.txt' "$(reg_value "$install_key" Database)"
expect_eq "service entry of the upgraded program" "\"$hand_windows\\QuarvisService.exe\"" \
    "$(reg_value "$service_key" ImagePath)"
expect_true "hand-made settings kept" cmp -s "$work/settings.before" "$hand_dir/ServiceQuarvis.ini"
expect_true "hand-made settings shut to Users" settings_shut_to_users "$hand_windows"
expect_true "upgraded service runs" svcctl wait $quarvis 4 30
echo third >"$quarantine/third.com"
expect_true "mail from the upgraded hand-made installation" \
    wait_for_line "$work/mail/0003.body.txt" 'Neue Datei in C:\\Quarantaene-Setup' 30
expect_true "snapshot where the key says" wait_for_line "$hand_dir/Stand/liste.txt" 'third\.com' 10
expect_eq "no warning once the setup protected the file" 1 \
    "$(count_warnings "$hand_dir/Protokoll/ServiceQuarvis.log")"

wine_run "$hand_windows\\Uninstall.exe" /S >"$work/uninstall.out" 2>&1
expect_false "hand-made installation removed when the uninstaller returns" \
    test -e "$hand_dir/QuarvisService.exe"
expect_eq "service removed again" 0 "$(svcctl state $quarvis)"

finish_suite
