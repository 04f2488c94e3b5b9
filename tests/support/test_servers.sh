# Shell helpers for suites that start the Python test servers of this folder, sourced by them.
# The suite sets $work (its scratch folder, which holds the certificates made by
# smtp/make_ca.sh in $work/certs) and declares server_pids=() for its clean-up.
# shellcheck shell=bash

# start_test_server NAME SCRIPT OPTIONS...: starts SCRIPT in the background; its port lands in
# $work/NAME.port, its output in $work/NAME.log.
start_test_server() {
    local name=$1 script=$2
    shift 2
    /usr/bin/python3 "$script" --port-file "$work/$name.port" "$@" >"$work/$name.log" 2>&1 &
    server_pids+=($!)
}

# The options that give a server the certificate NAME of make_ca.sh.
server_certificate() { echo --cert "$work/certs/$1.pem" --key "$work/certs/$1.key"; }

# wait_for_test_servers NAME...: until each has written its port; a server that does not come
# up within 10 s fails the suite with its output.
wait_for_test_servers() {
    local name
    for name in "$@"; do
        for _ in $(seq 200); do
            [ -s "$work/$name.port" ] && break
            sleep 0.05
        done
        if [ ! -s "$work/$name.port" ]; then
            echo "the $name test server did not start:" >&2
            cat "$work/$name.log" >&2
            exit 1
        fi
    done
}
