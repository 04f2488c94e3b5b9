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

# start_server NAME OPTIONS...: starts a server in the background; its port lands in $work/NAME.port.
start_server() {
    local name=$1
    shift
    /usr/bin/python3 "$smtp_folder/smtp_server.py" --port-file "$work/$name.port" \
        --maildir "$work/$name.mail" "$@" >"$work/$name.log" 2>&1 &
    server_pids+=($!)
}
certificate() { echo --cert "$work/certs/$1.pem" --key "$work/certs/$1.key"; }

# shellcheck disable=SC2046  # the certificate options are meant to split
{
    start_server implicit --tls implicit $(certificate server)
    start_server starttls --tls starttls $(certificate server)
    start_server wronghost --tls implicit $(certificate wronghost)
    start_server selfsigned --tls implicit $(certificate selfsigned)
    start_server silent --silent
}

for name in implicit starttls wronghost selfsigned silent; do
    for _ in $(seq 200); do
        [ -s "$work/$name.port" ] && break
        sleep 0.05
    done
    if [ ! -s "$work/$name.port" ]; then
        echo "tls_tests.sh: the $name server did not start:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
done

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
