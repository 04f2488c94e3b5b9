#!/usr/bin/python3
"""Faults around the service's files, end to end: the real QuarvisService program against the
real SMTP test server, with the harness of service_e2e.py.

Usage: file_faults_e2e.py PATH/TO/QuarvisService [unittest options]
"""

import os
import socket
import stat

import service_e2e
from service_e2e import ServiceTestCase, wait_for

SETTINGS = ("install", "ServiceQuarvis.ini")
STALE_TEMPORARY = ".~4194999-1.tmp"  # a writer's pid above every pid_max: long gone


def settings_path(install):
    return os.path.join(install.root, *SETTINGS)


def reencode_settings(encoding, mark):
    def prepare(test):
        path = settings_path(test.install)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "wb") as f:
            f.write(mark + text.replace("\n", "\r\n").encode(encoding))
    return prepare


def plant_link(test):
    test.victim = os.path.join(test.install.root, "victim.txt")
    with open(test.victim, "w") as f:
        f.write("wertvoll\n")
    os.symlink(test.victim, test.install.snapshot)


def link_was_replaced(test):
    with open(test.victim) as f:
        test.assertEqual(f.read(), "wertvoll\n")
    test.assertFalse(os.path.islink(test.install.snapshot))


def not_writable_by_others(test):
    # The log's folder is the service's own making: writable by others, it would let them plant
    # a link at the log's name.
    for path in (test.install.snapshot, test.install.log, os.path.dirname(test.install.log)):
        mode = stat.S_IMODE(os.stat(path).st_mode)
        test.assertEqual(mode & 0o022, 0, "%s is %o" % (path, mode))


def plant_link_at_log(test):
    test.victim = os.path.join(test.install.root, "victim.txt")
    with open(test.victim, "w") as f:
        f.write("wertvoll\n")
    os.makedirs(os.path.dirname(test.install.log))
    os.symlink(test.victim, test.install.log)


def victim_untouched(test):
    with open(test.victim) as f:
        test.assertEqual(f.read(), "wertvoll\n")


def nothing(test):
    pass


def bind_socket(path):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.close()  # the socket file stays


def null_device(path):
    os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))


def may_make_devices(folder):
    """Only root makes device files, and in some containers not even root."""
    probe = os.path.join(folder, "null")
    try:
        null_device(probe)
    except PermissionError:
        return False
    os.unlink(probe)
    return True


# name, settings, preparation, umask of the service, expected: "mail" and a check afterwards, or
# ("fail", text of the error, a check afterwards)
def fault_cases():
    return [
        ("template width beyond the bound", {"Message": "%999999999s"}, nothing, None,
         ("fail", "ung\u00fcltig oder nicht kompatibel mit Argument", nothing)),
        ("template precision beyond the bound", {"Message": "%.2147483647s"}, nothing, None,
         ("fail", "ung\u00fcltig oder nicht kompatibel mit Argument", nothing)),
        ("link planted at the log's name", {}, plant_link_at_log, None,
         ("fail", "ServiceQuarvis.log kann nicht geschrieben werden: keine gew\u00f6hnliche "
                  "Datei, sondern ein symbolischer Link", victim_untouched)),
        ("settings file in UTF-16 LE", {}, reencode_settings("utf-16-le", b"\xff\xfe"), None,
         ("mail", nothing)),
        ("settings file in UTF-16 BE", {}, reencode_settings("utf-16-be", b"\xfe\xff"), None,
         ("mail", nothing)),
        ("umask 000", {}, nothing, 0o000, ("mail", not_writable_by_others)),
        ("link planted at the snapshot's name", {}, plant_link, None, ("mail", link_was_replaced)),
    ]


class FileFaultTest(ServiceTestCase):
    def test_file_faults(self):
        for number, (name, settings, prepare, mask, expected) in enumerate(fault_cases()):
            with self.subTest(name):
                self.begin("fault%d" % number)
                server = self.server()
                self.install.settings(SMTPPort=str(server.port), **settings)
                prepare(self)
                self.install.put("neu.exe")
                previous = os.umask(mask) if mask is not None else None
                try:
                    self.start_service()
                finally:
                    if previous is not None:
                        os.umask(previous)
                if expected[0] == "fail":
                    self.assertIn(expected[1], self.wait_for_failure())
                    self.assertEqual(server.mails(), [])
                    expected[2](self)
                    continue
                self.wait_for_mails(server, 1)
                self.assertEqual(server.mail(0)["subject"], "Quarantäne geändert")
                wait_for(lambda: self.install.snapshot_entries() != [], what="the snapshot")
                self.assertEqual(self.stop_service(), 0, self.stderr())
                expected[1](self)

    def test_special_file_at_one_of_the_service_names(self):
        # Opening a named pipe waits for its other end, deaf to SIGTERM; a device or socket is no
        # file to read or write either. Each is an error that names the file, at once.
        kinds = [("named pipe", os.mkfifo, "eine benannte Pipe (FIFO)"),
                 ("socket", bind_socket, "ein Socket")]
        if may_make_devices(self.root):
            kinds.append(("character device", null_device, "ein Zeichenger\u00e4t"))
        names = [("settings file", settings_path), ("snapshot", lambda i: i.snapshot),
                 ("debug log", lambda i: i.log), ("installation key file", lambda i: i.registry)]
        for kind, make, shown in kinds:
            for name, path_of in names:
                with self.subTest(kind=kind, name=name):
                    self.begin(("%s-%s" % (kind, name)).replace(" ", "_"))
                    server = self.server()
                    self.install.settings(SMTPPort=str(server.port))
                    self.install.put("neu.exe")
                    path = path_of(self.install)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    if os.path.exists(path):
                        os.unlink(path)
                    make(path)
                    self.start_service()
                    error = self.wait_for_failure()
                    self.assertIn(path, error)
                    self.assertIn("keine gew\u00f6hnliche Datei, sondern " + shown, error)
                    self.assertEqual(server.mails(), [])
                    self.assertFalse(stat.S_ISREG(os.lstat(path).st_mode), "replaced: " + path)

    def test_temporary_files_of_a_killed_run_are_removed_at_start(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        open(self.install.snapshot, "w").close()  # an empty folder: nothing to report
        leftovers = [self.install.snapshot + STALE_TEMPORARY,
                     settings_path(self.install) + STALE_TEMPORARY]
        for leftover in leftovers:
            with open(leftover, "w") as f:
                f.write("halb")
        self.start_service()
        self.wait_for_checks(1)
        for leftover in leftovers:
            self.assertFalse(os.path.exists(leftover), leftover)
        self.assertEqual(self.stop_service(), 0, self.stderr())
        self.assertEqual(server.mails(), [])


if __name__ == "__main__":
    service_e2e.main()  # runs the tests of this module, the one started
