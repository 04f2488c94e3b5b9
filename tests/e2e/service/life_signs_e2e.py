#!/usr/bin/python3
"""The real QuarvisService's life signs: dead-man pings to a local HTTP(S) server, the heartbeat
mail across restarts, MailGap under a file landing every second, "--status" after a good and a
failed mail, bad values of the new keys, and systemd's notification protocol.

Usage: life_signs_e2e.py PATH/TO/QuarvisService [unittest options]

Uses the throw-away installations and the SMTP test server of service_e2e.py. Spans are a few
seconds, so that the suite stays short.
"""

import os
import signal
import socket
import ssl
import subprocess
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import service_e2e
from service_e2e import FAILED_EVENT, ServiceTestCase, wait_for

STATUS_GOOD, STATUS_FAILED, STATUS_STALE, STATUS_NOT_RUNNING = 0, 1, 3, 4
HEARTBEAT_SUBJECT = "Quarvis überwacht weiter: "


class PingServer:
    """Records every request's path and time. /missing answers 404, /slow never answers."""

    def __init__(self, tls=False):
        self.requests = []
        self.lock = threading.Lock()
        self.release = threading.Event()
        owner = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with owner.lock:
                    owner.requests.append((time.monotonic(), self.path))
                if self.path.startswith("/slow"):
                    owner.release.wait(60)
                    return
                status = 404 if self.path.startswith("/missing") else 200
                self.send_response(status)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"OK")

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(service_e2e.CERTS, "server.pem"),
                                    os.path.join(service_e2e.CERTS, "server.key"))
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.scheme = "https" if tls else "http"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.server.server_address[1], path)

    def paths(self):
        with self.lock:
            return [path for _, path in self.requests]

    def stop(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


class LifeSignTestCase(ServiceTestCase):
    def setUp(self):
        super().setUp()
        self.pings = []

    def tearDown(self):
        super().tearDown()
        for server in self.pings:
            server.stop()

    def ping_server(self, tls=False):
        server = PingServer(tls)
        self.pings.append(server)
        return server

    def status(self):
        environment = dict(os.environ, QUARVIS_HKLM=self.install.registry)
        result = subprocess.run([service_e2e.SERVICE, "--status"], env=environment,
                                capture_output=True, timeout=30)
        return result.returncode, result.stdout.decode("utf-8", "replace")

    def status_file(self):
        with open(self.install.snapshot + ".status", encoding="utf-8") as f:
            return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)

    def mail_times(self, server):
        """When each mail arrived (the time its file was written), in arrival order."""
        return [os.path.getmtime(os.path.join(server.maildir, name + ".eml"))
                for name in server.mails()]


class PingTest(LifeSignTestCase):
    def test_good_pings_once_a_minute_and_a_fail_ping_before_a_failed_check_ends_the_service(self):
        pings = self.ping_server()
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), PingUrl=pings.url("/gut?token=geheim"),
                              PingFailUrl=pings.url("/fail?token=geheim"))
        self.start_service()
        wait_for(lambda: pings.paths(), what="the first ping")
        self.wait_for_checks(3)
        self.assertEqual(pings.paths(), ["/gut?token=geheim"], "at most once a minute")

        server.stop()
        self.servers.remove(server)
        self.install.put("virus.exe")
        self.wait_for_failure()
        self.assertEqual(pings.paths(), ["/gut?token=geheim", "/fail?token=geheim"],
                         "the fail ping comes before the service ends")
        code, text = self.status()
        self.assertEqual(code, STATUS_NOT_RUNNING, text)
        self.assertIn("Letzte Prüfung:", text)
        self.assertIn("fehlgeschlagen", text)
        self.assertIn("PingUrl:                http://127.0.0.1", text)
        for shown in (text, self.stderr(), "\n".join(self.install.log_messages())):
            self.assertNotIn("geheim", shown)

    def test_a_failed_check_that_keeps_the_service_pings_fail_and_a_failed_ping_is_told(self):
        pings = self.ping_server(tls=True)
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), QPath=self.install.quarantine + "-weg",
                              PingUrl=pings.url("/gut"), PingFailUrl=pings.url("/missing"))
        self.start_service()
        wait_for(lambda: pings.paths(), what="the fail ping over https")
        self.wait_for_checks(2)
        code, text = self.status()
        self.assertEqual(code, STATUS_FAILED, text)
        told = "Ping an https://127.0.0.1 fehlgeschlagen: der Server antwortete mit HTTP-Status 404"
        wait_for(lambda: told in self.stderr(), what="the failed ping in syslog and stderr")
        # The watched folder appears: a good check, and a good ping at once.
        os.makedirs(self.install.quarantine + "-weg")
        wait_for(lambda: "/gut" in pings.paths(), what="the good ping")
        self.assertEqual(self.stop_service(), 0, self.stderr())
        self.assertEqual(self.stderr().count(told), 1, "once a day in the system log")
        self.assertEqual(pings.paths()[0], "/missing")

    def test_a_stop_does_not_wait_for_a_ping_and_once_pings_too(self):
        pings = self.ping_server()
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), PingUrl=pings.url("/slow"))
        self.start_service()
        wait_for(lambda: pings.paths(), what="the hanging ping")
        started = time.monotonic()
        self.assertEqual(self.stop_service(), 0, self.stderr())
        self.assertLess(time.monotonic() - started, 3.0)

        self.install.settings(SMTPPort=str(server.port), PingUrl=pings.url("/einmal"),
                              MailGap="1h")
        self.install.put("a.exe")
        self.install.put("b.exe")
        environment = dict(os.environ, QUARVIS_HKLM=self.install.registry)
        result = subprocess.run([service_e2e.SERVICE, "--once"], env=environment,
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("/einmal", pings.paths())
        self.assertEqual(len(server.mails()), 1)
        # --once ignores MailGap: a second change goes at once as well.
        self.install.put("c.exe")
        result = subprocess.run([service_e2e.SERVICE, "--once"], env=environment,
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(server.mails()), 2)


class HeartbeatTest(LifeSignTestCase):
    def test_heartbeat_by_span_across_restarts_and_reset_by_a_change_mail(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), Heartbeat="3s",
                              Message="Änderung:%n%c")
        started = time.time()
        self.start_service()
        self.wait_for_mails(server, 1)
        heartbeat = server.mail(0)
        self.assertTrue(heartbeat["subject"].startswith(HEARTBEAT_SUBJECT), heartbeat)
        for part in (self.install.quarantine, "Dateien im Ordner: 0",
                     "Letzte Änderungsmail: noch keine"):
            self.assertIn(part, heartbeat["body"])
        # The clocks count whole seconds of the wall clock: up to one second early.
        self.assertGreaterEqual(self.mail_times(server)[0], started + 1.9,
                                "counted from the first start")
        self.assertEqual(self.stop_service(), 0, self.stderr())

        # A restart neither resets the clock nor sends early: the next one 3 s after the last.
        time.sleep(1)
        self.start_service()
        self.wait_for_mails(server, 2)
        times = self.mail_times(server)
        self.assertGreaterEqual(times[1] - times[0], 1.9)

        # A change mail resets it.
        self.install.put("a.exe")
        self.wait_for_mails(server, 3)
        self.assertEqual(server.mail(2)["subject"], "Quarantäne geändert")
        self.wait_for_mails(server, 4)
        times = self.mail_times(server)
        self.assertGreaterEqual(times[3] - times[2], 1.9)
        fourth = server.mail(3)
        self.assertTrue(fourth["subject"].startswith(HEARTBEAT_SUBJECT), fourth)
        self.assertIn("Dateien im Ordner: 1", fourth["body"])
        self.assertNotIn("Letzte Änderungsmail: noch keine", fourth["body"])
        self.assertEqual(self.stop_service(), 0, self.stderr())


class MailGapTest(LifeSignTestCase):
    def test_a_file_every_second_gives_a_handful_of_mails_and_loses_none_across_a_stop(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), MailGap="4s", QCheck="10",
                              Message="%c")
        self.start_service()
        self.wait_for_checks(1)
        names = ["datei%02d.exe" % n for n in range(8)]
        for name in names[:5]:
            self.install.put(name)
            time.sleep(1)
        # Stopped while the rest waits for the gap: nothing lost, nothing sent twice.
        self.assertEqual(self.stop_service(), 0, self.stderr())
        for name in names[5:]:
            self.install.put(name)
        self.start_service()
        wait_for(lambda: len(self.install.snapshot_entries()) == len(names), timeout=30,
                 what="every file mailed")
        self.wait_for_checks(1)
        self.assertEqual(self.stop_service(), 0, self.stderr())
        mailed = []
        for index in range(len(server.mails())):
            mailed += [line[2:] for line in server.mail(index)["body"].splitlines()
                       if line.startswith("+ ")]
        self.assertEqual(sorted(mailed), names, "each file in exactly one mail")
        self.assertLessEqual(len(server.mails()), 3)
        times = self.mail_times(server)
        for earlier, later in zip(times, times[1:]):
            self.assertGreaterEqual(later - earlier, 2.9, times)


class StatusTest(LifeSignTestCase):
    def test_status_after_a_good_mail_and_after_a_failed_one(self):
        code, text = self.status()
        self.assertEqual(code, STATUS_NOT_RUNNING, text)
        self.assertIn("Dienst:                 läuft nicht", text)

        server = self.server("--refuse-recipient", "weg@example.org")
        self.install.settings(SMTPPort=str(server.port), To="admin@example.org, weg@example.org",
                              Heartbeat="7d", MailGap="1min", PingUrl="https://hc.example.org/x")
        self.install.put("a.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        self.wait_for_checks(1)
        code, text = self.status()
        self.assertEqual(code, STATUS_GOOD, text)
        for line in ("Dienst:                 läuft\n", ", in Ordnung", "(Änderung)",
                     "\n                        Der SMTP-Server hat den Empfänger weg@example.org abgelehnt: 550", "Dateien im Stand:       1",
                     "Heartbeat:              7d", "MailGap:                1min",
                     "PingUrl:                https://hc.example.org\n",
                     "PingFailUrl:            aus", "Letzter Fehler:         keiner"):
            self.assertIn(line, text)
        # Local time with an ISO 8601 date and the offset.
        self.assertRegex(text, r"Letzte Mail:            \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d")

        self.service.send_signal(signal.SIGUSR1)
        wait_for(lambda: self.status_file().get("Paused") == "1", what="the pause in the status")
        self.assertIn("angehalten", self.status()[1])
        self.service.send_signal(signal.SIGUSR2)
        wait_for(lambda: self.status_file().get("Paused") == "0", what="the end of the pause")

        self.servers[0].stop()
        self.servers = []
        self.install.settings(SMTPPort=str(server.port), MailGap="0")
        self.install.put("b.exe")
        self.wait_for_failure()
        code, text = self.status()
        self.assertEqual(code, STATUS_NOT_RUNNING, text)
        self.assertIn("fehlgeschlagen", text)
        self.assertRegex(text, r"Letzter Fehler:         \d{4}-\d\d-\d\d [^\n]*127\.0\.0\.1")

    def test_a_check_long_ago_is_stale(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        self.start_service()
        self.wait_for_checks(1)
        self.service.send_signal(signal.SIGUSR1)
        wait_for(lambda: self.status_file().get("Paused") == "1", what="the pause")
        # As if the last check was long ago: the file is rewritten only by the next check.
        fields = self.status_file()
        fields["LastCheck"] = str(int(time.time()) - 33)  # QCheck=1: stale after 32 s
        with open(self.install.snapshot + ".status", "w", encoding="utf-8") as f:
            f.write("".join("%s=%s\n" % item for item in fields.items()))
        code, text = self.status()
        self.assertEqual(code, STATUS_STALE, text)


class BadValuesTest(LifeSignTestCase):
    def test_bad_spans_and_urls_are_named_and_leave_the_change_mails(self):
        server = self.server()
        self.install.settings(SMTPPort=str(server.port), Heartbeat="7 Tage", MailGap="10m",
                              PingUrl="ftp://hc.example.org/geheim",
                              PingFailUrl="https://hc.example.org/geheim pfad")
        self.install.put("a.exe")
        self.start_service()
        self.wait_for_mails(server, 1)
        self.wait_for_checks(2)
        err = self.stderr()
        for key in ("Heartbeat=7 Tage ist keine Zeitspanne", "MailGap=10m ist keine Zeitspanne",
                    "PingUrl ist keine gültige", "PingFailUrl ist keine gültige"):
            self.assertEqual(err.count(key), 1, err)
        self.assertNotIn("geheim", err)
        code, text = self.status()
        self.assertEqual(code, STATUS_GOOD, text)
        self.assertEqual(text.count("Einstellungsfehler:"), 4, text)
        self.assertEqual(self.stop_service(), 0, err)
        self.assertNotIn(FAILED_EVENT, err)


class NotifyTest(LifeSignTestCase):
    def test_ready_watchdog_also_while_paused_and_stopping(self):
        path = os.path.join(self.root, "notify")
        manager = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        manager.bind(path)
        manager.settimeout(10)
        server = self.server()
        self.install.settings(SMTPPort=str(server.port))
        os.environ.update(NOTIFY_SOCKET=path, WATCHDOG_USEC="800000")
        try:
            self.start_service()
        finally:
            del os.environ["NOTIFY_SOCKET"], os.environ["WATCHDOG_USEC"]
        try:
            self.assertEqual(manager.recv(256), b"READY=1")
            self.assertEqual(manager.recv(256), b"WATCHDOG=1")
            self.service.send_signal(signal.SIGUSR1)
            wait_for(lambda: self.status_file().get("Paused") == "1", what="the pause")
            for _ in range(3):  # paused, and still alive
                self.assertEqual(manager.recv(256), b"WATCHDOG=1")
            self.service.send_signal(signal.SIGTERM)
            while True:
                said = manager.recv(256)
                if said != b"WATCHDOG=1":
                    break
            self.assertEqual(said, b"STOPPING=1")
            self.assertEqual(self.service.wait(20), 0, self.stderr())
        finally:
            manager.close()


if __name__ == "__main__":
    service_e2e.main()
