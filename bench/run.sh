#!/bin/bash
# `make bench`: builds native-release and prints one table, per tree size, of
#  - the CPU time (user + system) of one steady check (nothing changed) and of one check that
#    finds a file added, as the service runs them (bench/check_once.cpp, best of three);
#  - the same tree listed by `bfs DIR -type f` and by `find DIR -type f | sort -f` under
#    C.UTF-8 and de_DE.UTF-8 (best of three each);
#  - the peak memory of the real QuarvisService over steady checks and a check that finds a
#    change (its mail goes to a closed port, so the service ends after that check), beside the
#    total bytes of the listed paths;
#  - the ratios of the goals: steady <= 2 x bfs, changed <= 1 x the C.UTF-8 pipeline, peak <=
#    3 x the path bytes;
# and after it the CPU of the idle loop with QCheck=10 and QCheck=120, change notifications on
# (goal: under 0.05 % of a core), and the time from a file landing in the watched folder to its
# mail accepted by a local SMTP server, with QCheck=120, notifications on and off
# (bench/drop_latency.py; goal with notifications: median <= 1.5 s, maximum <= 3 s), and a
# storm of folder renames in a tree of 60,300 folders (bench/rename_storm.py: drop to mail <= 3 s,
# stop <= 1 s).
# The trees are generated once (bench/make_tree.py) and kept in build/bench-trees.
# Usage: bench/run.sh [--sizes "100000 1000000"] [--idle-seconds 60] [--drops 20]
# QUARVIS_BENCH_BUILD=dir uses that (configured) build folder instead of build/native-release;
# QUARVIS_BENCH_TREES=dir keeps the trees there.
set -euo pipefail

sizes="100000 1000000"
idle_seconds=60
drops=20
while [ $# -gt 0 ]; do
    case "$1" in
        --sizes) sizes=$2; shift 2 ;;
        --idle-seconds) idle_seconds=$2; shift 2 ;;
        --drops) drops=$2; shift 2 ;;
        *) echo "usage: $0 [--sizes \"N ...\"] [--idle-seconds S] [--drops N]" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVIS_BENCH_BUILD:-$repo/build/native-release}
trees=${QUARVIS_BENCH_TREES:-$repo/build/bench-trees}
cd "$repo"
if [ -z "${QUARVIS_BENCH_BUILD:-}" ] && [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset native-release >/dev/null
fi
source scripts/jobs.sh
cmake --build "$build" --target quarvis_check_once QuarvisService >/dev/null

command -v bfs >/dev/null || apt-get install -y bfs >/dev/null
if ! locale -a | grep -qix 'de_DE.utf-\?8'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# The snapshot order is the user's locale: the service runs in German, as on a German server.
german="LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8"

work=$(mktemp -d /tmp/quarvis-bench.XXXXXX)
service_pid=""
cleanup() {
    [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" || true
    rm -rf "$work"
}
trap cleanup EXIT

# Milliseconds of CPU (user + system) of a command, best of three; its output is discarded.
cpu_ms() {
    local best=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null
        local ms
        ms=$(awk '{printf "%d", ($1 + $2) * 1000}' "$work/time")
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

# An installation of the service in $1 watching $2 with the snapshot $3.
install_service() {
    mkdir -p "$1"
    cat >"$1/hklm.reg" <<REG
[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]
"InstallDir"="$1"
"LogDir"="$1"
"Database"="$3"
REG
    # Port 9 on the loopback: nothing listens, so the mail of a change fails at once.
    printf '[General]\r\nQCheck=%s\r\nQPath=%s\r\n[SMTP]\r\nSMTPServer=127.0.0.1\r\nSMTPPort=9\r\nTLSIndex=0\r\nFrom=quarvis@localhost\r\nTo=admin@localhost\r\n' \
        "$4" "$2" >"$1/ServiceQuarvis.ini"
}

# Peak KiB of QuarvisService: a few steady checks, then a file added; the failed mail ends it.
service_peak_kib() {
    local tree=$1 snapshot=$2 steady_ms=$3 dir="$work/service"
    install_service "$dir" "$tree" "$snapshot" 1
    env $german QUARVIS_HKLM="$dir/hklm.reg" /usr/bin/time -f "%M" -o "$dir/peak" \
        "$build/service/QuarvisService" 2>"$dir/stderr" &
    service_pid=$!
    sleep $((3 + 3 * steady_ms / 1000))
    : >"$tree/quarvis-bench-added.bin"
    for _ in $(seq 600); do
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" || true
    service_pid=""
    rm -f "$tree/quarvis-bench-added.bin"
    tail -n 1 "$dir/peak"  # after the note on the exit status
}

printf "%9s | %8s | %7s %9s %9s | %9s %10s | %9s | %11s %12s %11s\n" files "path MiB" \
    "bfs ms" "C sort ms" "de sort ms" "steady ms" "changed ms" "peak MiB" "steady/bfs" \
    "changed/C" "peak/paths"
printf "%9s | %8s | %7s %9s %9s | %9s %10s | %9s | %11s %12s %11s\n" "" "" "" "" "" "" "" "" \
    "goal <= 2" "goal <= 1.0" "goal <= 3"
for n in $sizes; do
    tree="$trees/tree$n"
    mkdir -p "$trees"
    /usr/bin/python3 bench/make_tree.py "$tree" "$n"
    bfs "$tree" -type f >/dev/null  # the same warm cache for every command
    bfs_ms=$(cpu_ms bfs "$tree" -type f)
    c_ms=$(cpu_ms bash -c "find '$tree' -type f | LC_ALL=C.UTF-8 sort -f")
    de_ms=$(cpu_ms bash -c "find '$tree' -type f | LC_ALL=de_DE.UTF-8 sort -f")
    env $german "$build/bench/quarvis_check_once" "$tree" "$work/check$n" >"$work/check.out"
    steady=$(awk '/^steady_cpu_ms/ {printf "%d", $2}' "$work/check.out")
    changed=$(awk '/^changed_cpu_ms/ {printf "%d", $2}' "$work/check.out")
    path_bytes=$(awk '/^path_bytes/ {print $2}' "$work/check.out")
    peak=$(service_peak_kib "$tree" "$work/check$n/db/snapshot.txt" "$steady")
    awk -v n="$n" -v pb="$path_bytes" -v bfs="$bfs_ms" -v c="$c_ms" -v de="$de_ms" \
        -v steady="$steady" -v changed="$changed" -v peak="$peak" 'BEGIN {
            printf "%9d | %8.1f | %7d %9d %9d | %9d %10d | %9.1f | %11.2f %12.2f %11.2f\n",
                   n, pb / 1048576, bfs, c, de, steady, changed, peak / 1024,
                   steady / (bfs < 10 ? 10 : bfs), changed / (c < 10 ? 10 : c), peak * 1024 / pb }'
    rm -rf "$work/check$n" "$work/service"
done

# The idle loop: nothing changes in the watched folder, so only the loop, its watches and the
# timed checks of an empty folder run.
for qcheck in 10 120; do
    rm -rf "$work/idle"
    mkdir -p "$work/idle/q"
    install_service "$work/idle" "$work/idle/q" "$work/idle/snapshot.txt" "$qcheck"
    env $german QUARVIS_HKLM="$work/idle/hklm.reg" "$build/service/QuarvisService" &
    service_pid=$!
    sleep 2
    ticks() { awk '{print $14 + $15}' "/proc/$service_pid/stat"; }
    before=$(ticks)
    sleep "$idle_seconds"
    after=$(ticks)
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle_seconds" -v q="$qcheck" \
        'BEGIN { if (t == 0) printf "idle loop, QCheck=%d: below one clock tick (%d ms) of CPU in %d s, under %.3f %% of a core (goal < 0.05 %%)\n", q, 1000 / hz, s, 100 / hz / s
                 else printf "idle loop, QCheck=%d: %d ms CPU in %d s = %.3f %% of a core (goal < 0.05 %%)\n", q, t * 1000 / hz, s, t / hz / s * 100 }'
    kill -TERM "$service_pid"
    wait "$service_pid" || true
    service_pid=""
done

# From a file landing to its mail, QCheck=120. Without notifications only the timed checks find
# the drops: about half an interval on average, which is why the notifications exist.
for notify in on off; do
    rm -rf "$work/latency"
    mkdir -p "$work/latency"
    read -r median max < <(/usr/bin/python3 bench/drop_latency.py \
        --service "$build/service/QuarvisService" --smtp-server tests/support/smtp/smtp_server.py \
        --work "$work/latency/run" --notify "$notify" --drops "$drops" --qcheck 120)
    printf "drop to mail, QCheck=120, %d drops, notifications %-3s: median %6.2f s, max %6.2f s%s\n" \
        "$drops" "$notify" "$median" "$max" \
        "$([ "$notify" = on ] && echo " (goal: median <= 1.5 s, max <= 3 s)")"
done

# A storm of 30,000 folder renames in 60,300 watched folders: each rename costs the watch what
# it moved, so the mail of a file dropped after the storm and a stop during the next one take no
# longer than usual.
rm -rf "$work/storm"
read -r folders mail_s stop_s < <(/usr/bin/python3 bench/rename_storm.py \
    --service "$build/service/QuarvisService" --smtp-server tests/support/smtp/smtp_server.py \
    --work "$work/storm")
printf "rename storm, 30000 renames in %d folders: drop to mail %6.2f s (goal <= 3 s), stop %6.2f s (goal <= 1 s)\n" \
    "$folders" "$mail_s" "$stop_s"
