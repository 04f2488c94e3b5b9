# Shell helpers of the Wine suites, sourced by them:
#   source lib.sh [VIEW [TIMEOUT]]
#   VIEW     the registry view that reg.exe reads and writes: "32" (what the 32-bit programs
#            see, also from 64-bit reg.exe), "64", or "" for reg.exe's own view
#   TIMEOUT  seconds one Wine call may take; WINE_CALL_TIMEOUT overrides it
# The helpers that call svcctl expect $svcctl (the program) and $work (the suite's scratch
# folder) to be set by the suite. Results are counted in $passed and $failed; a suite ends with
# finish_suite.
# shellcheck shell=bash

reg_view=()
[ -z "${1:-}" ] || reg_view=("/reg:$1")
wine_call_timeout=${WINE_CALL_TIMEOUT:-${2:-60}}
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() {
    failed=$((failed + 1))
    echo "FAIL: $*" >&2
}
expect_eq() {  # what expected actual
    if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}
expect_match() {  # what extended-regex text
    if [[ "$3" =~ $2 ]]; then pass; else fail "$1: [$3] does not match [$2]"; fi
}
expect_true() {  # what command...
    if "${@:2}"; then pass; else
        fail "$1"
        return 1
    fi
}
expect_false() {  # what command...
    if "${@:2}"; then fail "$1"; else pass; fi
}
# Prints the counts and gives the suite's exit status.
finish_suite() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# Windows path of a Unix path (everything is reachable through Z:).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

wine_run() { timeout "$wine_call_timeout" wine "$@"; }
# shellcheck disable=SC2154  # $svcctl and $work come from the suite
svcctl() { wine_run "$svcctl" "$@" 2>>"$work/svcctl.err" | tr -d '\r'; }

reg_exe() { wine_run reg "$@" "${reg_view[@]}"; }
reg_key_exists() { reg_exe query "$1" >/dev/null 2>&1; }
# The data of one registry value as reg.exe shows it ("0x110", text as is), empty when missing.
# reg.exe writes the OEM code page when its output is no console; the tests compare UTF-8.
reg_value() {  # key value
    local data
    data=$(reg_exe query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 \{2,\}REG_[A-Z_]* \{2,\}//p")
    if iconv -f UTF-8 -t UTF-8 <<<"$data" >/dev/null 2>&1; then
        echo "$data"
    else
        iconv -f CP850 -t UTF-8 <<<"$data"
    fi
}

# The installation key. The programs read it in the 32-bit view, also when built for 64 bits,
# whatever view the suite gave reg_exe; the helpers write and remove it there.
install_key='HKLM\SOFTWARE\brevon\Quarvis Service for Antivirus'
write_install_key() {  # install-folder log-folder snapshot-file (Windows paths)
    wine_run reg add "$install_key" /reg:32 /v InstallDir /d "$1" /f >/dev/null
    wine_run reg add "$install_key" /reg:32 /v LogDir /d "$2" /f >/dev/null
    wine_run reg add "$install_key" /reg:32 /v Database /d "$3" /f >/dev/null
}
remove_install_key() { wine_run reg delete "$install_key" /reg:32 /f >/dev/null 2>&1; }

# Waits until the file has a line matching the regex.
wait_for_line() {  # file regex seconds
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        [ -f "$1" ] && tr -d '\r' <"$1" | grep -Eq "$2" && return 0
        sleep 0.2
    done
    return 1
}
count_lines() {  # file regex; the files have CR LF line ends
    if [ -f "$1" ]; then tr -d '\r' <"$1" | grep -Ec "$2"; else echo 0; fi
}
# Waits until the file has more than COUNT lines matching the regex.
wait_for_more_lines() {  # file regex count seconds
    local deadline=$((SECONDS + $4))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(count_lines "$1" "$2")" -gt "$3" ] && return 0
        sleep 0.2
    done
    return 1
}
# How long a running loop takes for one more line matching the regex, in whole seconds (at least
# 1); fails when none comes within the deadline. A machine under load shows a longer period, so a
# quiet window measured in periods stays meaningful there.
loop_period() {  # file regex seconds
    local before started=$SECONDS
    before=$(count_lines "$1" "$2")
    wait_for_more_lines "$1" "$2" "$before" "$3" || return 1
    echo $((SECONDS - started > 0 ? SECONDS - started : 1))
}
# Passes when no further line matching the regex comes for the given seconds, failing at the
# first one that does. For a paused loop: the window is a few of its measured periods.
no_more_lines_for() {  # file regex count seconds
    ! wait_for_more_lines "$@"
}
wait_until_gone() {  # path seconds
    local deadline=$((SECONDS + $2))
    while [ -e "$1" ] && [ $SECONDS -lt $deadline ]; do sleep 0.5; done
    [ ! -e "$1" ]
}
# Waits until the command succeeds.
wait_until() {  # seconds command...
    local deadline=$((SECONDS + $1))
    until "${@:2}"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# The X windows (ids) of the display's top-level windows with this title; Wine also gives the
# title to 1x1 helper windows, which are left out. xwininfo gives up when a window goes away
# while it walks the tree: then it asks again.
x_windows_titled() {
    local tree
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        if tree=$(xwininfo -root -tree 2>/dev/null); then
            grep -F "\"$1\": " <<<"$tree" | grep -v ' 1x1+' | awk '{print $1}'
            return 0
        fi
        sleep 0.1
    done
    echo "screenshot: xwininfo cannot read the window tree" >&2
    return 1
}

# After a GoogleTest run that passed: names its skipped cases on a line of its own, which the
# ctest entry's SKIP_REGULAR_EXPRESSION turns into "skipped" (GoogleTest itself exits 0). A run
# that failed must not call it: a skip must never hide a failure.
report_skipped_cases() {  # output-file
    local skipped
    # One "[  SKIPPED ] Suite.Case (n ms)" per case, and again in the closing list.
    skipped=$(tr -d '\r' <"$1" | sed -n 's/^\[  SKIPPED \] \([A-Za-z_0-9/]*\.[^ ]*\).*/\1/p' |
        sort -u | paste -sd ' ')
    [ -z "$skipped" ] || echo "Skipped cases of a passed run: $skipped"
}
