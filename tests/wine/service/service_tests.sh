#!/usr/bin/env bash
# Service lifecycle tests in Wine's real service control manager. Run by ctest inside
# scripts/wine/session.sh (which provides WINEPREFIX and DISPLAY):
#   service_tests.sh host    PROBE_EXE SVCCTL_EXE                 the host, with a probe service
#   service_tests.sh control PROBE_EXE SVCCTL_EXE                 GetServiceState / ServiceAction
#   service_tests.sh quarvis SERVICE_EXE SVCCTL_EXE SMTP_SERVER   QuarvisService end to end
#   service_tests.sh lifesigns SERVICE_EXE SVCCTL_EXE SMTP_SERVER HTTP_SERVER
#                                                    pings, heartbeat mail and /status
# Each scenario installs what it needs and uninstalls it again, so they can share one prefix.
set -uo pipefail

scenario=$1
program=$2
# shellcheck disable=SC2034  # used by lib.sh
svcctl=$3
smtp_server=${4:-}
# lifesigns: the HTTP test server that takes the pings
http_server=${5:-}
: "${WINEPREFIX:?run inside scripts/wine/session.sh}"

# reg.exe's own view: the service entries are the same in both; the installation key is given
# its view where it is written.
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/../lib.sh" "" 60

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-service-test.XXXXXX")
drive_c="$WINEPREFIX/drive_c"
background_pids=()

cleanup() {
    for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until the service reports stop pending with this wait hint.
stop_pending_with_hint() {  # service wait-hint seconds
    local deadline=$((SECONDS + $3)) status=""
    while [ $SECONDS -lt "$deadline" ]; do
        status=$(svcctl status "$1")
        [[ "$status" =~ ^3\ [0-9]+\ $2\  ]] && return 0
        sleep 0.2
    done
    echo "last status (state, controls, wait hint, exit code): $status" >&2
    return 1
}

# Runs the program with a switch in the background, answers the message box that it is expected
# to show and prints the box's text; "none" when the program ended without one.
run_with_box() {  # caption args...
    local caption=$1
    shift
    wine_run "$program_windows" "$@" >"$work/box-run.out" 2>&1 &
    local pid=$!
    local text
    text=$(svcctl closebox "$caption" 20)
    wait "$pid"
    echo "${text:-none}"
}

# Runs the program with switches that must end it without any window (a box would hold it until
# the timeout); prints the exit code. Standard error, with the event log's err channel, goes to
# $work/run.err.
run_without_box() {  # args...
    WINEDEBUG=-all,err+eventlog timeout 30 wine "$program_windows" "$@" >"$work/run.out" \
        2>"$work/run.err"
    echo $?
}

services_key='HKLM\System\CurrentControlSet\Services'
eventlog_key='HKLM\System\CurrentControlSet\Services\Eventlog\Application'

# The program goes to a folder with a blank, so that an unquoted image path would break.
install_program() {  # folder name under C:
    local folder="$drive_c/$1"
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$program" "$folder/"
    program_unix="$folder/$(basename "$program")"
    program_windows="C:\\${1//\//\\}\\$(basename "$program")"
}

# --- The host, with the probe service -------------------------------------------------------

probe=QuarvisHostProbe

probe_trace() { tr -d '\r' <"$(dirname "$program_unix")/probe-trace.txt" 2>/dev/null; }

# "tick N" lines of one run must count up by one, whatever pauses came between.
ticks_are_consecutive() {
    probe_trace | awk '/^execute$/ {n = 0} /^tick / {if ($2 != n + 1) exit 1; n = $2}'
}

scenario_host() {
    install_program "Program Files/Quarvis Probe"
    local folder
    folder=$(dirname "$program_unix")

    # An install whose handler fails leaves no service. SILENT is a script's run on a server:
    # no box, which nobody could click away; the error goes to standard error, the event log
    # (Wine prints it on the err channel) and the exit code, and the run ends by itself.
    touch "$folder/probe-fail-install"
    local failed_install='Service "Quarvis Host Probe" konnte nicht installiert werden; Fehler: "Probe-Fehler bei der Installation"'
    expect_eq "failed silent install ends with exit code 1" 1 "$(run_without_box /INSTALL /SILENT)"
    expect_eq "failed silent install on standard error" "$failed_install" \
        "$(tr -d '\r' <"$work/run.err" | grep -v 'err:')"
    expect_eq "failed silent install in the event log" 1 \
        "$(tr -d '\r' <"$work/run.err" | grep -c 'err:eventlog:ReportEventW L".*konnte nicht installiert werden')"
    expect_false "failed silent install shows no box" svcctl closebox Fehler 1
    expect_false "failed install leaves no service" reg_key_exists "$services_key\\$probe"
    expect_eq "state of the removed service" 0 "$(svcctl state $probe)"
    # Without SILENT the error comes in a box as well.
    expect_eq "failed install box" "$failed_install" "$(run_with_box Fehler /INSTALL)"
    rm "$folder/probe-fail-install"

    # Uninstalling what is not installed is an error.
    expect_eq "silent uninstall without service ends with exit code 1" 1 \
        "$(run_without_box -uninstall -silent)"
    expect_match "uninstall without service" \
        '^Service "Quarvis Host Probe" konnte nicht deinstalliert werden; Fehler: ".+"$' \
        "$(run_with_box Fehler -uninstall)"

    # Lower-case switch after a slash; without SILENT the success box comes.
    expect_eq "install box" "Service erfolgreich installiert" "$(run_with_box Information /install)"
    local key="$services_key\\$probe"
    expect_eq "Type (own process, interactive)" 0x110 "$(reg_value "$key" Type)"
    expect_eq "Start (automatic)" 0x2 "$(reg_value "$key" Start)"
    expect_eq "ErrorControl (normal)" 0x1 "$(reg_value "$key" ErrorControl)"
    expect_eq "ImagePath (quoted)" "\"$program_windows\"" "$(reg_value "$key" ImagePath)"
    expect_eq "DisplayName" "Quarvis Host Probe" "$(reg_value "$key" DisplayName)"
    expect_match "ObjectName absent or LocalSystem" '^(LocalSystem)?$' "$(reg_value "$key" ObjectName)"
    expect_eq "install handler ran" "afterInstall" "$(probe_trace | tail -n 1)"
    expect_eq "installed service is stopped" 1 "$(svcctl state $probe)"

    # Start: the loop runs on the service thread.
    expect_eq "start" 1 "$(svcctl action $probe START)"
    expect_true "loop ticks" wait_for_line "$folder/probe-trace.txt" '^tick 3' 20

    # Every report carries the accepted controls (stop 1, pause and continue 2, shutdown 4), the
    # wait hint and exit code 0. Interrogate and a user-defined code are taken and change nothing.
    expect_eq "status while running" "4 7 5000 0 0" "$(svcctl status $probe)"
    expect_true "interrogate accepted" svcctl control $probe interrogate
    expect_true "user-defined control accepted" svcctl control $probe 200
    # The manager hands a control to the handler and returns when it is done.
    expect_eq "status after interrogate and user control" "4 7 5000 0 0" "$(svcctl status $probe)"

    # Pause: the service thread stays inside ProcessRequests, so no tick while paused: none for
    # three periods of the running loop, as measured here.
    local period
    period=$(loop_period "$folder/probe-trace.txt" '^tick ' 20) || fail "the loop does not tick"
    expect_true "pause accepted" svcctl control $probe pause
    expect_true "state paused" svcctl wait $probe 7 10
    local ticks_paused
    ticks_paused=$(count_lines "$folder/probe-trace.txt" '^tick ')
    expect_true "no tick while paused" \
        no_more_lines_for "$folder/probe-trace.txt" '^tick ' "$ticks_paused" $((3 * ${period:-1}))
    expect_eq "paused service answers the state" 7 "$(svcctl state $probe)"
    expect_eq "status while paused" "7 7 5000 0 0" "$(svcctl status $probe)"

    # Continue: ticks go on from where they stopped.
    expect_true "continue accepted" svcctl control $probe continue
    expect_true "state running again" svcctl wait $probe 4 10
    expect_true "loop ticks after continue" \
        wait_for_line "$folder/probe-trace.txt" "^tick $((ticks_paused + 2))\$" 20
    expect_true "counter kept across the pause" ticks_are_consecutive

    # Stop: the loop sees Terminated and returns.
    expect_eq "stop" 1 "$(svcctl action $probe STOP)"
    expect_true "loop returned on stop" wait_for_line "$folder/probe-trace.txt" '^execute returned$' 5

    # A stop while paused ends the pause and the loop.
    svcctl action $probe START >/dev/null
    svcctl control $probe pause && svcctl wait $probe 7 10
    expect_eq "stop while paused" 1 "$(svcctl action $probe STOP)"
    expect_eq "loop returned after paused stop" "execute returned" "$(probe_trace | tail -n 1)"

    # An error in the loop stops the service, without the loop's normal end.
    touch "$folder/probe-fail-execute"
    svcctl action $probe START >/dev/null
    expect_true "failed loop stops the service" svcctl wait $probe 1 20
    expect_match "failed loop did not end normally" '^tick 1$' "$(probe_trace | tail -n 1)"
    # The manager sees a failure (ERROR_SERVICE_SPECIFIC_ERROR, code 1), which its recovery
    # restarts; a stop asked for stays an ordinary one (exit code 0).
    expect_match "exit code after a failed loop" '^1 [0-9]+ 5000 1066 1$' "$(svcctl status $probe)"
    rm "$folder/probe-fail-execute"

    # Started by hand without a switch: no window, one error event, exit. Wine keeps no event
    # log: it prints the event's text on the err channel of the calling process (the source is
    # not shown there).
    local started=$SECONDS
    WINEDEBUG=-all,err+eventlog wine_run "$program_windows" >"$work/direct.out" 2>"$work/direct.err"
    expect_eq "direct start exit code" 1 "$?"
    expect_true "direct start ends at once" test $((SECONDS - started)) -lt 30
    expect_eq "one error event" 1 \
        "$(tr -d '\r' <"$work/direct.err" | grep -c 'err:eventlog:ReportEventW L".\+"')"
    expect_false "direct start shows no box" svcctl closebox Fehler 1

    # Uninstall while running: done at once (handler runs), the service goes when it stops.
    svcctl action $probe START >/dev/null
    expect_eq "uninstall box" "Service erfolgreich deinstalliert" "$(run_with_box Information /UNINSTALL)"
    expect_eq "uninstall handler ran" 1 "$(probe_trace | grep -c '^afterUninstall$')"
    expect_eq "still running after uninstall" 4 "$(svcctl state $probe)"
    svcctl action $probe STOP >/dev/null
    expect_true "service gone once stopped" svcctl wait $probe 0 10
}

# --- GetServiceState / ServiceAction against a real service ---------------------------------

set_install_key() {  # folder under C:
    write_install_key "C:\\$1" "C:\\$1\\log" "C:\\$1\\db\\snapshot.txt"
}

scenario_control() {
    install_program "Program Files/Quarvis Probe"
    set_install_key "QuarvisControl"
    rm -rf "$drive_c/QuarvisControl"
    local log="$drive_c/QuarvisControl/log/ServiceQuarvis.log"
    wine_run "$program_windows" /install /silent >/dev/null 2>&1
    expect_eq "probe installed" 1 "$(svcctl state $probe)"

    # action, expected result, expected state afterwards; cases run in this order.
    local cases=(
        "STOP 1 1"     # stop refused with 1062, already stopped: true
        "start 1 4"    # lower case acts as START
        "Start 1 4"    # start refused (running), no wait: true
        "ReStart 1 4"  # mixed case restart of a running service
        "stop 1 1"
        "RESTART 1 4"  # restart of a stopped service: stop refused with 1062, then started
        "anything 1 4" # any other text acts as a restart
        "sToP 1 1"
    )
    local entry action result state
    for entry in "${cases[@]}"; do
        read -r action result state <<<"$entry"
        expect_eq "ServiceAction $action" "$result" "$(svcctl action $probe "$action" debug)"
        expect_eq "state after $action" "$state" "$(svcctl state $probe)"
        expect_eq "log line of $action" 1 \
            "$(count_lines "$log" " - Internal \| ServiceAction: $probe - $action - \[O\.K\.\]\$")"
    done

    expect_eq "state of an unknown service" 0 "$(svcctl state NoSuchQuarvisService)"
    expect_eq "action on an unknown service" 0 "$(svcctl action NoSuchQuarvisService START debug)"
    expect_eq "log line of the failed action" 1 \
        "$(count_lines "$log" 'Internal \| ServiceAction: NoSuchQuarvisService - START - \[Fail\]')"
    expect_eq "no log line without debug" 0 "$(svcctl action NoSuchQuarvisService STOP)"
    expect_eq "still one [Fail] line" 1 "$(count_lines "$log" '\[Fail\]')"

    wine_run "$program_windows" /uninstall /silent >/dev/null 2>&1
    expect_true "probe uninstalled" svcctl wait $probe 0 10
    remove_install_key
}

# --- QuarvisService end to end --------------------------------------------------------------

quarvis=ServiceQuarvis

start_smtp_server() {
    /usr/bin/python3 "$smtp_server" --port-file "$work/smtp.port" --maildir "$work/mail" \
        >"$work/smtp.out" 2>&1 &
    smtp_pid=$!
    background_pids+=("$smtp_pid")
    wait_for_line "$work/smtp.port" '^[0-9]+$' 20
}

scenario_quarvis() {
    install_program "Program Files/Quarvis"
    set_install_key "Quarvis"
    local base="$drive_c/Quarvis" quarantine="$drive_c/Quarantaene"
    local log="$base/log/ServiceQuarvis.log"
    rm -rf "$base" "$quarantine"
    mkdir -p "$base/db" "$quarantine"

    # Upper-case switches after a hyphen; SILENT shows nothing, so the run ends by itself.
    wine_run "$program_windows" -INSTALL -SILENT >"$work/install.out" 2>&1
    expect_eq "silent install exit code" 0 "$?"
    local key="$services_key\\$quarvis"
    expect_eq "Type" 0x110 "$(reg_value "$key" Type)"
    expect_eq "Start" 0x2 "$(reg_value "$key" Start)"
    expect_eq "ErrorControl" 0x1 "$(reg_value "$key" ErrorControl)"
    expect_eq "ImagePath" "\"$program_windows\"" "$(reg_value "$key" ImagePath)"
    expect_eq "DisplayName" "Quarvis Service" "$(reg_value "$key" DisplayName)"
    expect_match "ObjectName" '^(LocalSystem)?$' "$(reg_value "$key" ObjectName)"
    # The web address in front is a build setting.
    expect_match "Description" \
        '^[^ ]+ \| Dieser Dienst überwacht den Quarantäne-Ornder des Virenscanners und benachrichtigt Sie bei Veränderungen per Mail$' \
        "$(reg_value "$key" Description)"
    expect_eq "EventMessageFile" "$program_windows" \
        "$(reg_value "$eventlog_key\\$quarvis" EventMessageFile)"
    expect_eq "TypesSupported" 0x7 "$(reg_value "$eventlog_key\\$quarvis" TypesSupported)"
    # An event viewer formats every event (ID 0) through the message file: the text comes back.
    local event_text='Service fehlgeschlagen bei execute:Verbindung abgelehnt'
    expect_eq "event text through the message file" "$event_text" \
        "$(svcctl message "$(reg_value "$eventlog_key\\$quarvis" EventMessageFile)" "$event_text")"

    start_smtp_server || fail "SMTP server did not start"
    local port
    port=$(cat "$work/smtp.port")
    printf '%s\r\n' '[General]' 'QCheck=1' 'QPath=C:\Quarantaene' 'PassEncrypt=0' \
        '[Debug]' 'Debug=Y' \
        '[SMTP]' 'SMTPServer=127.0.0.1' "SMTPPort=$port" 'TLSIndex=0' \
        'From=quarvis@example.test' 'To=admin@example.test' 'Subject=Quarantaene geaendert' \
        'Message=Neue Dateien in %s' >"$base/ServiceQuarvis.ini"

    # Start through the manager; the first check stores the empty folder without a mail.
    expect_eq "start" 1 "$(svcctl action $quarvis START)"
    expect_true "first check stores the snapshot" \
        wait_for_line "$log" 'Service \| Execute' 20
    expect_true "snapshot file created" test -f "$base/db/snapshot.txt"

    # A dropped file produces one mail.
    echo virus >"$quarantine/eicar.com"
    expect_true "mail arrives" wait_for_line "$work/mail/0001.body.txt" 'Neue Dateien in C:\\Quarantaene' 30
    expect_eq "mail subject" "Quarantaene geaendert" "$(cat "$work/mail/0001.subject.txt" 2>/dev/null)"

    # Pause: no check runs for three periods of the running loop; continue: checks go on.
    local period checks
    period=$(loop_period "$log" 'Service \| Start Execute' 20) || fail "the service does not check"
    expect_true "pause accepted" svcctl control $quarvis pause
    expect_true "paused" svcctl wait $quarvis 7 10
    checks=$(count_lines "$log" 'Service \| Start Execute')
    expect_true "no check while paused" \
        no_more_lines_for "$log" 'Service \| Start Execute' "$checks" $((3 * ${period:-1}))
    expect_true "continue accepted" svcctl control $quarvis continue
    expect_true "running again" svcctl wait $quarvis 4 10
    expect_true "checks resume after continue" \
        wait_for_more_lines "$log" 'Service \| Start Execute' "$checks" 30

    expect_eq "stop" 1 "$(svcctl action $quarvis STOP)"
    expect_true "stopped" svcctl wait $quarvis 1 10
    expect_match "an asked-for stop is no failure" '^1 [0-9]+ [0-9]+ 0 0$' "$(svcctl status $quarvis)"

    # QCheck=120: the first timed check comes after two minutes, so a dropped file that is
    # mailed within seconds was seen through the system's change notification. The loop sets
    # its watch before it reads QCheck, so that read's log line says the watch is in place.
    sed -i 's/^QCheck=1\r$/QCheck=120\r/' "$base/ServiceQuarvis.ini"
    svcctl action $quarvis START >/dev/null
    expect_true "loop started with QCheck=120" \
        wait_for_line "$log" 'GetIni: .* - General - QCheck - 120 - ' 60
    echo virus >"$quarantine/notified.com"
    expect_true "notified change mailed long before the timed check" \
        wait_for_line "$work/mail/0002.body.txt" 'Neue Dateien in C:\\Quarantaene' 20
    expect_eq "check started by the notification" 1 \
        "$(count_lines "$log" 'nderung gemeldet: Pr')"
    expect_eq "stop with QCheck=120" 1 "$(svcctl action $quarvis STOP)"
    sed -i 's/^QCheck=120\r$/QCheck=1\r/' "$base/ServiceQuarvis.ini"

    # An unreachable mail server ends the loop with an error: the service stops by itself.
    kill "$smtp_pid" 2>/dev/null
    wait "$smtp_pid" 2>/dev/null
    echo more >"$quarantine/second.com"
    # The failing check may come before ServiceAction looks, so its answer is no criterion.
    # (The error event itself cannot be seen here: Wine keeps no event log and prints events only
    # on the err channel of services.exe's standard error, which the session sends elsewhere.)
    svcctl action $quarvis START >/dev/null
    expect_true "error stops the service" svcctl wait $quarvis 1 30
    expect_match "failure exit code for the recovery" '^1 [0-9]+ [0-9]+ 1066 1$' \
        "$(svcctl status $quarvis)"
    local last_line
    last_line=$(tr -d '\r' <"$log" | grep -E 'Service \| (Start )?Execute' | tail -n 1)
    expect_match "the failing check did not finish" 'Service \| Start Execute' "$last_line"

    # A stop while the mail server keeps the check waiting for the answer to the final ".": the
    # server may have stored the mail, so the stop waits for the answer, at most 20 s, and says
    # so to the manager with its wait hint. This server never answers: the check then ends, the
    # change stays out of the snapshot, and the next start mails it.
    /usr/bin/python3 "$(dirname "$smtp_server")/hostile_smtp.py" --hang dot \
        --port-file "$work/hostile.port" --maildir "$work/hostile-mail" \
        --commands "$work/hostile.log" >"$work/hostile.out" 2>&1 &
    background_pids+=("$!")
    wait_for_line "$work/hostile.port" '^[0-9]+$' 20 || fail "hostile SMTP server did not start"
    sed -i "s/^SMTPPort=[0-9]*/SMTPPort=$(cat "$work/hostile.port")/" "$base/ServiceQuarvis.ini"
    svcctl action $quarvis START >/dev/null
    expect_true "check waits for the final reply" wait_for_line "$work/hostile.log" '^\.$' 30
    # The action waits while the service is stop pending: it goes to the background.
    svcctl action $quarvis STOP >/dev/null &
    local stopping=$!
    expect_true "stop pending with the wait for the answer as hint" \
        stop_pending_with_hint $quarvis 25000 10
    wait "$stopping"
    expect_true "stopped once the answer is given up" svcctl wait $quarvis 1 40
    expect_true "mail abandoned for the stop" wait_for_line "$log" 'Mail abgebrochen' 5
    expect_false "change not stored" grep -q second.com "$base/db/snapshot.txt"

    # The administrator's commands, taken by the service program itself as on Linux: help, the
    # password from standard input for scripts (stored with DPAPI as the window does), the test
    # mail with it, and one check that mails the change the stop above left unsent.
    local help
    help=$(wine_run "$program_windows" '/?' 2>&1 | tr -d '\r')
    expect_match "/? shows the help" 'Aufruf: QuarvisService.*/test-mail.*/once.*/set-password' \
        "$(tr '\n' ' ' <<<"$help")"
    /usr/bin/python3 "$smtp_server" --port-file "$work/auth.port" --maildir "$work/auth-mail" \
        --auth login --credentials 'quarvis:Gehe1m!' >"$work/auth.out" 2>&1 &
    background_pids+=("$!")
    wait_for_line "$work/auth.port" '^[0-9]+$' 20 || fail "SMTP server with login did not start"
    sed -i -e "s/^SMTPPort=[0-9]*/SMTPPort=$(cat "$work/auth.port")/" \
        -e 's/^\[SMTP\]\r$/[SMTP]\r\nUsername=quarvis\r/' "$base/ServiceQuarvis.ini"
    printf 'Gehe1m!\r\n' | wine_run "$program_windows" /set-password >"$work/password.out" 2>&1
    expect_eq "/set-password exit code" 0 "$?"
    expect_true "password stored protected" grep -q '^Password={DPAPI}' "$base/ServiceQuarvis.ini"
    expect_true "password marked as protected" grep -q '^PassEncrypt=-1' "$base/ServiceQuarvis.ini"
    expect_false "password not in the clear" grep -q 'Gehe1m' "$base/ServiceQuarvis.ini" \
        "$work/password.out"
    wine_run "$program_windows" </dev/null -SET-PASSWORD >"$work/password.out" 2>&1
    expect_eq "/set-password without a password" 1 "$?"
    expect_true "protected password kept" grep -q '^Password={DPAPI}' "$base/ServiceQuarvis.ini"
    local answer
    answer=$(wine_run "$program_windows" /Test-Mail 2>&1 | tr -d '\r')
    expect_match "/test-mail with the stored password" '\(Code: 250\)' "$answer"
    expect_true "test mail arrives" test -f "$work/auth-mail/0001.body.txt"
    wine_run "$program_windows" /once >"$work/once.out" 2>&1
    expect_eq "/once exit code" 0 "$?"
    expect_true "/once mails the change" grep -q 'second\.com' "$base/db/snapshot.txt"
    expect_true "/once's mail arrives" test -f "$work/auth-mail/0002.body.txt"

    # Uninstall removes the service and its event-log source.
    wine_run "$program_windows" /uninstall /silent >"$work/uninstall.out" 2>&1
    expect_eq "silent uninstall exit code" 0 "$?"
    expect_true "service removed" svcctl wait $quarvis 0 10
    expect_false "event-log source removed" reg_key_exists "$eventlog_key\\$quarvis"
    remove_install_key
}

# --- Life signs: pings through WinHTTP, the heartbeat mail and /status -------------------------

# Runs "/status" and prints its exit status, its output (without the CRs of the console's text
# mode) in $work/status.out.
status_of_service() {
    wine_run "$program_windows" /status >"$work/status.raw" 2>&1
    local code=$?
    tr -d '\r' <"$work/status.raw" >"$work/status.out"
    echo $code
}

scenario_lifesigns() {
    install_program "Program Files/Quarvis"
    set_install_key "QuarvisLife"
    local base="$drive_c/QuarvisLife" quarantine="$drive_c/QuarantaeneLife"
    rm -rf "$base" "$quarantine"
    mkdir -p "$base/db" "$quarantine"
    wine_run "$program_windows" /install /silent >"$work/install.out" 2>&1
    expect_eq "install" 0 "$?"
    expect_eq "/status before the service ever ran" 4 "$(status_of_service)"
    expect_true "no service running" grep -q 'Dienst: *läuft nicht' "$work/status.out"

    start_smtp_server || fail "SMTP server did not start"
    /usr/bin/python3 "$http_server" --port-file "$work/ping.port" --requests "$work/pings.log" \
        >"$work/ping.out" 2>&1 &
    background_pids+=("$!")
    wait_for_line "$work/ping.port" '^[0-9]+$' 20 || fail "ping server did not start"
    local ping="http://127.0.0.1:$(cat "$work/ping.port")"
    printf '%s\r\n' '[General]' 'QCheck=1' 'QPath=C:\QuarantaeneLife' 'Heartbeat=4s' \
        "PingUrl=$ping/gut/geheim" "PingFailUrl=$ping/fail/geheim" \
        '[SMTP]' 'SMTPServer=127.0.0.1' "SMTPPort=$(cat "$work/smtp.port")" 'TLSIndex=0' \
        'From=quarvis@example.test' 'To=admin@example.test' 'Subject=Quarantaene geaendert' \
        'Message=Neue Dateien in %s' >"$base/ServiceQuarvis.ini"

    expect_eq "start" 1 "$(svcctl action $quarvis START)"
    expect_true "good ping through WinHTTP" wait_for_line "$work/pings.log" '^GET /gut/geheim$' 30
    expect_true "heartbeat mail" wait_for_line "$work/mail/0001.subject.txt" 'berwacht weiter: ' 30
    expect_true "heartbeat names the folder" \
        wait_for_line "$work/mail/0001.body.txt" 'C:\\QuarantaeneLife' 5
    expect_eq "/status of a running service" 0 "$(status_of_service)"
    expect_true "status says running" grep -q 'Dienst: *läuft$' "$work/status.out"
    expect_true "status shows the ping by scheme and host" \
        grep -q 'PingUrl: *http://127\.0\.0\.1$' "$work/status.out"
    expect_false "status keeps the ping's secret" grep -q geheim "$work/status.out"
    expect_true "status shows the heartbeat mail" grep -q 'Lebenszeichen' "$work/status.out"

    expect_true "pause accepted" svcctl control $quarvis pause
    expect_true "paused" svcctl wait $quarvis 7 10
    status_of_service >/dev/null
    expect_true "status says paused" grep -q 'angehalten' "$work/status.out"
    expect_true "continue accepted" svcctl control $quarvis continue
    expect_true "running again" svcctl wait $quarvis 4 10

    # A failed mail ends the service; its fail ping goes out first.
    kill "$smtp_pid" 2>/dev/null
    wait "$smtp_pid" 2>/dev/null
    echo virus >"$quarantine/eicar.com"
    expect_true "error stops the service" svcctl wait $quarvis 1 30
    expect_true "fail ping before the end" grep -q '^GET /fail/geheim$' "$work/pings.log"
    expect_eq "/status without a running service" 4 "$(status_of_service)"
    expect_true "status shows the failed check" grep -q 'fehlgeschlagen' "$work/status.out"

    wine_run "$program_windows" /uninstall /silent >"$work/uninstall.out" 2>&1
    expect_eq "uninstall" 0 "$?"
    remove_install_key
}

case "$scenario" in
    host) scenario_host ;;
    control) scenario_control ;;
    quarvis) scenario_quarvis ;;
    lifesigns) scenario_lifesigns ;;
    *)
        echo "unknown scenario $scenario" >&2
        exit 2
        ;;
esac

finish_suite
