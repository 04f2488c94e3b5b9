#!/usr/bin/env bash
# Runs the SChannel test program against local SMTP test servers. Run by ctest inside
# scripts/wine/session.sh (which provides WINEPREFIX):
#   tls_tests.sh TLS_TEST_EXE SMTP_TEST_FOLDER [GTEST_OPTIONS...]
# SMTP_TEST_FOLDER holds smtp_server.py and make_ca.sh.
set -euo pipefail

test_program=$1
smtp_folder=$2
: "${WINEPREFIX:?run inside scripts/wine/session.sh}"

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-tls-test.XXXXXX")
server_pids=()
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/../lib.sh"

sh "$smtp_folder/make_ca.sh" "$work/certs" >/dev/null

# shellcheck source=tests/support/test_servers.sh
source "$smtp_folder/../test_servers.sh"
start_server() {  # NAME OPTIONS...
    start_test_server "$1" "$smtp_folder/smtp_server.py" --maildir "$work/$1.mail" "${@:2}"
}

# shellcheck disable=SC2046  # the certificate options are meant to split
{
    start_server implicit --tls implicit $(server_certificate server)
    start_server starttls --tls starttls $(server_certificate server)
    start_server wronghost --tls implicit $(server_certificate wronghost)
    start_server selfsigned --tls implicit $(server_certificate selfsigned)
    start_server silent --silent
}
wait_for_test_servers implicit starttls wronghost selfsigned silent

export QUARVIS_TLS_CA_FILE QUARVIS_TLS_MAIL_FOLDER
QUARVIS_TLS_CA_FILE=$(windows_path "$work/certs/ca.pem")
QUARVIS_TLS_MAIL_FOLDER=$(windows_path "$work/starttls.mail")
export QUARVIS_TLS_PORT_IMPLICIT QUARVIS_TLS_PORT_STARTTLS QUARVIS_TLS_PORT_WRONGHOST \
    QUARVIS_TLS_PORT_SELFSIGNED QUARVIS_TLS_PORT_SILENT
QUARVIS_TLS_PORT_IMPLICIT=$(cat "$work/implicit.port")
QUARVIS_TLS_PORT_STARTTLS=$(cat "$work/starttls.port")
QUARVIS_TLS_PORT_WRONGHOST=$(cat "$work/wronghost.port")
QUARVIS_TLS_PORT_SELFSIGNED=$(cat "$work/selfsigned.port")
QUARVIS_TLS_PORT_SILENT=$(cat "$work/silent.port")

bash "$(dirname "$0")/../gtest_run.sh" "$(dirname "$0")/../../../scripts/wine/run.sh" \
    "$test_program" "${@:3}"
