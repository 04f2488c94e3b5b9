#!/usr/bin/python3
"""The real QuarvisService program against the real SMTP test server.

Usage: service_e2e.py PATH/TO/QuarvisService [unittest options]

Every test builds a throw-away installation (HKLM .reg file, settings file, debug log, snapshot,
quarantine folder) in a temporary folder, runs the program with QCheck=1 and watches the mails
that arrive, the debug log, standard error and the exit status.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SMTP_DIR = os.path.join(HERE, "..", "..", "support", "smtp")
PYTHON = "/usr/bin/python3"  # the interpreter that has aiosmtpd
SERVICE = None  # set from the command line
CERTS = None  # the certificates of make_ca.sh, made once per run
SCRAMBLE_KEY = 0x80
FAILED_EVENT = "Service fehlgeschlagen bei execute:"


def wait_for(condition, timeout=20.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def bound_by_permissions():
    """A command prefix under which a folder's permission bits bind the program even in a test run
    as root (root reads every folder otherwise); empty for any other user."""
    if os.geteuid() != 0:
        return ()
    dropped = "-dac_override,-dac_read_search"
    return ("setpriv", "--inh-caps=" + dropped, "--bounding-set=" + dropped)
# What the service's main thread is doing, read from /proc (Linux), so that a test waits for the
# event it needs instead of a guessed time on a busy machine.
def main_thread_file(pid, name):
    with open("/proc/%d/task/%d/%s" % (pid, pid, name)) as f:
        return f.read()


def waits_for_requests_only(pid):
    """Whether the loop is paused: blocked on its request pipe without a time limit."""
    fields = main_thread_file(pid, "syscall").split()
    if fields[0] == "7":  # poll(fds, count, timeout): an int, -1 waits for ever
        return int(fields[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF
    if fields[0] == "271":  # ppoll(fds, count, timeout): no timeout waits for ever
        return int(fields[3], 16) == 0
    return False


def wait_until_paused(pid):
    wait_for(lambda: waits_for_requests_only(pid), what="the paused loop")


def sleeps_so_far(pid):
    """The main thread's voluntary context switches: each pause between passes is one."""
    for line in main_thread_file(pid, "status").splitlines():
        if line.startswith("voluntary_ctxt_switches:"):
            return int(line.split()[1])
    raise AssertionError("no voluntary_ctxt_switches in /proc")


def wait_for_passes(pid, count):
    """Returns once the loop has slept through at least count more pauses."""
    target = sleeps_so_far(pid) + count
    wait_for(lambda: sleeps_so_far(pid) >= target, timeout=10.0 + 2 * count,
             what="%d passes of the loop" % count)


def signal_pending(pid, number):
    """Whether a signal sent to the process is still waiting to be handled."""
    status = main_thread_file(pid, "status")
    mask = 0
    for line in status.splitlines():
        if line.startswith(("SigPnd:", "ShdPnd:")):
            mask |= int(line.split()[1], 16)
    return bool(mask & (1 << (number - 1)))


def send_and_wait_handled(process, number):
    """Sends one signal and waits until the service took it, so the next one comes after it."""
    process.send_signal(number)
    wait_for(lambda: not signal_pending(process.pid, number), what="signal %d handled" % number)


def scramble(text):
    # The stored form of a scrambled password: the low 8 bits of every code unit flipped.
    return "".join(chr(ord(c) ^ SCRAMBLE_KEY) for c in text)


class SmtpServer:
    def __init__(self, folder, *arguments):
        self.folder = folder
        os.makedirs(folder)
        port_file = os.path.join(folder, "port")
        self.maildir = os.path.join(folder, "mail")
        self.commands_file = os.path.join(folder, "commands.log")
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(SMTP_DIR, "smtp_server.py"), "--port-file", port_file,
             "--maildir", self.maildir, "--commands", self.commands_file] + list(arguments),
            stdout=subprocess.DEVNULL)
        self.port = int(wait_for(lambda: os.path.exists(port_file) and open(port_file).read(),
                                 what="the SMTP server"))

    def mails(self):
        if not os.path.isdir(self.maildir):
            return []
        return sorted(name[:-4] for name in os.listdir(self.maildir) if name.endswith(".eml"))

    def mail(self, index):
        with open(os.path.join(self.maildir, self.mails()[index] + ".json"), encoding="utf-8") as f:
            return json.load(f)

    def commands(self):
        if not os.path.exists(self.commands_file):
            return []
        with open(self.commands_file, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Installation:
    """HKLM registry file, settings file and folders of one test."""

    def __init__(self, root):
        self.root = root
        self.quarantine = os.path.join(root, "Quarantäne")
        self.snapshot = os.path.join(root, "db", "snapshot.txt")
        self.log = os.path.join(root, "log", "ServiceQuarvis.log")
        self.registry = os.path.join(root, "hklm.reg")
        for folder in (self.quarantine, os.path.dirname(self.snapshot)):
            os.makedirs(folder)
        with open(self.registry, "w", encoding="utf-8", newline="\r\n") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\n"
                    '"InstallDir"="%s"\n"LogDir"="%s"\n"Database"="%s"\n"ScrambleKey"="%d"\n'
                    % (os.path.join(root, "install"), os.path.dirname(self.log), self.snapshot,
                       SCRAMBLE_KEY))

    def settings(self, **values):
        """Writes the settings file: working defaults, changed by values (None drops a key)."""
        sections = {"General": {"QCheck": "1", "QPath": self.quarantine, "PassEncrypt": "0"},
                    "SMTP": {"From": "Quarvis <quarvis@example.org>", "To": "admin@example.org",
                             "SMTPServer": "127.0.0.1", "SMTPPort": "25", "TLSIndex": "0",
                             "Subject": "Quarantäne geändert",
                             "Message": "Änderung in %s%nBitte prüfen."},
                    "Debug": {"Debug": "Y"}}
        for key, value in values.items():
            section = "General" if key in ("QCheck", "QPath", "PassEncrypt", "QNotify",
                                           "Heartbeat", "MailGap", "PingUrl",
                                           "PingFailUrl") else \
                "Debug" if key == "Debug" else "SMTP"
            if value is None:
                sections[section].pop(key, None)
            else:
                sections[section][key] = value
        os.makedirs(os.path.join(self.root, "install"), exist_ok=True)
        path = os.path.join(self.root, "install", "ServiceQuarvis.ini")
        with open(path, "w", encoding="utf-8", newline="\r\n") as f:
            for section, keys in sections.items():
                f.write("[%s]\n" % section)
                for key, value in keys.items():
                    f.write("%s=%s\n" % (key, value))
        os.chmod(path, 0o600)

    def log_messages(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return [line.split(" - ", 1)[1].rsplit(" - ", 1)[0]
                    for line in f.read().splitlines() if " - " in line]

    def checks(self):
        return self.log_messages().count("Service | Execute")

    def snapshot_entries(self):
        with open(self.snapshot, "rb") as f:
            data = f.read()
        entries = data.decode("utf-8-sig").split("\r\n")[:-1] if data else []
        # Line breaks inside a name are stored as NUL + "r" / "n".
        return [e.replace("\0r", "\r").replace("\0n", "\n") for e in entries]

    def put(self, relative, text="x"):
        path = os.path.join(self.quarantine, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path


class ServiceTestCase(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quarvis-e2e-")
        self.servers = []
        self.service = None
        self.begin("inst")

    def begin(self, name):
        """A fresh installation (and no server, no service) in a folder of its own."""
        self.end()
        self.install = Installation(os.path.join(self.root, name))

    def end(self):
        if self.service and self.service.poll() is None:
            self.service.kill()
            self.service.wait()
        self.service = None
        for server in self.servers:
            server.stop()
        self.servers = []

    def tearDown(self):
        self.end()
        shutil.rmtree(self.root, ignore_errors=True)

    def server(self, *arguments):
        server = SmtpServer(os.path.join(self.install.root, "smtp%d" % len(self.servers)),
                            *arguments)
        self.servers.append(server)
        return server

    def start_service(self, prefix=()):
        """prefix: a command that runs the service (setpriv to drop capabilities, for example)."""
        environment = dict(os.environ, QUARVIS_HKLM=self.install.registry,
                           SSL_CERT_FILE=os.path.join(CERTS, "ca.pem"))
        self.stderr_path = os.path.join(self.root, "stderr%d.txt" % time.monotonic_ns())
        with open(self.stderr_path, "wb") as stderr:
            self.service = subprocess.Popen(list(prefix) + [SERVICE], env=environment,
                                            stderr=stderr, stdout=subprocess.DEVNULL)
        return self.service

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop_service(self):
        self.service.send_signal(signal.SIGTERM)
        return self.service.wait(20)

    def wait_for_checks(self, count):
        target = self.install.checks() + count
        wait_for(lambda: self.install.checks() >= target or self.service.poll() is not None,
                 what="%d checks" % count)
        self.assertIsNone(self.service.poll(), self.stderr())

    def wait_for_mails(self, server, count):
        wait_for(lambda: len(server.mails()) >= count or self.service.poll() is not None,
                 what="%d mails" % count)
        self.assertEqual(len(server.mails()), count, self.stderr())

    def wait_for_failure(self):
        code = self.service.wait(30)
        self.assertNotEqual(code, 0)
        self.assertIn(FAILED_EVENT, self.stderr())
        return self.stderr()


def certificate(name):
    return ["--cert", os.path.join(CERTS, name + ".pem"), "--key", os.path.join(CERTS, name + ".key")]


# name, server options, settings, expected: ("mail", over TLS, login name) or ("fail", text in error)
def mail_cases():
    return [
        ("plain", [], {}, ("mail", False, None)),
        ("implicit TLS", ["--tls", "implicit"] + certificate("server"), {"TLSIndex": "1"},
         ("mail", True, None)),
        ("STARTTLS required", ["--tls", "starttls"] + certificate("server"), {"TLSIndex": "2"},
         ("mail", True, None)),
        ("STARTTLS required, not offered", [], {"TLSIndex": "2"}, ("fail", "Der SMTP-Server bietet kein STARTTLS an; die Verbindung wurde geschlossen.")),
        ("STARTTLS optional, offered", ["--tls", "starttls"] + certificate("server"),
         {"TLSIndex": "3"}, ("mail", True, None)),
        ("STARTTLS optional, not offered", [], {"TLSIndex": "3"}, ("mail", False, None)),
        ("login offered, password scrambled", ["--auth", "login", "--credentials", "quarvis:Gehe1m!"],
         {"Username": "quarvis", "Password": scramble("Gehe1m!"), "PassEncrypt": "-1"},
         ("mail", False, "quarvis")),
        ("login offered, password plain", ["--auth", "login", "--credentials", "quarvis:Gehe1m!"],
         {"Username": "quarvis", "Password": "Gehe1m!"}, ("mail", False, "quarvis")),
        ("login not offered", [], {"Username": "quarvis", "Password": "x"}, ("mail", False, None)),
        ("no user name", ["--auth", "login"], {}, ("mail", False, None)),
        ("login refused", ["--auth", "login", "--refuse-auth"],
         {"Username": "quarvis", "Password": "x"}, ("fail", "535 5.7.8 Authentication credentials invalid")),
        ("recipient refused", ["--refuse-recipient", "admin@example.org"], {},
         ("fail", "Recipient address rejected")),
        ("server never answers", ["--silent"], {}, ("fail", "Zeitüberschreitung beim Warten auf Daten von 127.0.0.1:")),
        ("certificate of an unknown CA", ["--tls", "implicit"] + certificate("selfsigned"),
         {"TLSIndex": "1"}, ("fail", "Das TLS-Zertifikat von 127.0.0.1 wurde nicht akzeptiert: self-signed certificate")),
        ("certificate for another host", ["--tls", "implicit"] + certificate("wronghost"),
         {"TLSIndex": "1"}, ("fail", "Das TLS-Zertifikat von 127.0.0.1 wurde nicht akzeptiert: IP address mismatch")),
        ("TLS index missing", [], {"TLSIndex": None}, ("fail", "ist kein g\u00fcltiger Integerwert")),
    ]


class MailTest(ServiceTestCase):
    def test_mail_settings_against_server_kinds(self):
        for number, (name, server_options, settings, expected) in enumerate(mail_cases()):
            with self.subTest(name):
                self.begin("case%d" % number)
                self.run_mail_case(server_options, settings, expected)

    def run_mail_case(self, server_options, settings, expected):
        server = self.server(*server_options)
        self.install.settings(SMTPPort=str(server.port), **settings)
        found = self.install.put("sub/Trojaner.exe")
        self.start_service()
        if expected[0] == "mail":
            _, over_tls, login = expected
            self.wait_for_mails(server, 1)
            mail = server.mail(0)
            self.assertEqual(mail["tls"], over_tls)
            self.assertEqual(mail["auth_user"], login)
            self.assertEqual(mail["subject"], "Quarantäne geändert")
            self.assertEqual(mail["body"].rstrip("\n"),
                             "Änderung in %s\nBitte prüfen." % self.install.quarantine)
            self.assertEqual(mail["rcpt_tos"], ["admin@example.org"])
            self.assertEqual(mail["mail_from"], "quarvis@example.org")
            if login is None:
                self.assertFalse([c for c in server.commands() if c.startswith("AUTH")])
            wait_for(lambda: self.install.snapshot_entries() == [found], what="the snapshot")
            self.assertEqual(self.stop_service(), 0, self.stderr())
            if settings.get("TLSIndex") == "3" and not over_tls:
                self.assertIn("SMTP | OnTLSNotAvailable", self.install.log_messages())
            with open(self.install.log, encoding="utf-8") as log:
                self.assertNotIn("Gehe1m!", log.read())
        else:
            error = self.wait_for_failure()
            self.assertIn(expected[1], error)
            self.assertEqual(len(server.mails()), 0)
            # The change was not reported, so it stays pending for the next start.
            self.assertEqual(self.install.snapshot_entries(), [])
            if "recipient" in expected[1].lower():
                self.assertIn("SMTP | OnFailedRecipient | admin@example.org",
                              self.install.log_messages())

    def test_debug_lines_of_one_mail(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.install.put("a.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        self.wait_for_checks(1)
        self.assertEqual(self.stop_service(), 0)
        messages = [m for m in self.install.log_messages() if not m.startswith("Internal")]
        first = messages.index("Service | Start Execute")
        smtp = [m for m in messages[first:] if m.startswith("SMTP")]
        self.assertTrue(smtp[0].startswith("SMTP | OnStatus | "), smtp)
        self.assertLess(smtp.index("SMTP | OnConnected"), smtp.index("SMTP | OnWork"))
        self.assertLess(smtp.index("SMTP | OnWork"), smtp.index("SMTP | OnDisconnected"))
        self.assertEqual(messages[-1], "Service | Execute")

    def test_failed_mail_is_sent_after_restart(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), TLSIndex=None)
        found = self.install.put("virus.com")
        self.start_service()
        self.wait_for_failure()
        self.assertEqual(self.install.snapshot_entries(), [])
        self.install.settings(SMTPPort=str(server.port))
        self.start_service()
        self.wait_for_mails(server, 1)
        wait_for(lambda: self.install.snapshot_entries() == [found], what="the snapshot")
        self.wait_for_checks(2)
        self.assertEqual(self.stop_service(), 0)
        self.assertEqual(len(server.mails()), 1)


    def test_refused_recipient_among_several_is_reported_and_the_mail_counts_as_sent(self):
        server = self.server("--refuse-recipient", "weg@example.org")
        self.install.settings(SMTPPort=str(server.port),
                              To="admin@example.org; weg@example.org, Bereitschaft <b@example.org>",
                              Message="Auf %h: %c")
        found = self.install.put("a.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        wait_for(lambda: self.install.snapshot_entries() == [found], what="the snapshot")
        self.wait_for_checks(2)
        self.assertEqual(self.stop_service(), 0, self.stderr())
        mail = server.mail(0)
        self.assertEqual(mail["rcpt_tos"], ["admin@example.org", "b@example.org"])
        # The host name, or a fully qualified name that starts with it.
        host = mail["body"].rstrip("\n")[len("Auf "):-len(": + a.exe")]
        short = socket.gethostname().split(".")[0]
        self.assertTrue(host == short or host.startswith(short + "."), mail["body"])
        refusal = ("Der SMTP-Server hat den Empfänger weg@example.org abgelehnt: 550 5.1.1 "
                   "<weg@example.org>: Recipient address rejected")
        self.assertIn("ServiceQuarvis: " + refusal + "\n", self.stderr())
        self.assertIn("Service | " + refusal, self.install.log_messages())
        self.assertNotIn(FAILED_EVENT, self.stderr())
        self.assertEqual(len(server.mails()), 1)


class StartupTest(ServiceTestCase):
    def test_missing_installation_key_stops_with_event(self):
        os.remove(self.install.registry)
        self.start_service()
        error = self.wait_for_failure()
        self.assertIn(FAILED_EVENT + "Installationsschl\u00fcssel HKEY_LOCAL_MACHINE\\SOFTWARE"
                      "\\brevon\\Quarvis Service for Antivirus nicht gefunden in "
                      + self.install.registry, error)

    def test_snapshot_folder_missing_stops_with_event(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        shutil.rmtree(os.path.dirname(self.install.snapshot))
        self.start_service()
        self.wait_for_failure()
        self.assertEqual(server.mails(), [])


class FolderChangeTest(ServiceTestCase):
    """One running service, the folder changed step by step; a mail exactly per change."""

    def test_folder_changes(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.start_service()
        self.wait_for_checks(1)
        self.assertEqual(os.path.getsize(self.install.snapshot), 0)
        mails = 0

        def step(change, is_change):
            nonlocal mails
            change()
            self.wait_for_checks(2)
            if is_change:
                mails += 1
                self.wait_for_mails(server, mails)
                self.wait_for_checks(1)
            self.assertEqual(len(server.mails()), mails)

        q = self.install.quarantine
        step(lambda: os.makedirs(os.path.join(q, "leer", "tiefer")), False)
        step(lambda: self.install.put("sub/neu.bin"), True)
        step(lambda: self.install.put("sub/.versteckt"), True)
        step(lambda: self.install.put("sub/neu.bin", "other contents"), False)
        step(lambda: os.rename(os.path.join(q, "sub", "neu.bin"), os.path.join(q, "sub", "NEU.bin")),
             True)

        def two_changes():
            staging = os.path.join(self.root, "staging")
            os.makedirs(staging)
            for name in ("eins", "zwei"):
                open(os.path.join(staging, name), "w").close()
            os.rename(staging, os.path.join(q, "zwei-dateien"))  # both appear at once
        step(two_changes, True)
        step(lambda: self.install.put("Zeilen\numbruch\r.txt"), True)
        step(lambda: self.install.put("Prüfung €.txt"), True)
        self.assertIn(os.path.join(q, "Zeilen\numbruch\r.txt"), self.install.snapshot_entries())
        step(lambda: shutil.rmtree(q), True)
        self.assertEqual(self.install.snapshot_entries(), [])
        self.assertIn("Service | Compare: Directory not valid!", self.install.log_messages())
        self.assertEqual(self.stop_service(), 0, self.stderr())


class SignalTest(ServiceTestCase):
    def start_and_pause(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.start_service()
        self.wait_for_checks(1)
        self.service.send_signal(signal.SIGUSR1)
        # The pass in progress finishes first.
        wait_until_paused(self.service.pid)
        return server

    def test_pause_continue_stop(self):
        server = self.start_and_pause()
        paused_at = self.install.checks()
        self.install.put("waehrend-pause.exe")
        # A new file does not wake a paused loop; only a request does.
        self.assertTrue(waits_for_requests_only(self.service.pid))
        self.assertEqual(self.install.checks(), paused_at)
        self.assertEqual(server.mails(), [])
        self.service.send_signal(signal.SIGUSR2)
        self.wait_for_mails(server, 1)
        self.service.send_signal(signal.SIGTERM)
        self.assertEqual(self.service.wait(10), 0)

    def test_stop_while_paused(self):
        self.start_and_pause()
        self.service.send_signal(signal.SIGINT)
        self.assertEqual(self.service.wait(10), 0)


class UnitFileTest(ServiceTestCase):
    def test_installed_unit_is_the_packaged_template_filled_in(self):
        units = os.path.join(self.root, "systemd")
        os.makedirs(units)
        environment = dict(os.environ, QUARVIS_HKLM=self.install.registry,
                           QUARVIS_SYSTEMD_DIR=units)
        subprocess.run([SERVICE, "/install", "/silent"], env=environment, check=True, timeout=30)
        with open(os.path.join(HERE, "..", "..", "..", "packaging", "ServiceQuarvis.service.in"),
                      encoding="utf-8") as f:
            template = f.read()
        # The test folders hold no character that systemd would need quoted.
        expected = template.replace("ExecStart=@PROGRAM@\n", "ExecStart=%s\n" % SERVICE) \
            .replace("@ENVIRONMENT@\n", "Environment=\"QUARVIS_HKLM=%s\"\n" % self.install.registry)
        with open(os.path.join(units, "ServiceQuarvis.service"), encoding="utf-8") as f:
            self.assertEqual(f.read(), expected)


def main():
    global SERVICE, CERTS
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SERVICE = os.path.abspath(sys.argv.pop(1))
    certs_root = tempfile.mkdtemp(prefix="quarvis-e2e-certs-")
    CERTS = os.path.join(certs_root, "certs")
    subprocess.run(["sh", os.path.join(SMTP_DIR, "make_ca.sh"), CERTS], check=True,
                   stdout=subprocess.DEVNULL)
    try:
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(certs_root, ignore_errors=True)


if __name__ == "__main__":
    main()
