#!/usr/bin/env bash
# Runs the settings window's tests in the Wine prefix of scripts/wine/session.sh:
#   run_window_tests.sh GUI_EXE TEST_EXE SMTP_SERVER SCREENSHOT_PNG [--QuarvisService=EXE] [--Splash=EXE]
# Installs the program into a folder with a blank, writes the installation key with reg.exe,
# starts the SMTP test server on 127.0.0.1, runs the test program and takes a screenshot of the
# filled window (its own X window, title bar included) while the test program holds it open.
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
# The programs read the 32-bit view of the registry.
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/../lib.sh" 32 60

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-gui-test.XXXXXX")
server_pid=""
program_folder="$WINEPREFIX/drive_c/Program Files/Quarvis Service"
# The suites of a session share one prefix: the hand-made installation goes with this suite, or
# the setup's suite after it would take it for one to upgrade.
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    remove_install_key
    rm -rf "$work" "$program_folder" "$WINEPREFIX/drive_c/ProgramData/Quarvis"
}
trap cleanup EXIT

# The settings window starts the splash (8 s) over itself when it opens. The screenshot shows
# the window as a user sees it after that: wait until the splash has been up and has closed,
# or has not shown up at all within 20 s.
wait_for_splash_to_close() {
    local seen=no deadline=$((SECONDS + 60)) unseen_deadline=$((SECONDS + 20)) splash_windows
    while [ $SECONDS -lt $deadline ]; do
        if ! splash_windows=$(x_windows_titled 'brevon SplashScreen'); then
            return 1
        elif [ -n "$splash_windows" ]; then
            seen=yes
        elif [ $seen = yes ]; then
            return 0
        elif [ $SECONDS -ge $unseen_deadline ]; then
            echo "screenshot: no splash showed up" >&2
            return 0
        fi
        sleep 0.2
    done
    echo "screenshot: the splash is still open after 60 s" >&2
    return 1
}

mkdir -p "$program_folder" "$WINEPREFIX/drive_c/ProgramData/Quarvis/log"
cp "$gui" "$program_folder/QuarvisServiceGUI.exe"
[ -n "$splash" ] && cp "$splash" "$program_folder/Splash.exe"
[ -n "$service" ] && cp "$service" "$program_folder/QuarvisService.exe"

write_install_key 'C:\ProgramData\Quarvis' 'C:\ProgramData\Quarvis\log' \
    'C:\ProgramData\Quarvis\snapshot.txt'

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
shot_status=0
if [ -e "$work/shot-ready" ]; then
    mkdir -p "$(dirname "$screenshot")"
    [ -z "$splash" ] || wait_for_splash_to_close || shot_status=1
    window=$(x_windows_titled 'QuarvisService GUI' | head -n 1)
    if [ -n "$window" ] && import -window "$window" "$screenshot"; then
        echo "screenshot: $screenshot"
    else
        echo "screenshot: no X window of the settings window to take" >&2
        shot_status=1
    fi
    touch "$work/shot-done"
fi
wait "$tests_pid"
status=$?
tr -d '\r' <"$work/tests.out"
[ $status -ne 0 ] || status=$shot_status
[ $status -ne 0 ] || report_skipped_cases "$work/tests.out"
exit $status
