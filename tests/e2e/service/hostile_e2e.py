#!/usr/bin/python3
"""The real QuarvisService program against a hostile mail server (support/smtp/hostile_smtp.py).

Usage: hostile_e2e.py PATH/TO/QuarvisService [unittest options]

Pins what the service does when the mail server dribbles, stalls, refuses to say goodbye, echoes
the login or sends control characters; when a setting tries to smuggle parameters into the
envelope; and how it takes its signals (stop during a hanging check, SIGHUP, signal order).
Installations, settings and the service process come from tests/e2e/service/service_e2e.py.
"""

import base64
import os
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
import service_e2e  # noqa: E402  (the installation and service helpers)
from service_e2e import (FAILED_EVENT, ServiceTestCase, send_and_wait_handled,  # noqa: E402
                         wait_for, wait_for_passes, wait_until_paused, waits_for_requests_only)

PASSWORD = "Gehe1m!"
USER = "quarvis"


def read_text(path):
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


class HostileServer(service_e2e.SmtpServer):
    """Started like the SMTP test server (tests/support/smtp); mails and commands are read the
    same way."""

    def __init__(self, folder, *arguments):  # pylint: disable=super-init-not-called
        os.makedirs(folder)
        port_file = os.path.join(folder, "port")
        self.folder = folder
        self.maildir = os.path.join(folder, "mail")
        self.commands_file = os.path.join(folder, "commands.log")
        self.process = subprocess.Popen(
            [service_e2e.PYTHON, os.path.join(service_e2e.SMTP_DIR, "hostile_smtp.py"),
             "--port-file", port_file, "--maildir", self.maildir, "--commands", self.commands_file]
            + list(arguments))
        self.port = int(wait_for(lambda: read_text(port_file), what="the hostile SMTP server"))


class HostileTestCase(ServiceTestCase):
    def server(self, *arguments):
        server = HostileServer(os.path.join(self.install.root, "smtp%d" % len(self.servers)),
                               *arguments)
        self.servers.append(server)
        return server

    def start_against(self, server_arguments, **settings):
        """A server, the settings pointing at it, one new file, the service started."""
        server = self.server(*server_arguments)
        self.install.settings(SMTPPort=str(server.port), **settings)
        found = self.install.put("sub/Trojaner.exe")
        self.start_service()
        return server, found

    def raw_stderr(self):
        """Standard error as written: reading it as text would turn a bare CR into a line break."""
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_failure_within(self, seconds):
        started = time.monotonic()
        error = self.wait_for_failure()
        # A hang check with a wide margin, not a speed goal: before the fix these ran for
        # minutes or forever.
        self.assertLess(time.monotonic() - started, seconds, error)
        return error


class TimingTest(HostileTestCase):
    """Every reply is bounded as a whole; the reply to the final "." gets a server's time."""

    def test_reply_timeouts(self):
        cases = [
            # name, server options, expected: "timeout" or "mail"
            ("greeting dribbled one byte per 0.5 s", ["--dribble", "0.5"], "timeout"),
            ("continuation lines without end", ["--endless-continuation", "0.5"], "timeout"),
            ("final reply after 3 s", ["--dot-delay", "3"], "mail"),
        ]
        for number, (name, options, expected) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                server, found = self.start_against(options)
                if expected == "timeout":
                    error = self.wait_for_failure_within(15)
                    self.assertIn("Zeitüberschreitung", error)
                    self.assertEqual(server.mails(), [])
                    self.assertEqual(self.install.snapshot_entries(), [])
                else:
                    self.wait_for_mails(server, 1)
                    wait_for(lambda: self.install.snapshot_entries() == [found],
                             what="the snapshot")
                    self.wait_for_checks(2)
                    self.assertEqual(len(server.mails()), 1)
                    self.assertEqual(self.stop_service(), 0, self.stderr())


class QuitTest(HostileTestCase):
    """A mail the server accepted is not sent again, whatever happens to QUIT."""

    def test_accepted_mail_is_not_repeated(self):
        for number, behaviour in enumerate(("refuse", "drop", "hang")):
            with self.subTest(behaviour):
                self.begin("case%d" % number)
                server, found = self.start_against(["--quit", behaviour])
                error = self.wait_for_failure_within(15)
                self.assertIn("QUIT", error)
                self.assertEqual(len(server.mails()), 1)
                self.assertEqual(self.install.snapshot_entries(), [found])
                # What a restart (systemd's Restart=on-failure) does next: no second mail.
                self.start_service()
                self.wait_for_checks(3)
                self.assertEqual(self.stop_service(), 0, self.stderr())
                self.assertEqual(len(server.mails()), 1)


class StopTest(HostileTestCase):
    """A stop ends a check that waits on the network; the change goes out at the next start."""

    def test_stop_during_a_hanging_check(self):
        # name, server options, the last command the server got before it hangs (None: it hangs
        # before the first)
        cases = [
            ("greeting never comes", ["--hang", "greeting"], None),
            ("greeting dribbled", ["--dribble", "1"], None),
            ("recipient never answered", ["--hang", "rcpt"], "RCPT TO:"),
        ]
        for number, (name, options, hangs_after) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                server, found = self.start_against(options)
                wait_for(lambda: "SMTP | OnConnected" in self.install.log_messages(),
                         what="the mail dialogue")
                if hangs_after:
                    wait_for(lambda: any(c == hangs_after or c.startswith(hangs_after)
                                         for c in server.commands()),  # noqa: B023
                             what="the server to hang after " + hangs_after)
                stopped = time.monotonic()
                self.service.send_signal(signal.SIGTERM)
                self.assertEqual(self.service.wait(10), 0, self.stderr())
                self.assertLess(time.monotonic() - stopped, 3)
                self.assertNotIn(FAILED_EVENT, self.stderr())
                self.assertEqual(self.install.snapshot_entries(), [])

                good = self.server()
                self.install.settings(SMTPPort=str(good.port))
                self.start_service()
                self.wait_for_mails(good, 1)
                wait_for(lambda: self.install.snapshot_entries() == [found], what="the snapshot")
                self.assertEqual(self.stop_service(), 0, self.stderr())


class StopWhileCommittingTest(HostileTestCase):
    """A stop while the server answers the end of the mail waits for that answer, bounded."""

    def test_stop_waits_for_the_reply_and_the_change_is_not_mailed_again(self):
        server, found = self.start_against(["--dot-delay", "3"])
        # The server stores the mail when the final "." arrives and answers 3 s later.
        wait_for(lambda: len(server.mails()) == 1, what="the mail at the server")
        self.service.send_signal(signal.SIGTERM)
        self.assertEqual(self.service.wait(30), 0, self.stderr())
        self.assertTrue(any(line.startswith("Service | Stopp: warte bis zu 20 s")
                            for line in self.install.log_messages()))
        self.assertEqual(self.install.snapshot_entries(), [found])
        self.start_service()
        self.wait_for_checks(3)
        self.assertEqual(self.stop_service(), 0, self.stderr())
        self.assertEqual(len(server.mails()), 1)

    def test_a_reply_that_never_comes_holds_the_stop_only_for_the_grace(self):
        server, _ = self.start_against(["--hang", "dot"])
        wait_for(lambda: len(server.mails()) == 1, what="the mail at the server")
        self.service.send_signal(signal.SIGTERM)
        self.assertEqual(self.service.wait(40), 0, self.stderr())
        self.assertNotIn(FAILED_EVENT, self.stderr())
        # Not known to be delivered: the change goes out again at the next start.
        self.assertEqual(self.install.snapshot_entries(), [])


class AddressTest(HostileTestCase):
    """Sender and recipient are mailboxes, checked before anything is sent."""

    def test_addresses(self):
        cases = [
            # name, server options, settings, expected: field named in the error, or "mail"
            ("parameters injected into RCPT TO", [],
             {"To": "admin@localhost> NOTIFY=NEVER ORCPT=rfc822;x@y <z"}, "Empfänger"),
            ("parameter after the sender", [], {"From": "quarvis@example.org SIZE=1"}, "Sender"),
            ("empty recipient", [], {"To": ""}, "Empfänger"),
            ("non-ASCII recipient, no SMTPUTF8", [], {"To": "jörg@example.org"}, "Empfänger"),
            ("non-ASCII recipient with SMTPUTF8", ["--smtputf8"], {"To": "jörg@example.org"},
             "mail"),
        ]
        for number, (name, options, settings, expected) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                server, _ = self.start_against(options, **settings)
                if expected == "mail":
                    self.wait_for_mails(server, 1)
                    self.assertIn("MAIL FROM:<quarvis@example.org> SMTPUTF8", server.commands())
                    self.assertIn("RCPT TO:<jörg@example.org>", server.commands())
                    self.assertEqual(self.stop_service(), 0, self.stderr())
                    continue
                error = self.wait_for_failure()
                self.assertIn('"%s"' % expected, error)
                self.assertFalse([c for c in server.commands() if c.startswith(("MAIL", "RCPT"))])
                self.assertEqual(self.install.snapshot_entries(), [])
                if "SMTPUTF8" not in name:
                    self.assertEqual(server.commands(), [], "connected for a bad address")


class ServerTextTest(HostileTestCase):
    """Server text reaches standard error (and syslog) printable, bounded and without the login."""

    def test_server_text_in_the_error(self):
        login = {"Username": USER, "Password": PASSWORD}
        secrets = [PASSWORD, base64.b64encode(PASSWORD.encode()).decode(),
                   base64.b64encode(USER.encode()).decode()]
        cases = [
            ("control characters", ["--rcpt-reply", "controls"], {}, "550 5.1.1 \\x1B[2J"),
            ("reply of 10,000 lines", ["--rcpt-reply", "huge"], {}, "gekürzt"),
            ("login echoed back", ["--echo-auth"], login, "535 5.7.8 rejected: user *** "),
        ]
        for number, (name, options, settings, shown) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                self.start_against(options, **settings)
                self.wait_for_failure()
                error = self.raw_stderr()
                self.assertIn(shown, error)
                for raw in ("\x1b", "\x07", "\x00", "\r"):
                    self.assertNotIn(raw, error)
                self.assertLess(len(error.splitlines()), 15, error)
                self.assertLess(len(error), 2000)
                with open(self.install.log, encoding="utf-8", errors="replace") as log:
                    logged = log.read()
                for secret in secrets:
                    self.assertNotIn(secret, error)
                    self.assertNotIn(secret, logged)


class FolderNameTest(HostileTestCase):
    """Names in the quarantine are chosen by the malware: they reach standard error (and syslog)
    printable, so they can neither clear the terminal nor forge a line of their own."""

    def test_unreadable_subfolder_named_with_control_characters(self):
        name = "x\x1b[2J\rServiceQuarvis: alles in Ordnung\x07\nfalsch"
        self.install.settings(SMTPPort=str(self.server().port))
        folder = os.path.join(self.install.quarantine, name)
        os.makedirs(folder)
        os.chmod(folder, 0)
        self.start_service(service_e2e.bound_by_permissions())
        wait_for(lambda: "Unterordner nicht lesbar" in self.stderr(), what="the report")
        self.assertEqual(self.stop_service(), 0, self.stderr())
        os.chmod(folder, 0o755)  # so that a test run by another user than root can remove it
        error = self.raw_stderr()
        self.assertIn("x\\x1B[2J\\rServiceQuarvis: alles in Ordnung\\x07\\nfalsch", error)
        for raw in ("\x1b", "\x07", "\r"):
            self.assertNotIn(raw, error)
        self.assertFalse([line for line in error.splitlines()
                          if line.startswith(("ServiceQuarvis: alles", "falsch"))], error)


class SignalTest(HostileTestCase):
    def test_sighup_reads_the_start_settings_again(self):
        self.server()
        self.install.settings(SMTPPort=str(self.servers[0].port))
        self.start_service()
        self.wait_for_checks(1)
        self.install.settings(SMTPPort=str(self.servers[0].port), QCheck="3600")
        self.service.send_signal(signal.SIGHUP)
        notice = "Einstellungen neu gelesen: QCheck=3600, Debug=Y"
        wait_for(lambda: notice in self.stderr(), what="the reload notice")
        self.assertIn("Service | " + notice, self.install.log_messages())
        checks = self.install.checks()
        # With the old interval of 1 every pass would check.
        wait_for_passes(self.service.pid, 3)
        self.assertEqual(self.install.checks(), checks, "QCheck=3600 not in effect")

        self.install.settings(SMTPPort=str(self.servers[0].port), QCheck="1", Debug="N")
        self.service.send_signal(signal.SIGHUP)
        wait_for(lambda: "QCheck=1, Debug=N" in self.stderr(), what="the second notice")
        self.assertIsNone(self.service.poll())
        self.assertEqual(self.stop_service(), 0, self.stderr())

    def test_signals_act_in_the_order_they_arrived(self):
        cases = [
            ("continue, then pause", (signal.SIGUSR2, signal.SIGUSR1), True),
            ("pause, then continue", (signal.SIGUSR1, signal.SIGUSR2), False),
        ]
        for number, (name, signals, paused) in enumerate(cases):
            with self.subTest(name):
                self.begin("case%d" % number)
                self.install.settings(SMTPPort=str(self.server().port))
                self.start_service()
                self.wait_for_checks(1)
                # One after the other as two kill commands send them. (Two standard signals
                # pending at the same moment are delivered by the kernel lowest number first;
                # the order is only known from the moment the first one is handled.)
                for sent in signals:
                    send_and_wait_handled(self.service, sent)
                if paused:
                    # The pass in progress ends, then the loop waits for the next request.
                    wait_until_paused(self.service.pid)
                    checks = self.install.checks()
                    self.assertTrue(waits_for_requests_only(self.service.pid))
                    self.assertEqual(self.install.checks(), checks)
                else:
                    checks = self.install.checks()
                    wait_for(lambda: self.install.checks() >= checks + 2,  # noqa: B023
                             what="checks going on")
                self.assertEqual(self.stop_service(), 0, self.stderr())


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    service_e2e.SERVICE = os.path.abspath(sys.argv.pop(1))
    service_e2e.CERTS = HERE  # no TLS here; the variable only has to name a folder
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
