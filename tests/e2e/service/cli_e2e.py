#!/usr/bin/python3
"""The administrator's command line of the real QuarvisService program.

Usage: cli_e2e.py PATH/TO/QuarvisService VERSION [unittest options]

Uses the throw-away installations and the SMTP test server of the service's end-to-end suite
(tests/e2e/service/service_e2e.py): each case writes a settings file, runs one command to its
end and looks at the exit status, standard output and error, the mails and the snapshot.
"""

import os
import signal
import time
import socket
import subprocess
import sys

import service_e2e
from service_e2e import (FAILED_EVENT, ServiceTestCase, bound_by_permissions,
                         certificate, scramble, wait_for)

VERSION = None  # set from the command line
REFUSED = "Recipient address rejected"
INSTALL_KEY = ("Installationsschlüssel "
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus")
FOLDER_NOT_READ = 3  # --once: checked, but a folder could not be read
ALREADY_RUNNING = 4  # --once: another process watches the installation


def set_install_value(install, name, value):
    """Changes a value of the installation key; None drops it."""
    with open(install.registry, encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines() if not line.startswith('"%s"=' % name)]
    if value is not None:
        lines.append('"%s"="%s"' % (name, value))
    with open(install.registry, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


class CommandTestCase(ServiceTestCase):
    def run_command(self, *arguments, registry=None, prefix=(), stdin=b""):
        environment = dict(os.environ, QUARVIS_HKLM=registry or self.install.registry,
                           SSL_CERT_FILE=os.path.join(service_e2e.CERTS, "ca.pem"),
                           # a registration switch that slipped through must not touch the machine
                           QUARVIS_SYSTEMD_DIR=os.path.join(self.root, "systemd"))
        result = subprocess.run(list(prefix) + [service_e2e.SERVICE] + list(arguments),
                                env=environment, input=stdin,
                                capture_output=True, timeout=60)
        return (result.returncode, result.stdout.decode("utf-8", "replace"),
                result.stderr.decode("utf-8", "replace"))


class SwitchTest(CommandTestCase):
    def test_help_version_and_usage_errors(self):
        # arguments, exit status, stream that shows the help (or None), text expected there
        cases = [
            (["--help"], 0, "out", "--test-mail"),
            (["--once", "--help"], 0, "out", "--once"),
            (["--help", "--bogus"], 0, "out", "Aufruf: QuarvisService"),
            (["--version"], 0, None, "QuarvisService %s\n" % VERSION),
            (["--bogus"], 2, "err", "Unbekannter Schalter: --bogus"),
            (["--version", "-x"], 2, "err", "Unbekannter Schalter: -x"),
            (["tset-mail"], 2, "err", "Unbekannter Schalter: tset-mail"),
            (["--TEST-MAIL"], 2, "err", "Unbekannter Schalter: --TEST-MAIL"),
            (["--once", "--test-mail"], 2, "err", "Nur ein Befehl auf einmal"),
            (["/install", "--once"], 2, "err", "Nur ein Befehl auf einmal"),
        ]
        for arguments, status, help_stream, text in cases:
            with self.subTest(arguments):
                code, out, err = self.run_command(*arguments)
                self.assertEqual(code, status, out + err)
                if help_stream is None:
                    self.assertEqual(out, text)
                    continue
                shown, other = (out, err) if help_stream == "out" else (err, out)
                self.assertIn(text, shown)
                self.assertIn("Aufruf: QuarvisService", shown)
                self.assertEqual(other, "")
        self.assertFalse(os.path.exists(os.path.join(self.root, "systemd")))
        self.assertEqual(self.install.log_messages(), [], "no command ran")


class TestMailCommandTest(CommandTestCase):
    # name, server options, settings, expected: ("mail", over TLS, login name) or
    # ("fail", text on standard error)
    @staticmethod
    def cases():
        return [
            ("plain", [], {}, ("mail", False, None)),
            ("implicit TLS", ["--tls", "implicit"] + certificate("server"), {"TLSIndex": "1"},
             ("mail", True, None)),
            ("login with the scrambled password",
             ["--auth", "login", "--credentials", "quarvis:Gehe1m!"],
             {"Username": "quarvis", "Password": scramble("Gehe1m!"), "PassEncrypt": "-1"},
             ("mail", False, "quarvis")),
            ("recipient refused", ["--refuse-recipient", "admin@example.org"], {}, ("fail", REFUSED)),
            ("login refused", ["--auth", "login", "--refuse-auth"],
             {"Username": "quarvis", "Password": "x"},
             ("fail", "535 5.7.8 Authentication credentials invalid")),
            ("port not a number", [], {"SMTPPort": "fünfundzwanzig"},
             ("fail", "'fünfundzwanzig' ist kein gültiger Integerwert")),
            ("port out of range", [], {"SMTPPort": "0"}, ("fail", "'0' ist kein gültiger Port")),
            ("TLS index outside the list", [], {"TLSIndex": "7"},
             ("fail", "Keine TLS-Einstellung ausgewählt")),
            ("message template broken", [], {"Message": "%d Dateien"}, ("fail", "%d Dateien")),
        ]

    def test_sends_as_the_settings_window_does(self):
        for number, (name, options, settings, expected) in enumerate(self.cases()):
            with self.subTest(name):
                self.begin("case%d" % number)
                server = self.server(*options)
                port = settings.pop("SMTPPort", str(server.port))
                self.install.settings(SMTPPort=port, **settings)
                code, out, err = self.run_command("--test-mail")
                if expected[0] == "mail":
                    self.assertEqual(code, 0, err)
                    self.assertEqual(out, "Ok: queued as 1\n\n(Code: 250)\n")
                    self.assertEqual(err, "")
                    self.assertEqual(len(server.mails()), 1)
                    mail = server.mail(0)
                    # Marked as a test in subject and first line; the configured text follows.
                    self.assertEqual(mail["subject"], "[Test] Quarantäne geändert")
                    self.assertTrue(mail["body"].startswith(
                        "Dies ist eine Testmail von Quarvis auf dem Computer %s, keine Meldung "
                        "einer Änderung.\n\nÄnderung in %s\nBitte prüfen."
                        % (socket.gethostname(), self.install.quarantine)), mail["body"])
                    self.assertEqual((mail["tls"], mail["auth_user"]), expected[1:])
                    self.assertIn("QUIT", server.commands())
                else:
                    self.assertEqual(code, 1, out + err)
                    self.assertEqual(out, "")
                    self.assertIn(expected[1], err)
                    self.assertNotEqual(err.strip(), "")
                    self.assertEqual(server.mails(), [])
                # A test mail is no check: the snapshot is neither made nor touched.
                self.assertFalse(os.path.exists(self.install.snapshot))

    def test_fails_without_a_server_or_an_installation(self):
        self.server()
        self.install.settings(SMTPPort="1")  # nothing listens on port 1 of 127.0.0.1
        code, out, err = self.run_command("--test-mail")
        self.assertEqual((code, out), (1, ""))
        self.assertNotEqual(err.strip(), "")

        missing = os.path.join(self.root, "missing.reg")
        code, out, err = self.run_command("--test-mail", registry=missing)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("nicht gefunden in " + missing, err)


class SetPasswordTest(CommandTestCase):
    def settings_text(self):
        with open(os.path.join(self.install.root, "install", "ServiceQuarvis.ini"),
                  encoding="utf-8") as f:
            return f.read()

    def test_stores_the_password_from_standard_input_protected(self):
        server = self.server("--auth", "login", "--credentials", "quarvis:Gehe1m!")
        self.install.settings(SMTPPort=str(server.port), Username="quarvis", Password="alt")
        code, out, err = self.run_command("--set-password", stdin="Gehe1m!\r\n".encode())
        self.assertEqual((code, err), (0, ""))
        self.assertNotIn("Gehe1m", out)
        text = self.settings_text()
        self.assertIn("PassEncrypt=-1\n", text)
        self.assertIn("Password=%s\n" % scramble("Gehe1m!"), text)
        self.assertNotIn("Gehe1m", text)
        # The service and the test mail read it back.
        code, out, err = self.run_command("--test-mail")
        self.assertEqual(code, 0, err)
        self.assertEqual(server.mail(0)["auth_user"], "quarvis")

        # Nothing on standard input (a script that forgot it) changes nothing.
        for stdin in (b"", b"\n"):
            with self.subTest(stdin):
                code, out, err = self.run_command("--set-password", stdin=stdin)
                self.assertEqual((code, out), (1, ""))
                self.assertIn("Kein Kennwort", err)
                self.assertEqual(self.settings_text(), text)


class CheckOnceTest(CommandTestCase):
    def test_mails_a_change_once_and_keeps_it_until_a_mail_is_accepted(self):
        server = self.server()
        refusing = self.server("--refuse-recipient", "admin@example.org")
        self.install.settings(SMTPPort=str(server.port))

        # step, refusing server?, files to add, exit status, mails at the good server, snapshot
        quarantine = self.install.quarantine
        steps = [
            ("first check of an empty folder", False, [], 0, 0, []),
            ("nothing changed", False, [], 0, 0, []),
            ("a file arrived, mail refused", True, ["a/Trojaner.exe"], 1, 0, []),
            ("the same change, mail accepted", False, [], 0, 1,
             [os.path.join(quarantine, "a", "Trojaner.exe")]),
            ("nothing changed since the mail", False, [], 0, 1,
             [os.path.join(quarantine, "a", "Trojaner.exe")]),
        ]
        for name, refused, files, status, mails, snapshot in steps:
            with self.subTest(name):
                self.install.settings(
                    SMTPPort=str((refusing if refused else server).port))
                for relative in files:
                    self.install.put(relative)
                code, out, err = self.run_command("--once")
                self.assertEqual(code, status, err)
                self.assertEqual(out, "")
                if status == 0:
                    self.assertEqual(err, "")
                else:
                    self.assertIn(REFUSED, err)
                self.assertEqual(len(server.mails()), mails)
                self.assertEqual(self.install.snapshot_entries(), snapshot)
        self.assertEqual(server.mail(0)["subject"], "Quarantäne geändert")
        self.assertEqual(self.install.log_messages().count("Service | Start Execute"), len(steps),
                         "one check per call")

    def test_fails_when_the_server_cannot_be_reached(self):
        self.install.settings(SMTPPort="1")
        self.install.put("Trojaner.exe")
        code, out, err = self.run_command("--once")
        self.assertEqual((code, out), (1, ""))
        self.assertNotEqual(err.strip(), "")
        self.assertEqual(self.install.snapshot_entries(), [], "the change stays unsent")


def recipient_list(count):
    """count recipients, 2,606 characters for 151: more than the 2,047 of a value the program
    reads; the limit cuts "u119@example.com" to "u119@example.co", which still looks like one."""
    return "; ".join("u%d@example.com" % i for i in range(count))


class SettingsThatCostMailTest(CommandTestCase):
    """One bad recipient entry costs the others nothing; a value cut by the 2,047-character limit
    is never used as if it were whole; both are told at every check."""

    def check_once_after_a_change(self, server, **settings):
        self.install.settings(SMTPPort=str(server.port), **settings)
        self.install.put("Trojaner%d.exe" % len(os.listdir(self.install.quarantine)))
        return self.run_command("--once")

    def test_a_bad_entry_is_left_out_and_told_at_every_check(self):
        server = self.server()
        to = "admin@example.org; it-leitung, Bereitschaft <b@example.org>"
        for check in range(2):
            with self.subTest(check=check):
                code, out, err = self.check_once_after_a_change(server, To=to)
                self.assertEqual((code, out), (0, ""), err)
                self.assertIn('"it-leitung"; dieser Eintrag erhält keine Mail', err)
                mail = server.mail(check)
                self.assertEqual(mail["rcpt_tos"], ["admin@example.org", "b@example.org"])
        told = [m for m in self.install.log_messages() if '"it-leitung"' in m]
        self.assertEqual(len(told), 2, "once per check in the debug log")
        # The status names it too, while the last check still counts as good: the others got
        # the mail.
        code, out, err = self.run_command("--status")
        self.assertIn('"it-leitung"; dieser Eintrag erhält keine Mail', out)
        self.assertNotEqual(code, 1, out)

        # No usable entry: the mail fails as before, and the change waits for a working one.
        code, out, err = self.check_once_after_a_change(server, To="it-leitung")
        self.assertEqual((code, out), (1, ""), err)
        self.assertIn('Das Feld "Empfänger" enthält keine gültige Mailadresse: "it-leitung"', err)
        self.assertEqual(len(server.mails()), 2)

    def test_the_entries_whole_before_the_limit_get_the_mail_and_the_cut_one_is_named(self):
        server = self.server()
        code, out, err = self.check_once_after_a_change(server, To=recipient_list(151))
        self.assertEqual((code, out), (0, ""), err)
        recipients = server.mail(0)["rcpt_tos"]
        self.assertEqual(recipients, ["u%d@example.com" % i for i in range(119)])
        for told in ('"u119@example.co"', "31 weitere", "[SMTP] To", "2606 Zeichen",
                     "höchstens 2047"):
            self.assertIn(told, err)

    def test_a_cut_template_is_an_error_and_the_change_waits(self):
        server = self.server()
        # Cut inside the directive "%c": used as it was read, every check failed with a format
        # error.
        message = "x" * 2046 + "%c"
        code, out, err = self.check_once_after_a_change(server, Message=message)
        self.assertEqual((code, out), (1, ""), err)
        for told in ("[SMTP] Message", "2048 Zeichen", "höchstens 2047",
                     "der abgeschnittene Wert wird nicht verwendet"):
            self.assertIn(told, err)
        self.assertEqual(server.mails(), [])
        self.assertEqual(self.install.snapshot_entries(), [], "the change is mailed later")
        aborted = [m for m in self.install.log_messages()
                   if m.startswith("Service | Prüfung abgebrochen: ")]
        self.assertEqual(len(aborted), 1, self.install.log_messages())
        self.assertIn("[SMTP] Message", aborted[0])

    def test_the_error_that_ended_a_check_is_the_debug_logs_last_line(self):
        server = self.server("--refuse-recipient", "admin@example.org")
        code, _, err = self.check_once_after_a_change(server)
        self.assertEqual(code, 1, err)
        self.assertTrue(self.install.log_messages()[-1].startswith(
            "Service | Prüfung abgebrochen: "), self.install.log_messages()[-3:])
        self.assertIn(REFUSED, self.install.log_messages()[-1])

    def test_the_computer_name_counts_in_the_subject(self):
        server = self.server()
        code, _, err = self.check_once_after_a_change(server, Subject="%h: Quarantäne 100% voll")
        self.assertEqual(code, 0, err)
        self.assertEqual(server.mail(0)["subject"],
                         "%s: Quarantäne 100%% voll" % socket.gethostname())

    def test_an_empty_path_is_named_as_missing_not_as_unreadable(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), QPath=None)
        code, out, err = self.run_command("--once")
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn('Das Feld "Pfad" (der überwachte Ordner) ist leer.', err)
        self.assertNotIn("nicht lesbar", err)


class BrokenInstallationTest(CommandTestCase):
    """What is wrong is named, and every command fails, instead of working with empty settings
    or with files in the root folder."""

    def test_every_command_names_what_is_missing(self):
        def settings_file(install):
            return os.path.join(install.root, "install", "ServiceQuarvis.ini")

        # name, preparation of the installation, text on standard error
        cases = [
            ("settings file missing", lambda i: os.unlink(settings_file(i)),
             lambda i: "Einstellungsdatei %s fehlt" % settings_file(i)),
            ("InstallDir missing", lambda i: set_install_value(i, "InstallDir", None),
             lambda i: "Wert 'InstallDir' im %s fehlt oder ist leer" % INSTALL_KEY),
            ("LogDir empty", lambda i: set_install_value(i, "LogDir", ""),
             lambda i: "Wert 'LogDir' im %s fehlt oder ist leer" % INSTALL_KEY),
        ]
        for number, (name, prepare, text) in enumerate(cases):
            for command in ("--once", "--test-mail", "daemon"):
                with self.subTest(name=name, command=command):
                    self.begin("case%d%s" % (number, command.strip("-")))
                    server = self.server()
                    self.install.settings(SMTPPort=str(server.port))
                    self.install.put("Trojaner.exe")
                    prepare(self.install)
                    if command == "daemon":
                        self.start_service()
                        err = self.wait_for_failure()
                    else:
                        code, out, err = self.run_command(command)
                        self.assertEqual((code, out), (1, ""), err)
                    self.assertIn(text(self.install), err)
                    self.assertEqual(server.mails(), [])
                    self.assertFalse(os.path.exists(self.install.snapshot))
                    self.assertFalse(os.path.exists(os.path.join(self.install.root, "log")))


class CheckOnceStatusTest(CommandTestCase):
    def test_a_folder_that_could_not_be_read_is_a_status_of_its_own(self):
        # name, preparation, expected mails (the check is done all the same), text shown
        def remove_quarantine(install):
            os.rename(install.quarantine, install.quarantine + ".weg")

        def lock_subfolder(install):
            folder = os.path.join(install.quarantine, "gesperrt")
            os.makedirs(folder)
            os.chmod(folder, 0)

        cases = [("watched folder missing", remove_quarantine, 0, "Überwachter Ordner"),
                 ("subfolder unreadable", lock_subfolder, 1, "Unterordner")]
        for number, (name, prepare, mails, shown) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                server = self.server()
                self.install.settings(SMTPPort=str(server.port))
                self.install.put("Trojaner.exe")
                prepare(self.install)
                code, out, err = self.run_command("--once", prefix=bound_by_permissions())
                for folder, _, _ in os.walk(self.install.root):
                    os.chmod(folder, 0o755)  # so that a test run by another user can remove it
                self.assertEqual((code, out), (FOLDER_NOT_READ, ""), err)
                self.assertIn(shown, err)
                self.assertIn("nicht lesbar", err)
                self.assertEqual(len(server.mails()), mails)


class BlindSpotTest(CommandTestCase):
    def test_files_below_an_unreadable_folder_are_neither_removed_nor_added_again(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.install.put("a.exe")
        self.install.put("sub/b.exe")
        locked = os.path.join(self.install.quarantine, "sub")
        # steps: folder mode, expected status, mails so far
        steps = [(0o755, 0, 1), (0, FOLDER_NOT_READ, 1), (0o755, 0, 1)]
        try:
            for mode, status, mails in steps:
                with self.subTest(mode=oct(mode)):
                    os.chmod(locked, mode)
                    code, out, err = self.run_command("--once", prefix=bound_by_permissions())
                    self.assertEqual((code, out), (status, ""), err)
                    self.assertEqual(len(server.mails()), mails)
                    self.assertIn(os.path.join(locked, "b.exe"), self.install.snapshot_entries())
        finally:
            os.chmod(locked, 0o755)


class InstanceLockTest(CommandTestCase):
    def test_one_process_per_installation(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.install.put("Trojaner.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        self.install.put("Wurm.exe")
        running = "Für diese Installation läuft bereits ein QuarvisService"

        code, out, err = self.run_command("--once")
        self.assertEqual((code, out), (ALREADY_RUNNING, ""), err)
        self.assertIn(running, err)
        code, out, err = self.run_command()  # a second daemon
        self.assertEqual((code, out), (1, ""), err)
        self.assertIn(FAILED_EVENT + running, err)

        self.wait_for_mails(server, 2)  # the change mailed once, by the daemon
        self.wait_for_checks(2)
        self.assertEqual(len(server.mails()), 2)
        # The lock outlives its file: deleted, renamed or replaced, a second process still stays
        # out, at once after the change.
        lock_file = self.install.snapshot + ".lock"

        def replace(path):
            with open(path + ".neu", "w") as f:
                f.write("x")
            os.replace(path + ".neu", path)

        changes = [("deleted", os.remove), ("renamed", lambda p: os.rename(p, p + ".alt")),
                   ("replaced", replace)]
        for name, change in changes:
            with self.subTest(name):
                if os.path.exists(lock_file):
                    change(lock_file)
                code, out, err = self.run_command("--once")
                self.assertEqual((code, out), (ALREADY_RUNNING, ""), err)
                code, out, err = self.run_command()
                self.assertEqual((code, out), (1, ""), err)
                self.assertIn(FAILED_EVENT + running, err)
        self.install.put("Virus.exe")
        self.wait_for_mails(server, 3)
        self.wait_for_checks(2)
        self.assertEqual(len(server.mails()), 3)
        # A killed daemon leaves its lock file, but not its lock.
        self.service.send_signal(signal.SIGKILL)
        self.service.wait()
        code, out, err = self.run_command("--once")
        self.assertEqual((code, out, err), (0, "", ""))


def wait_until_started(process):
    """Returns once the program's main runs (its control signals are held, taken by handlers
    or ignored): from there on no control signal may end it. (What comes before main, the loader and
    the sanitizers' start, is the system's.)"""
    hup = 1 << (signal.SIGHUP - 1)
    while True:
        try:
            with open("/proc/%d/status" % process.pid) as f:
                fields = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
            if sum(int(fields[name], 16) for name in ("SigBlk", "SigCgt", "SigIgn")) & hup:
                return
        except (FileNotFoundError, KeyError):
            pass
        if process.poll() is not None:
            raise AssertionError("the program ended before it could be signalled")


class SignalTimingTest(CommandTestCase):
    CONTROLS = (signal.SIGHUP, signal.SIGUSR1, signal.SIGUSR2)

    def test_the_daemon_takes_a_signal_at_its_very_start(self):
        for number, sent in enumerate(self.CONTROLS + (signal.SIGTERM, signal.SIGINT)):
            with self.subTest(signal.Signals(sent).name):
                self.begin("case%d" % number)
                self.install.settings()
                wait_until_started(self.start_service())
                self.service.send_signal(sent)
                if sent in self.CONTROLS:
                    # Taken as a request (a pause among them): the daemon runs on until stopped.
                    self.assertIsNone(self.service.poll(), self.stderr())
                    self.service.send_signal(signal.SIGTERM)
                self.assertEqual(self.service.wait(20), 0, self.stderr())

    def test_the_daemon_ends_with_status_0_whatever_comes_after_the_stop(self):
        for number in range(3):
            with self.subTest(number):
                self.begin("case%d" % number)
                server = self.server()
                self.install.settings(SMTPPort=str(server.port))
                self.start_service()
                self.wait_for_checks(1)
                self.service.send_signal(signal.SIGTERM)
                # A burst while it ends, not an endless flood: a process kept busy by signals
                # without pause is starved by the test, not by anything an administrator does.
                deadline = time.monotonic() + 3
                while self.service.poll() is None and time.monotonic() < deadline:
                    for sent in self.CONTROLS:
                        try:
                            self.service.send_signal(sent)
                        except ProcessLookupError:
                            break
                    time.sleep(0.002)
                self.assertEqual(self.service.wait(20), 0, self.stderr())

    def test_commands_ignore_control_signals_and_end_on_a_stop(self):
        # A server that never answers keeps each command waiting for about two seconds.
        for command in ("--once", "--test-mail"):
            for stop in (None, signal.SIGTERM, signal.SIGINT):
                with self.subTest(command=command, stop=stop):
                    self.begin("case-%s-%s" % (command, stop))
                    server = self.server("--silent")
                    self.install.settings(SMTPPort=str(server.port))
                    self.install.put("Trojaner.exe")
                    environment = dict(os.environ, QUARVIS_HKLM=self.install.registry)
                    process = subprocess.Popen([service_e2e.SERVICE, command], env=environment,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    wait_until_started(process)
                    for sent in self.CONTROLS:
                        process.send_signal(sent)
                    wait_for(lambda: server.commands(), what="the command's connection")
                    for sent in self.CONTROLS:
                        process.send_signal(sent)
                    if stop:
                        process.send_signal(stop)
                    _, err = process.communicate(timeout=30)
                    err = err.decode("utf-8", "replace")
                    if stop:
                        self.assertNotIn(process.returncode, (0, None), err)
                    else:
                        self.assertEqual(process.returncode, 1, err)
                        self.assertIn("Zeitüberschreitung", err)


def main():
    global VERSION
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VERSION = sys.argv.pop(2)
    # The service suite's start: the program from the command line, the test CA, then the tests
    # of this module.
    service_e2e.main()


if __name__ == "__main__":
    main()
