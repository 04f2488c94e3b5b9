#!/usr/bin/python3
"""A storm of folder renames in a large watched tree, against the real QuarvisService: the time
from a file dropped after the storm to its mail, and then from a stop to the service's end.

  rename_storm.py --service EXE --smtp-server smtp_server.py --work DIR
                  [--tops 300] [--below 200] [--renames 30000]

The tree has tops x below folders (and the tops themselves); the storm renames `renames` of the
lower folders, one after the other, as a scanner that reorganises its quarantine would. Each
rename costs the service what it moved, so neither the drop's mail (goal: within about 3 s)
nor the stop (goal: within about 1 s) may wait for the storm's bookkeeping. Prints
"FOLDERS mail_s stop_s" on standard output.
"""
import argparse
import signal
import sys
import time
from pathlib import Path

from drop_latency import Mailbox, end_service, start_service, wait_for


def watched_folders(pid):
    """The inotify watches the process holds (Linux: one line per watch in fdinfo)."""
    count = 0
    for info in Path(f"/proc/{pid}/fdinfo").iterdir():
        try:
            count += info.read_text().count("inotify wd:")
        except OSError:
            pass
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--service", required=True)
    parser.add_argument("--smtp-server", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--tops", type=int, default=300)
    parser.add_argument("--below", type=int, default=200)
    parser.add_argument("--renames", type=int, default=30000)
    args = parser.parse_args()

    work = Path(args.work).resolve()
    quarantine = work / "q"
    lower = [quarantine / f"t{top}" / f"s{index}"
             for top in range(args.tops) for index in range(args.below)]
    for folder in lower:
        folder.mkdir(parents=True)
    smtp, service, maildir = start_service(args.service, args.smtp_server, work, 120, "on")
    try:
        wait_for(lambda: watched_folders(service.pid) >= len(lower), 120,
                 "the watches of the whole tree")
        for folder in lower[:args.renames]:
            folder.rename(folder.with_name(folder.name + "r"))
        dropped = time.monotonic()
        (quarantine / "drop-after-storm.bin").write_bytes(b"x")
        mailbox = Mailbox(maildir)

        def mailed():
            mailbox.poll()
            return "drop-after-storm.bin" in mailbox.mailed
        wait_for(mailed, 240, "the mail of the drop after the storm")
        mail_s = mailbox.mailed["drop-after-storm.bin"] - dropped
        # Another storm, and the stop in the middle of its bookkeeping.
        for folder in lower[:args.renames]:
            renamed = folder.with_name(folder.name + "r")
            renamed.rename(folder)
        stopped = time.monotonic()
        service.send_signal(signal.SIGTERM)
        service.wait(120)
        stop_s = time.monotonic() - stopped
        if service.returncode != 0:
            sys.exit(f"rename_storm: the service ended with {service.returncode}")
        print(f"{len(lower) + args.tops} {mail_s:.2f} {stop_s:.2f}")
    finally:
        end_service(smtp, service)


if __name__ == "__main__":
    main()
