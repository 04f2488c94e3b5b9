#!/usr/bin/env bash
# Runs the mail login test program under Wine against local stand-ins (see mail_login_test.cpp).
# Run by ctest inside scripts/wine/session.sh:
#   mail_login_tests.sh TEST_EXE TRUST_CA_EXE SUPPORT_FOLDER [GTEST_OPTIONS...]
set -euo pipefail

test_program=$1
trust_program=$2
support=$3
shift 3
: "${WINEPREFIX:?run inside scripts/wine/session.sh}"

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvis-mail-login-test.XXXXXX")
server_pids=()
runner="$(dirname "$0")/../../../scripts/wine/run.sh"
trusted=no
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ $trusted = no ] || "$runner" "$trust_program" remove "$(windows_path "$work/certs/ca.pem")" || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=tests/support/test_servers.sh
source "$support/test_servers.sh"

sh "$support/smtp/make_ca.sh" "$work/certs" >/dev/null
smtp() {  # NAME OPTIONS...
    start_test_server "$1" "$support/smtp/smtp_server.py" --maildir "$work/$1.mail" "${@:2}"
}
# shellcheck disable=SC2046  # the certificate options are meant to split
{
    smtp PLAIN --tls starttls $(server_certificate server) --auth plain-only --auth-required \
        --credentials 'alice:Gehe1m Wort!'
    start_test_server TOKEN "$support/http/token_server.py" $(server_certificate server) \
        --tokens "$work/tokens"
    smtp HOSTED --tls starttls $(server_certificate server) --auth xoauth2 --auth-required \
        --tokens "$work/tokens"
}
wait_for_test_servers PLAIN TOKEN HOSTED
for name in PLAIN TOKEN HOSTED; do
    export "QUARVIS_MAIL_PORT_$name=$(cat "$work/$name.port")"
done
export QUARVIS_MAIL_FOLDER_PLAIN QUARVIS_MAIL_FOLDER_HOSTED
QUARVIS_MAIL_FOLDER_PLAIN=$(windows_path "$work/PLAIN.mail")
QUARVIS_MAIL_FOLDER_HOSTED=$(windows_path "$work/HOSTED.mail")

"$runner" "$trust_program" add "$(windows_path "$work/certs/ca.pem")"
trusted=yes
bash "$(dirname "$0")/../gtest_run.sh" "$runner" "$test_program" "$@"
