#!/usr/bin/env bash
# Runs one cross-built GoogleTest program under Wine as a single ctest entry:
#   gtest_run.sh EMULATOR TEST_EXE [GTEST_OPTIONS...]
# GoogleTest exits 0 when cases were skipped, so ctest would report the program "Passed": a run
# that passed with skipped cases names them (see report_skipped_cases), and ctest reports the
# entry as skipped.
set -uo pipefail
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/lib.sh"

output=$(mktemp "${TMPDIR:-/tmp}/quarvis-gtest.XXXXXX")
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
[ "$status" -ne 0 ] || report_skipped_cases "$output"
exit "$status"
