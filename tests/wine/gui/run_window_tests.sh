#!/usr/bin/env bash
# Runs the settings window's tests in the Wine prefix of scripts/wine/session.sh:
#   run_window_tests.sh GUI_EXE TEST_EXE SMTP_SERVER SCREENSHOT_PNG [--QuarvisService=EXE] [--Splash=EXE]
# Installs the program into a folder with a blank, writes the installation key with reg.exe,
# starts the SMTP test server on 127.0.0.1, runs the test program and takes a screenshot of the
# filled window while the test program holds it open.
set -uo pipefail

gui=$1
tests=$2
smtp_server=$3
screenshot=$4
shift 4
service=""
splash=""
for option in "$@"; do
    case $option in
        --QuarvisService=*) service=${option#*=} ;;
        --Splash=*) splash=${option#*=} ;;
    esac
done
: "${WINEPREFIX:?run inside scripts/wine/session.sh}"

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-gui-test.XXXXXX")
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wine_run() { timeout "${WINE_CALL_TIMEOUT:-60}" wine "$@"; }

program_folder="$WINEPREFIX/drive_c/Program Files/Quarvis Service"
mkdir -p "$program_folder" "$WINEPREFIX/drive_c/ProgramData/Quarvis/log"
cp "$gui" "$program_folder/QuarvisServiceGUI.exe"
[ -n "$splash" ] && cp "$splash" "$program_folder/Splash.exe"
[ -n "$service" ] && cp "$service" "$program_folder/QuarvisService.exe"

install_key='HKLM\SOFTWARE\brevon\Quarvis Service for Antivirus'
# The programs read the 32-bit view of the registry; 64-bit reg.exe must be told so.
reg_view=()
[ "${QUARVIS_WINE_ARCH:-win32}" = win64 ] && reg_view=(/reg:32)
wine_run reg add "$install_key" /v InstallDir /d 'C:\ProgramData\Quarvis' /f "${reg_view[@]}" >/dev/null
wine_run reg add "$install_key" /v LogDir /d 'C:\ProgramData\Quarvis\log' /f "${reg_view[@]}" >/dev/null
wine_run reg add "$install_key" /v Database /d 'C:\ProgramData\Quarvis\snapshot.txt' /f "${reg_view[@]}" >/dev/null

/usr/bin/python3 "$smtp_server" --port-file "$work/port" --maildir "$work/mail" \
    --commands "$work/commands.log" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
if [ ! -s "$work/port" ]; then
    echo "SMTP test server did not start" >&2
    cat "$work/server.out" >&2
    exit 1
fi

export QUARVIS_GUI_EXE='C:\Program Files\Quarvis Service\QuarvisServiceGUI.exe'
export QUARVIS_INI='C:\ProgramData\Quarvis\ServiceQuarvis.ini'
export QUARVIS_SMTP_PORT
QUARVIS_SMTP_PORT=$(cat "$work/port")
export QUARVIS_MAIL_DIR
QUARVIS_MAIL_DIR=$(windows_path "$work/mail")
if [ -n "$service" ]; then
    export QUARVIS_SERVICE_EXE='C:\Program Files\Quarvis Service\QuarvisService.exe'
fi
export QUARVIS_SHOT_READY QUARVIS_SHOT_DONE
QUARVIS_SHOT_READY=$(windows_path "$work/shot-ready")
QUARVIS_SHOT_DONE=$(windows_path "$work/shot-done")

timeout 500 wine "$tests" >"$work/tests.out" 2>&1 &
tests_pid=$!
# The screenshot test holds the filled window open until it may go.
for _ in $(seq 4000); do
    [ -e "$work/shot-ready" ] && break
    kill -0 "$tests_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -e "$work/shot-ready" ]; then
    mkdir -p "$(dirname "$screenshot")"
    sleep 1
    import -window root "$screenshot" && echo "screenshot: $screenshot"
    touch "$work/shot-done"
fi
wait "$tests_pid"
status=$?
tr -d '\r' <"$work/tests.out"
exit $status
