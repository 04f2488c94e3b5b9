#!/bin/bash
# Demo of the monitoring service: a local SMTP sink, a demo quarantine folder and QuarvisService
# watching it. Drops a file into the folder, prints the mail that arrives and keeps watching
# (printing every further mail) until Ctrl-C.
#   scripts/demo.sh          watch until Ctrl-C
#   scripts/demo.sh --once   exit after the first mail: 0 when it came within 30 s, 1 otherwise
# QUARVIS_SERVICE_BIN=path runs that QuarvisService instead of building native-release.
set -euo pipefail

once=false
case "${1:-}" in
    --once) once=true ;;
    "") ;;
    *) echo "usage: $0 [--once]" >&2; exit 2 ;;
esac

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/native-release"
service=${QUARVIS_SERVICE_BIN:-$build/service/QuarvisService}
python=/usr/bin/python3   # the interpreter that has aiosmtpd

cd "$repo"
if [ -z "${QUARVIS_SERVICE_BIN:-}" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "== Configuring native-release"
        cmake --preset native-release >/dev/null
    fi
    echo "== Building QuarvisService (native-release)"
    source scripts/jobs.sh
    cmake --build "$build" --target QuarvisService >/dev/null
fi

demo=$(mktemp -d /tmp/quarvis-demo.XXXXXX)
server_pid=""
service_pid=""
cleanup() {
    trap - EXIT INT TERM
    [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

quarantine="$demo/Quarantäne"
mkdir -p "$quarantine" "$demo/install" "$demo/log" "$demo/db" "$demo/mail"

echo "== Starting the SMTP sink on 127.0.0.1"
"$python" "$repo/tests/support/smtp/smtp_server.py" --port-file "$demo/port" \
    --maildir "$demo/mail" >/dev/null &
server_pid=$!
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
[ -s "$demo/port" ] || { echo "the SMTP sink did not start" >&2; exit 1; }
port=$(cat "$demo/port")

cat > "$demo/hklm.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]
"InstallDir"="$demo/install"
"LogDir"="$demo/log"
"Database"="$demo/db/snapshot.txt"
REG
cat > "$demo/install/ServiceQuarvis.ini" <<INI
[General]
QCheck=2
QPath=$quarantine
PassEncrypt=0
[SMTP]
From=Quarvis Demo <quarvis@localhost>
To=admin@localhost
SMTPServer=127.0.0.1
SMTPPort=$port
TLSIndex=0
Subject=Quarantäne hat sich geändert
Message=Im Quarantäne-Ordner %s hat sich etwas geändert:%n%c%nBitte prüfen.
[Debug]
Debug=Y
INI
chmod 600 "$demo/install/ServiceQuarvis.ini"

echo "== Starting QuarvisService (check every 2 s, debug log $demo/log/ServiceQuarvis.log)"
# Dates in the debug log follow the regional settings; show them as a German installation would.
service_locale=${LANG:-C.UTF-8}
locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && service_locale=de_DE.UTF-8
LANG=$service_locale LC_ALL=$service_locale QUARVIS_HKLM="$demo/hklm.reg" "$service" &
service_pid=$!

sleep 1
echo "== Dropping a file into $quarantine"
echo "EICAR" > "$quarantine/verdaechtig.exe"

shown=0
show_new_mails() {
    local mail
    for mail in "$demo"/mail/*.eml; do
        [ -e "$mail" ] || return 0
        local number=${mail##*/}
        number=$((10#${number%.eml}))
        if [ "$number" -gt "$shown" ]; then
            local stem=${mail%.eml}
            echo "== Mail $number"
            # Headers as sent, then subject and text decoded (the sink stores both).
            tr -d '\r' < "$mail" | sed -n '/^$/q; /^\(Date\|From\|To\):/p'
            echo "Subject: $(cat "$stem.subject.txt")"
            echo
            cat "$stem.body.txt"
            echo
            shown=$number
        fi
    done
}

for _ in $(seq 300); do
    show_new_mails
    [ "$shown" -gt 0 ] && break
    kill -0 "$service_pid" 2>/dev/null || { echo "QuarvisService ended" >&2; exit 1; }
    sleep 0.1
done
if [ "$shown" -eq 0 ]; then
    echo "no mail within 30 s" >&2
    exit 1
fi
echo "== Debug log so far ($demo/log/ServiceQuarvis.log)"
tr -d '\r' < "$demo/log/ServiceQuarvis.log" | tail -n 12
if $once; then
    exit 0
fi

echo "== Watching $quarantine: add or remove files there; Ctrl-C ends the demo"
while kill -0 "$service_pid" 2>/dev/null; do
    show_new_mails
    sleep 0.5
done
# Ctrl-C reaches the service too; it stops cleanly with status 0.
status=0
wait "$service_pid" || status=$?
service_pid=""
echo "== QuarvisService stopped (status $status)"
exit "$status"
