#!/usr/bin/python3
"""The Debian package under a real systemd: a cached Debian root booted with systemd-nspawn, the
package installed as an administrator installs it, and the daemon run by systemd under the
package's unit, sandbox and account included.

Usage: systemd_test.py WORK_FOLDER [unittest options]

The root is the package test's root with systemd added; it is made once by debootstrap and cached
under build/package-chroot/, and every run boots a fresh copy. The container shares the
machine's network, so the daemon inside mails a test SMTP server on the machine's 127.0.0.1,
over STARTTLS, checked against the container's CA store, which holds the test CA.

The upgrade starts from the package of the last release before the daemon got its own account,
built once from that commit of this repository and cached under build/.
"""

import os
import shutil
import stat
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import package_test  # noqa: E402
from package_test import SOURCE_ROOT, UNIT, run  # noqa: E402
from service_e2e import SMTP_DIR, SmtpServer, wait_for  # noqa: E402

WORK = None  # set from the command line
# What a root needs to boot systemd and to verify a mail server's certificate.
SYSTEMD_PACKAGES = ["systemd", "systemd-sysv", "dbus", "ca-certificates", "procps"]
# The last release whose daemon ran as root: the upgrade is tried from its package.
PREVIOUS_RELEASE = "b4cc5ba1c3b5b5b4eb67cb6364c92f0f443d17de"
ACCOUNT = "quarvis"
# Time for systemd to act (boot, a start, a restart after a failed check).
SYSTEMD_TIMEOUT = 90


def previous_package():
    """The package of PREVIOUS_RELEASE, built once from the commit into build/."""
    cache = os.path.join(SOURCE_ROOT, "build", "package-previous", PREVIOUS_RELEASE[:12])
    made = [name for name in os.listdir(cache) if name.endswith(".deb")] \
        if os.path.isdir(cache) else []
    if made:
        return os.path.join(cache, made[0])
    # Inside the repository's build folder, where the shared compiler cache finds the objects.
    source = os.path.join(os.path.dirname(cache), "source")
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    try:
        archive = subprocess.run(["git", "-C", SOURCE_ROOT, "archive", PREVIOUS_RELEASE],
                                 check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
        os.environ.setdefault("SOURCE_DATE_EPOCH", "0")  # the archive has no commit date
        built = package_test.build_package(source, os.path.join(source, "build", "package"))
        os.makedirs(cache, exist_ok=True)
        shutil.copy(built, cache)
        return os.path.join(cache, os.path.basename(built))
    finally:
        shutil.rmtree(source, ignore_errors=True)


class Container:
    """A copy of the cached root, booted with systemd as process 1."""

    def __init__(self, pristine, folder):
        self.root = folder
        shutil.rmtree(folder, ignore_errors=True)
        run("cp", "-a", pristine, folder)
        # A minbase root has no hosts file, and the mail server is named by host name.
        with open(self.at("/etc/hosts"), "w", encoding="utf-8") as f:
            f.write("127.0.0.1 localhost\n")
        self.console = open(folder + ".console", "w", encoding="utf-8")
        # --register=no --keep-unit: no systemd runs on this machine to register with.
        self.nspawn = subprocess.Popen(
            ["systemd-nspawn", "--register=no", "--keep-unit", "--quiet", "-D", folder, "-b",
             "--console=pipe"], stdin=subprocess.DEVNULL, stdout=self.console,
            stderr=subprocess.STDOUT)
        self.leader = None
        try:
            self.leader = wait_for(self.find_leader, timeout=SYSTEMD_TIMEOUT,
                                   what="systemd to start")
            wait_for(lambda: self.run("systemctl", "is-system-running", check=False)
                     .stdout.strip() in ("running", "degraded"),
                     timeout=SYSTEMD_TIMEOUT, what="the boot")
        except BaseException:
            self.stop()
            raise

    def find_leader(self):
        if self.nspawn.poll() is not None:
            raise AssertionError("systemd-nspawn ended: " + self.console_text())
        found = subprocess.run(["pgrep", "-P", str(self.nspawn.pid), "-x", "systemd"],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def console_text(self):
        with open(self.root + ".console", encoding="utf-8", errors="replace") as f:
            return f.read()[-4000:]

    def at(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def run(self, *command, check=True, environment=None):
        """A command inside, as root, in the container's namespaces."""
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}
        env.update(environment or {})
        result = subprocess.run(["nsenter", "-t", self.leader, "-m", "-u", "-i", "-p", "--",
                                 "env", "-i"] + ["%s=%s" % item for item in env.items()] +
                                list(command), capture_output=True, text=True, timeout=300)
        if check and result.returncode != 0:
            raise AssertionError("%s: %d\n%s%s" % (" ".join(command), result.returncode,
                                                   result.stdout, result.stderr))
        return result

    def show(self, prop):
        return self.run("systemctl", "show", "-P", prop, UNIT).stdout.strip()

    def journal(self):
        return self.run("journalctl", "-o", "cat", "--no-pager", "-u", UNIT).stdout

    def stop(self):
        if self.leader is not None and self.nspawn.poll() is None:
            # A SIGTERM to nspawn may leave the container running and the root locked.
            self.run("systemctl", "poweroff", check=False)
            try:
                self.nspawn.wait(60)
            except subprocess.TimeoutExpired:
                self.nspawn.kill()
                self.nspawn.wait(10)
        elif self.nspawn.poll() is None:
            self.nspawn.kill()
            self.nspawn.wait(10)
        self.console.close()


class SystemdTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = package_test.build_package(SOURCE_ROOT, os.path.join(WORK, "build"))
        cls.previous = previous_package()

    def owner(self, path):
        info = os.lstat(self.container.at(path))
        user = self.container.run("getent", "passwd", str(info.st_uid)).stdout.split(":")[0]
        group = self.container.run("getent", "group", str(info.st_gid)).stdout.split(":")[0]
        return "%s:%s" % (user, group)

    def daemon_status(self):
        """The running daemon's /proc status lines, or {} while none runs."""
        pid = self.container.show("MainPID")
        if pid in ("", "0"):
            return {}
        shown = self.container.run("cat", "/proc/%s/status" % pid, check=False)
        return dict(line.split(":\t", 1) for line in shown.stdout.splitlines() if ":\t" in line)

    def write_settings(self, port, debug="Y"):
        settings = self.container.at("/etc/quarvis/ServiceQuarvis.ini")
        with open(settings, "w", encoding="utf-8") as f:
            f.write("[General]\nQCheck=1\nQPath=/srv/quarantine\n"
                    "[SMTP]\nFrom=quarvis@example.org\nTo=admin@example.org\n"
                    "SMTPServer=localhost\nSMTPPort=%d\nTLSIndex=2\n"
                    "Subject=Quarantäne geändert\nMessage=Änderung in %%s:%%n%%c\n"
                    "[Debug]\nDebug=%s\n" % (port, debug))

    def mails_naming(self, name):
        return [index for index in range(len(self.server.mails()))
                if name in self.server.mail(index)["body"]]

    def quarantine(self, name):
        with open(self.container.at("/srv/quarantine/" + name), "w") as f:
            f.write("x")

    def test_package_under_systemd(self):
        pristine = package_test.cached_root(
            sorted(set(package_test.package_dependencies(self.package) + SYSTEMD_PACKAGES)))
        self.container = Container(pristine, os.path.join(WORK, "systemd-root"))
        self.addCleanup(shutil.rmtree, self.container.root, True)
        self.addCleanup(self.container.stop)
        container = self.container
        # Not in /tmp: the booted system mounts a fresh one over it.
        shutil.copy(self.package, container.at("/root/quarvis.deb"))
        shutil.copy(self.previous, container.at("/root/quarvis-previous.deb"))

        # Folders of their own: the package test shares WORK.
        certificates = os.path.join(WORK, "systemd-certs")
        shutil.rmtree(certificates, ignore_errors=True)
        self.addCleanup(shutil.rmtree, certificates, True)
        run("sh", os.path.join(SMTP_DIR, "make_ca.sh"), certificates)
        shutil.copy(os.path.join(certificates, "ca.pem"),
                    container.at("/usr/local/share/ca-certificates/quarvis-test.crt"))
        container.run("update-ca-certificates")
        smtp = os.path.join(WORK, "systemd-smtp")
        shutil.rmtree(smtp, ignore_errors=True)
        self.addCleanup(shutil.rmtree, smtp, True)
        self.server = SmtpServer(smtp, "--tls", "starttls",
                                 "--cert", os.path.join(certificates, "server.pem"),
                                 "--key", os.path.join(certificates, "server.key"))
        self.addCleanup(self.server.stop)

        # A quarantine as virus scanners keep it: root's alone.
        os.makedirs(container.at("/srv/quarantine"))
        os.chmod(container.at("/srv/quarantine"), 0o700)
        snapshot = "/var/lib/quarvis/snapshot.txt"
        log = "/var/log/quarvis/ServiceQuarvis.log"
        settings = "/etc/quarvis/ServiceQuarvis.ini"

        with self.subTest("the previous release runs as root"):
            container.run("dpkg", "-i", "/root/quarvis-previous.deb")
            self.write_settings(self.server.port)
            container.run("systemctl", "restart", UNIT)
            wait_for(lambda: os.path.exists(container.at(snapshot)), timeout=SYSTEMD_TIMEOUT,
                     what="the first check of the previous release")
            self.assertEqual(self.daemon_status().get("Uid", "").split()[0], "0")
            self.assertEqual(self.owner(snapshot), "root:root")

        with self.subTest("the upgrade moves ownership to the daemon's account"):
            container.run("dpkg", "-i", "/root/quarvis.deb")
            self.assertEqual(self.owner(settings), "root:" + ACCOUNT)
            self.assertEqual(stat.S_IMODE(os.stat(container.at(settings)).st_mode), 0o640)
            for path in (snapshot, log, "/var/lib/quarvis", "/var/log/quarvis"):
                self.assertEqual(self.owner(path), "%s:%s" % (ACCOUNT, ACCOUNT), path)
            uid = container.run("id", "-u", ACCOUNT).stdout.strip()
            status = wait_for(lambda: self.daemon_status().get("Uid", "").split()[:1] == [uid] and
                              self.daemon_status(), timeout=SYSTEMD_TIMEOUT,
                              what="the daemon as " + ACCOUNT)
            # One capability: read and search (bit 2); nothing to gain back.
            self.assertEqual(int(status["CapEff"], 16), 1 << 2)
            self.assertEqual(int(status["CapPrm"], 16), 1 << 2)
            self.assertEqual(int(status["CapBnd"], 16), 1 << 2)
            self.assertEqual(status["NoNewPrivs"], "1")
            self.assertIn("Seccomp", status)
            self.assertEqual(status["Seccomp"], "2")

        with self.subTest("a change in a root-only quarantine is mailed over verified TLS"):
            self.quarantine("Trojaner.exe")
            wait_for(lambda: self.mails_naming("Trojaner.exe"), timeout=SYSTEMD_TIMEOUT,
                     what="the change mail")
            self.assertIn("STARTTLS", self.server.commands())
            # The password warning must not fire for the daemon's own group.
            self.assertNotIn("lesbar", container.journal())

        with self.subTest("reload reads the settings again in the running daemon"):
            pid = container.show("MainPID")
            container.run("systemctl", "reload", UNIT)
            wait_for(lambda: "Einstellungen neu gelesen: QCheck=1, Debug=Y" in container.journal(),
                     timeout=SYSTEMD_TIMEOUT, what="the reload in the journal")
            self.assertEqual(container.show("MainPID"), pid)
            # The same notice through syslog (/dev/log), not only on standard error.
            syslog = container.run("journalctl", "-o", "cat", "--no-pager", "_TRANSPORT=syslog",
                                   "SYSLOG_IDENTIFIER=ServiceQuarvis").stdout
            self.assertIn("Einstellungen neu gelesen", syslog)

        with self.subTest("systemd hears the daemon: ready, watchdog, and --status agrees"):
            self.assertEqual(container.show("Type"), "notify")
            self.assertEqual(container.show("WatchdogUSec"), "2min")
            self.assertEqual(container.show("ActiveState"), "active")
            self.assertNotEqual(container.show("WatchdogTimestampMonotonic"), "0")
            status = container.run("/usr/sbin/QuarvisService", "--status", check=False)
            self.assertEqual(status.returncode, 0, status.stdout + status.stderr)
            self.assertIn("Dienst:                 läuft\n", status.stdout)
            self.assertIn("Letzte Mail:", status.stdout)

        with self.subTest("the mail server's name may resolve to IPv6"):
            tls = ["--tls", "starttls", "--cert", os.path.join(certificates, "server.pem"),
                   "--key", os.path.join(certificates, "server.key")]
            smtp6 = os.path.join(WORK, "systemd-smtp6")
            shutil.rmtree(smtp6, ignore_errors=True)
            self.addCleanup(shutil.rmtree, smtp6, True)
            server6 = SmtpServer(smtp6, "--host", "::1", *tls)
            self.addCleanup(server6.stop)
            hosts = container.at("/etc/hosts")
            with open(hosts, "w", encoding="utf-8") as f:
                f.write("::1 localhost\n")
            try:
                self.write_settings(server6.port)
                self.quarantine("Sechs.exe")
                wait_for(lambda: any("Sechs.exe" in server6.mail(index)["body"]
                                     for index in range(len(server6.mails()))),
                         timeout=SYSTEMD_TIMEOUT, what="the change mail over IPv6")
            finally:
                with open(hosts, "w", encoding="utf-8") as f:
                    f.write("127.0.0.1 localhost\n")
                self.write_settings(self.server.port)

        with self.subTest("after a failed mail systemd restarts the daemon, the change arrives once"):
            # The unit's minute between restarts, shortened for the test; above the start limit's
            # pace, so that systemd keeps restarting.
            dropin = container.at("/etc/systemd/system/%s.d/test.conf" % UNIT)
            os.makedirs(os.path.dirname(dropin))
            with open(dropin, "w", encoding="utf-8") as f:
                f.write("[Service]\nRestartSec=3\n")
            container.run("systemctl", "daemon-reload")
            self.write_settings(1)  # nothing listens on port 1
            self.quarantine("Wurm.exe")
            wait_for(lambda: int(container.show("NRestarts") or 0) >= 1,
                     timeout=SYSTEMD_TIMEOUT, what="a restart after the failed check")
            self.write_settings(self.server.port)
            wait_for(lambda: self.mails_naming("Wurm.exe"), timeout=SYSTEMD_TIMEOUT,
                     what="the change mail after the restart")
            # One more change: once it is mailed, the earlier one can no longer come again.
            self.quarantine("Virus.exe")
            wait_for(lambda: self.mails_naming("Virus.exe"), timeout=SYSTEMD_TIMEOUT,
                     what="the next change mail")
            self.assertEqual(len(self.mails_naming("Wurm.exe")), 1)
            os.remove(dropin)
            container.run("systemctl", "daemon-reload")

        with self.subTest("a log folder outside the sandbox is named with its remedy"):
            registry = container.at("/etc/quarvis/hklm.reg")
            with open(registry, encoding="utf-8") as f:
                original = f.read()
            with open(registry, "w", encoding="utf-8") as f:
                f.write(original.replace('"LogDir"="/var/log/quarvis"',
                                         '"LogDir"="/srv/quarvis-log"'))
            try:
                # A Type=notify unit: the restart job itself fails, since the daemon stops before
                # it says that it is ready.
                container.run("systemctl", "restart", UNIT, check=False)
                wait_for(lambda: "ReadWritePaths=/srv/quarvis-log" in container.journal(),
                         timeout=SYSTEMD_TIMEOUT, what="the message naming the drop-in")
            finally:
                with open(registry, "w", encoding="utf-8") as f:
                    f.write(original)
                container.run("systemctl", "restart", UNIT)

        with self.subTest("root's --once leaves the files to the daemon"):
            container.run("systemctl", "stop", UNIT)
            self.quarantine("Dropper.exe")
            container.run("/usr/sbin/QuarvisService", "--once")
            self.assertTrue(self.mails_naming("Dropper.exe"))
            for path in (snapshot, log):
                self.assertEqual(self.owner(path), "%s:%s" % (ACCOUNT, ACCOUNT), path)
            container.run("/usr/sbin/QuarvisService", "--test-mail")
            self.assertEqual(self.owner(log), "%s:%s" % (ACCOUNT, ACCOUNT))

        with self.subTest("/install writes the package's unit"):
            container.run("/usr/sbin/QuarvisService", "/install", "/silent",
                          environment={"QUARVIS_SYSTEMD_DIR": "/root"})
            with open(container.at("/root/" + UNIT), encoding="utf-8") as f:
                installed = f.read()
            with open(container.at("/lib/systemd/system/" + UNIT), encoding="utf-8") as f:
                self.assertEqual(installed, f.read())

        with self.subTest("purge removes the settings, the snapshot and the log"):
            container.run("dpkg", "-P", "quarvis")
            for path in ("/etc/quarvis", "/var/lib/quarvis", "/var/log/quarvis",
                         "/lib/systemd/system/" + UNIT, "/usr/sbin/QuarvisService"):
                self.assertFalse(os.path.lexists(container.at(path)), path)
            self.assertEqual(container.show("LoadState"), "not-found")


def set_work(folder):
    global WORK
    WORK = folder
    package_test.set_work(folder)


if __name__ == "__main__":
    package_test.test_main(__doc__, ("debootstrap", "dpkg-deb", "systemd-nspawn", "nsenter", "git"),
                           "booting a container", set_work)
