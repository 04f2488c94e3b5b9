#!/usr/bin/python3
"""The list of changed files in the mail ("%c"), end to end: the real QuarvisService program
against the real SMTP test server, with the harness of service_e2e.py.

Usage: change_list_e2e.py PATH/TO/QuarvisService [unittest options]
"""

import os

import service_e2e
from service_e2e import ServiceTestCase, wait_for

TEMPLATE = "Änderungen in %s:%n%c%nEnde"
MINUS = "\u2212 "
MAX_LINES = 50


def put(install, name):
    return install.put(name)


def remove(install, name):
    os.remove(os.path.join(install.quarantine, name))


def rename(install, old, new):
    os.rename(os.path.join(install.quarantine, old), os.path.join(install.quarantine, new))


def put_many(install, count):
    for number in range(count):
        install.put("viele/datei%03d.bin" % number)


# name, files before, the change, the list lines the mail shows (None: checked by the test)
def list_cases():
    sub = "Unterordner" + os.sep
    return [
        ("add", [], lambda i: put(i, sub + "neu.exe"), ["+ " + sub + "neu.exe"]),
        ("remove", ["alt.dll"], lambda i: remove(i, "alt.dll"), [MINUS + "alt.dll"]),
        ("case-only rename", ["virus.exe"], lambda i: rename(i, "virus.exe", "Virus.EXE"),
         ["+ Virus.EXE", MINUS + "virus.exe"]),
        ("non-ASCII names", [], lambda i: put(i, "Größe" + os.sep + "Übel € 😀.exe"),
         ["+ Größe" + os.sep + "Übel € 😀.exe"]),
        ("line break and escape sequence in a name", [],
         lambda i: put(i, "zwei\nZeilen\x1b[31m.exe"), ["+ zwei\\nZeilen\\x1B[31m.exe"]),
        ("cut-off", [], lambda i: put_many(i, MAX_LINES + 7),
         ["+ viele" + os.sep + "datei%03d.bin" % n for n in range(MAX_LINES)]
         + ["... und 7 weitere"]),
    ]


class ChangeListTest(ServiceTestCase):
    def test_mail_lists_what_changed(self):
        for number, (name, before, change, expected) in enumerate(list_cases()):
            with self.subTest(name):
                self.begin("list%d" % number)
                server = self.server()
                self.install.settings(SMTPPort=str(server.port), Message=TEMPLATE)
                for file in before:
                    self.install.put(file)
                self.start_service()
                mails_before = 1 if before else 0
                if before:
                    self.wait_for_mails(server, 1)
                else:
                    self.wait_for_checks(1)
                change(self.install)
                self.wait_for_mails(server, mails_before + 1)
                lines = server.mail(mails_before)["body"].rstrip("\n").split("\n")
                self.assertEqual(lines[0], "Änderungen in %s:" % self.install.quarantine)
                self.assertEqual(lines[1:-1], expected)
                self.assertEqual(lines[-1], "Ende")
                self.assertEqual(self.stop_service(), 0, self.stderr())

    def test_template_without_the_placeholder_sends_what_it_always_sent(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), Message="Änderung in %s%n100%% geprüft")
        self.install.put("a.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        self.assertEqual(server.mail(0)["body"].rstrip("\n"),
                         "Änderung in %s\n100%% geprüft" % self.install.quarantine)
        self.assertEqual(self.stop_service(), 0, self.stderr())


if __name__ == "__main__":
    service_e2e.main()  # runs the tests of this module, the one started
