#!/usr/bin/python3
"""Drop-to-mail latency of the real QuarvisService: the time from a file landing in the watched
folder to the mail that lists it being accepted by a local SMTP server (tests/support/smtp).

  drop_latency.py --service EXE --smtp-server smtp_server.py --work DIR --notify on|off
                  [--drops 20] [--qcheck 120]

Notifications on: one drop at a time, each after a random pause of 0.5 to 2 s once the previous
one was mailed. Notifications off ("QNotify=N"): only the timed checks find the drops, so the
drops land at random moments spread over two check intervals, as files reach a real quarantine,
and each is timed to the mail that lists it (one run of about three intervals instead of one
interval per drop). Prints "median_s MAX_s" on standard output.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.01)
    sys.exit(f"drop_latency: {what} did not happen within {seconds} s")


class Mailbox:
    """Notes when each mail appears and which dropped files it lists."""

    def __init__(self, folder):
        self.folder = folder
        self.seen = set()
        self.mailed = {}  # file name -> monotonic time its mail was seen

    def poll(self):
        if not self.folder.is_dir():
            return
        now = time.monotonic()
        for body in self.folder.glob("*.body.txt"):
            if body.name in self.seen:
                continue
            self.seen.add(body.name)
            for line in body.read_text(errors="replace").splitlines():
                name = line.strip().lstrip("+").strip()
                if name.startswith("drop") and name not in self.mailed:
                    self.mailed[name] = now


def start_service(service_program, smtp_server, work, qcheck, notify):
    """An SMTP test server and the service watching work/q; returns (smtp, service, maildir)."""
    quarantine, maildir = work / "q", work / "mail"
    quarantine.mkdir(parents=True, exist_ok=True)
    port_file = work / "smtp.port"
    smtp = subprocess.Popen(
        ["/usr/bin/python3", smtp_server, "--stop-on-eof", "--port-file", str(port_file),
         "--maildir", str(maildir)],
        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: port_file.is_file() and port_file.read_text().strip().isdigit(), 20,
             "the SMTP server's start")
    (work / "hklm.reg").write_text(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\n"
        f'"InstallDir"="{work}"\n"LogDir"="{work}"\n"Database"="{work}/snapshot.txt"\n')
    settings = ["[General]", f"QCheck={qcheck}", f"QPath={quarantine}",
                "QNotify=" + ("N" if notify == "off" else "Y"),
                "[SMTP]", "SMTPServer=127.0.0.1", f"SMTPPort={port_file.read_text().strip()}",
                "TLSIndex=0", "From=quarvis@localhost", "To=admin@localhost",
                "Subject=Quarantaene", "Message=%c"]
    (work / "ServiceQuarvis.ini").write_text("\r\n".join(settings) + "\r\n")
    service = subprocess.Popen([service_program],
                               env=dict(os.environ, QUARVIS_HKLM=str(work / "hklm.reg")),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return smtp, service, maildir


def end_service(smtp, service):
    if service.poll() is None:
        service.terminate()
        service.wait()
    smtp.stdin.close()
    smtp.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--service", required=True)
    parser.add_argument("--smtp-server", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--notify", choices=("on", "off"), required=True)
    parser.add_argument("--drops", type=int, default=20)
    parser.add_argument("--qcheck", type=int, default=120)
    args = parser.parse_args()

    work = Path(args.work).resolve()
    quarantine = work / "q"
    smtp, service, maildir = start_service(args.service, args.smtp_server, work, args.qcheck,
                                           args.notify)
    try:
        time.sleep(1)  # its watches are set up when its loop starts

        mailbox = Mailbox(maildir)
        dropped = {}
        if args.notify == "on":
            for index in range(args.drops):
                time.sleep(random.uniform(0.5, 2.0))
                name = f"drop{index}.bin"
                dropped[name] = time.monotonic()
                (quarantine / name).write_bytes(b"x")

                def mailed(name=name):
                    mailbox.poll()
                    return name in mailbox.mailed
                wait_for(mailed, 3 * args.qcheck, f"the mail of {name}")
        else:
            start = time.monotonic()
            moments = sorted(random.uniform(0, 2 * args.qcheck) for _ in range(args.drops))
            for index, moment in enumerate(moments):
                while time.monotonic() < start + moment:
                    mailbox.poll()
                    time.sleep(0.01)
                name = f"drop{index}.bin"
                dropped[name] = time.monotonic()
                (quarantine / name).write_bytes(b"x")

            def all_mailed():
                mailbox.poll()
                return all(name in mailbox.mailed for name in dropped)
            wait_for(all_mailed, 3 * args.qcheck, "the mails of all drops")
        if service.poll() is not None:
            sys.exit("drop_latency: the service ended during the measurement")
        latencies = [mailbox.mailed[name] - dropped[name] for name in dropped]
        print(f"{statistics.median(latencies):.2f} {max(latencies):.2f}")
    finally:
        end_service(smtp, service)


if __name__ == "__main__":
    main()
