#!/usr/bin/env bash
# Builds and runs the test suites of `make test`, then prints the summary that CI reads:
#   scripts/test.sh [native] [win32] [win64]      (no argument: all three, in this order)
#   native  the Linux debug build with sanitizers: unit, platform and end-to-end suites
#   win32   the product: the 32-bit Windows programs and their tests under 32-bit Wine (through
#           qemu-user where the kernel runs no 32-bit code, see scripts/wine/wine32.sh)
#   win64   the same sources built for 64-bit Windows, under 64-bit Wine
# Every suite runs even when an earlier one failed. The summary has one line per suite, a line
# per skipped test naming it and its reason, and ends with "<n> passed, <n> failed, <n> skipped"
# alone on the last line, counted over every test. A suite that could not run (its build failed,
# it ran no test at all, or the 32-bit programs cannot run here) counts as one failed test
# there. A green run thus always includes the product build. Where the 32-bit programs cannot
# run and that is accepted, QUARVIS_ALLOW_NO_WIN32=1 lets that suite be skipped: its line then
# still says it was not run. Skipped tests keep the run green, but are always listed.
# The build trees are build/<suite>, the presets' own; QUARVIS_BUILD_ROOT=DIR puts them under
# DIR instead (for a second tree beside them).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
source scripts/jobs.sh
build_root=${QUARVIS_BUILD_ROOT:-build}
results=$build_root/test-results
mkdir -p "$results"
results=$(realpath "$results")

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(native win32 win64)

declare -A describe=(
  [native]="native (Linux)"
  [win32]="win32 (the product: 32-bit programs under 32-bit Wine)"
  [win64]="win64 (64-bit build under 64-bit Wine)"
)
summary=()
total_passed=0
total_failed=0
total_skipped=0

# From ctest's JUnit report: "<ran> <passed> <failed> <skipped>" on the first line, then one line
# per skipped test with its reason: GoogleTest's skip message, the names of the cases a Wine
# program skipped, or the last line a skipped script printed.
count_junit() {
  /usr/bin/python3 - "$1" <<'PY'
import re
import sys
import xml.etree.ElementTree as tree

def reason(case):
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines()]
    lines = [line for line in lines if line]
    for line in lines:
        if line.startswith("Skipped cases of a passed run: "):
            return "cases skipped: " + line.split(": ", 1)[1]
    for before, line in zip(lines, lines[1:]):
        if re.search(r":\d+: Skipped$", before):
            return line
    marker = case.find("skipped")
    if marker is not None and marker.get("message") and not lines:
        return marker.get("message")
    return lines[-1] if lines else "no reason given"

suite = tree.parse(sys.argv[1]).getroot()
cases = suite.findall("testcase")
failed = [case for case in cases
          if case.get("status") == "fail" or case.find("failure") is not None]
skipped = [case for case in cases if case not in failed and (
    case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None)]
print(len(cases) - len(skipped), len(cases) - len(skipped) - len(failed), len(failed),
      len(skipped))
for case in skipped:
    print(f"  skipped: {case.get('name')} ({reason(case)})")
PY
}

# record SUITE SECONDS RAN PASSED FAILED SKIPPED
record() {
  summary+=("${describe[$1]}: $3 tests ran, $4 passed, $5 failed, $6 skipped ($2 s)")
  total_passed=$((total_passed + $4))
  total_failed=$((total_failed + $5))
  total_skipped=$((total_skipped + $6))
}

# not_run SUITE REASON [route]: counts as one failure, unless it is the product's missing
# 32-bit route and that is accepted.
not_run() {
  local line="${describe[$1]}: NOT RUN: $2"
  if [ "${3:-}" = route ] && [ "${QUARVIS_ALLOW_NO_WIN32:-}" = 1 ]; then
    summary+=("$line (accepted by QUARVIS_ALLOW_NO_WIN32=1)")
  else
    summary+=("$line (counted as 1 failed)")
    total_failed=$((total_failed + 1))
  fi
}

build() {
  local preset=$1
  shift
  echo "== $preset: build" >&2
  # QUARVIS_TESTS=ON: a tree configured for the programs alone keeps it off in its cache, and
  # would then pass with nothing run.
  cmake --preset "$preset" -B "$build_root/$preset" -DQUARVIS_TESTS=ON "$@" >/dev/null &&
    cmake --build "$build_root/$preset"
}

# run_ctest SUITE STARTED COMMAND...: COMMAND runs ctest; the report and the rule that a suite
# without tests is an error are added here.
run_ctest() {
  local suite=$1 started=$2 report=$results/$1.xml
  shift 2
  rm -f "$report"
  echo "== $suite: tests" >&2
  "$@" --no-tests=error --output-junit "$report"
  local status=$? seconds=$((SECONDS - started)) report_lines counts skips
  if [ -s "$report" ] && report_lines=$(count_junit "$report"); then
    counts=$(head -n 1 <<<"$report_lines")
    skips=$(tail -n +2 <<<"$report_lines")
    if [ "$(cut -d' ' -f1 <<<"$counts")" = 0 ]; then
      # Nothing ran: every test skipped is no pass either.
      not_run "$suite" "no test ran (ctest exited with $status)"
    else
      # shellcheck disable=SC2086
      record "$suite" "$seconds" $counts
      # ctest may fail without a failed test case (a fixture, a crash of ctest itself).
      if [ "$status" -ne 0 ] && [ "$(cut -d' ' -f3 <<<"$counts")" = 0 ]; then
        summary[-1]+="; ctest exited with $status (counted as 1 failed)"
        total_failed=$((total_failed + 1))
      fi
    fi
    [ -z "$skips" ] || summary+=("$skips")
  else
    not_run "$suite" "ctest exited with $status and reported no results"
  fi
}

for suite in "${suites[@]}"; do
  started=$SECONDS
  case $suite in
    native)
      if build native; then
        run_ctest native "$started" ctest --test-dir "$build_root/native" --output-on-failure \
          -j "$QUARVIS_JOBS"
      else
        not_run native "the build failed"
      fi
      ;;
    win32)
      if ! build win32; then
        not_run win32 "the build failed"
      elif ! route=$(scripts/wine/wine32.sh --check 2>&1); then
        echo "$route" >&2
        reason=$(grep '^wine32: ' <<<"$route" | tail -n 1)
        not_run win32 "${reason#wine32: }" route
      else
        describe[win32]+=" [32-bit code: $route]"
        run_ctest win32 "$started" scripts/wine/session.sh --arch win32 \
          ctest --test-dir "$build_root/win32" --output-on-failure -L wine
      fi
      ;;
    win64)
      if build win64; then
        run_ctest win64 "$started" scripts/wine/session.sh --arch win64 \
          ctest --test-dir "$build_root/win64" --output-on-failure -L wine
      else
        not_run win64 "the build failed"
      fi
      ;;
    *)
      echo "test.sh: unknown suite $suite (native, win32, win64)" >&2
      exit 2
      ;;
  esac
done

echo
echo "== Test summary"
printf '%s\n' "${summary[@]}"
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
[ "$total_failed" -eq 0 ]
