#!/bin/bash
# Builds native-release and runs every benchmark of the service, printing tables:
#  1. one check over generated trees beside `find TREE -type f | LC_ALL=de_DE.UTF-8 sort -f`
#     (the same listing in the same order by standard tools), with the ratio and peak memory;
#  2. the CPU time of the idle loop over a minute;
#  3. the micro-benchmarks (sorting, snapshot encoding, the splash's water update per frame).
# Usage: bench/run.sh [--sizes "1000 100000 1000000"] [--idle-seconds 60]
# QUARVIS_BENCH_BUILD=dir uses that (configured) build folder instead of build/native-release.
set -euo pipefail

sizes="1000 100000 1000000"
idle_seconds=60
while [ $# -gt 0 ]; do
    case "$1" in
        --sizes) sizes=$2; shift 2 ;;
        --idle-seconds) idle_seconds=$2; shift 2 ;;
        *) echo "usage: $0 [--sizes \"N ...\"] [--idle-seconds S]" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVIS_BENCH_BUILD:-$repo/build/native-release}
cd "$repo"
if [ -z "${QUARVIS_BENCH_BUILD:-}" ] && [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset native-release >/dev/null
fi
cmake --build "$build" --target quarvis_check_once quarvis_snapshot_bench quarvis_water_bench QuarvisService -j2 \
    >/dev/null

if ! locale -a | grep -qix 'de_DE.utf-\?8'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# The snapshot order is the user's locale; both sides sort in German.
german="LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8"

work=$(mktemp -d /tmp/quarvis-bench.XXXXXX)
service_pid=""
cleanup() {
    [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" || true
    rm -rf "$work"
}
trap cleanup EXIT

# N files in folders of 1000, names in mixed case so that the case-blind order matters.
make_tree() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "Ordner%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder)
    open(os.path.join(folder, ("Datei%07d.bin" if i % 2 else "datei%07d.BIN") % i), "w").close()
PY
}

# Prints "seconds peak_kib" of a command (GNU time), the command's output discarded.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}

echo "One check beside find | sort -f (warm caches; ratio = check / find+sort)"
printf "%10s | %14s %9s | %14s %14s %9s | %7s\n" files "find+sort ms" "peak MiB" \
    "first check ms" "steady ms" "peak MiB" ratio
for n in $sizes; do
    tree="$work/tree$n"
    make_tree "$tree" "$n"
    find "$tree" -type f >/dev/null  # the same warm cache for both sides
    read -r fs_seconds fs_kib < <(measure bash -c "find '$tree' -type f | $german sort -f")
    env $german "$build/bench/quarvis_check_once" "$tree" "$work/check" >"$work/check.out"
    first=$(awk '/^first_ms/ {print $2}' "$work/check.out")
    steady=$(awk '/^steady_ms/ {print $2}' "$work/check.out")
    peak=$(awk '/^peak_kib/ {print $2}' "$work/check.out")
    awk -v n="$n" -v fs="$fs_seconds" -v fk="$fs_kib" -v first="$first" -v steady="$steady" \
        -v peak="$peak" 'BEGIN {
            fsms = fs * 1000; if (fsms < 10) fsms = 10  # GNU time counts in 10 ms steps
            printf "%10d | %14.0f %9.1f | %14.0f %14.0f %9.1f | %7.2f\n",
                   n, fs * 1000, fk / 1024, first, steady, peak / 1024, steady / fsms }'
    rm -rf "$tree" "$work/check"
done

echo
echo "Idle loop: CPU time of QuarvisService over ${idle_seconds} s (no check due)"
mkdir -p "$work/idle/q"
cat >"$work/idle/hklm.reg" <<REG
[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]
"InstallDir"="$work/idle"
"LogDir"="$work/idle"
"Database"="$work/idle/snapshot.txt"
REG
printf '[General]\r\nQCheck=100000\r\nQPath=%s\r\n' "$work/idle/q" >"$work/idle/ServiceQuarvis.ini"
env $german QUARVIS_HKLM="$work/idle/hklm.reg" "$build/service/QuarvisService" &
service_pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$service_pid/stat"; }
before=$(ticks)
sleep "$idle_seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle_seconds" \
    'BEGIN { if (t == 0) printf "below one clock tick (%d ms) of CPU in %d s\n", 1000 / hz, s
             else printf "%d ms CPU in %d s = %.3f %% of one core\n", t * 1000 / hz, s, t / hz / s * 100 }'
kill -TERM "$service_pid"
wait "$service_pid"
service_pid=""

echo
echo "Micro-benchmarks"
"$build/bench/quarvis_snapshot_bench"

echo
echo "Splash water simulation, per frame (frames per second of the running splash: bench/splash_fps.sh)"
"$build/bench/quarvis_water_bench"
