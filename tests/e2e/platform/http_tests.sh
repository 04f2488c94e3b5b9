#!/usr/bin/env bash
# Runs the HTTP client's test program against local test servers:
#   http_tests.sh native TEST_EXE SUPPORT_FOLDER [GTEST_OPTIONS...]
#   http_tests.sh wine   TEST_EXE SUPPORT_FOLDER TRUST_CA_EXE [GTEST_OPTIONS...]
# SUPPORT_FOLDER is tests/support. Natively the test CA is trusted through SSL_CERT_FILE; under
# Wine (inside scripts/wine/session.sh) TRUST_CA_EXE (tests/wine/platform/trust_test_ca.cpp)
# puts it among the prefix's trusted roots for the run.
set -euo pipefail

mode=$1
test_program=$2
support=$3
shift 3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-http-test.XXXXXX")
server_pids=()
trust_program=""
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "$trust_program" ]; then
        "$runner" "$trust_program" remove "$(windows_path "$work/certs/ca.pem")" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

sh "$support/smtp/make_ca.sh" "$work/certs" >/dev/null

# shellcheck source=tests/support/test_servers.sh
source "$support/test_servers.sh"
start_server() {  # NAME OPTIONS...
    start_test_server "$1" "$support/http/token_server.py" --requests "$work/requests.log" "${@:2}"
}

# shellcheck disable=SC2046  # the certificate options are meant to split
{
    start_server TOKEN $(server_certificate server) --client 'quarvis-app:g&h=i+j %k/ü'
    start_server PLAIN
    start_server WRONGHOST $(server_certificate wronghost)
    start_server SELFSIGNED $(server_certificate selfsigned)
    start_server LARGE $(server_certificate server) --body-bytes 100000
    start_server HANG $(server_certificate server) --hang
}
names=(TOKEN PLAIN WRONGHOST SELFSIGNED LARGE HANG)
wait_for_test_servers "${names[@]}"
for name in "${names[@]}"; do
    export "QUARVIS_HTTP_PORT_$name=$(cat "$work/$name.port")"
done
# A port that nobody listens on: taken and given back.
QUARVIS_HTTP_PORT_CLOSED=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export QUARVIS_HTTP_PORT_CLOSED

case $mode in
native)
    export SSL_CERT_FILE="$work/certs/ca.pem" QUARVIS_HTTP_REQUEST_LOG="$work/requests.log"
    # No proxy of the machine may stand between the test and its servers.
    unset https_proxy HTTPS_PROXY http_proxy all_proxy ALL_PROXY
    "$test_program" "$@"
    ;;
wine)
    : "${WINEPREFIX:?run inside scripts/wine/session.sh}"
    # shellcheck source=tests/wine/lib.sh
    source "$(dirname "$0")/../../wine/lib.sh"
    runner="$(dirname "$0")/../../../scripts/wine/run.sh"
    trust_program=$1
    shift
    "$runner" "$trust_program" add "$(windows_path "$work/certs/ca.pem")"
    QUARVIS_HTTP_REQUEST_LOG=$(windows_path "$work/requests.log")
    export QUARVIS_HTTP_REQUEST_LOG
    bash "$(dirname "$0")/../../wine/gtest_run.sh" "$runner" "$test_program" "$@"
    ;;
*)
    echo "http_tests.sh: mode native or wine, not $mode" >&2
    exit 2
    ;;
esac
