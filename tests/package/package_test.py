#!/usr/bin/python3
"""The Debian package of the service program, built, checked and installed as an administrator
would install it, in a throwaway root where it cannot harm the machine.

Usage: package_test.py WORK_FOLDER [unittest options]

The root is a minimal Debian of the machine's own release, made by debootstrap from the mirror
that the machine's apt sources name (read at run time), with the libraries the package depends
on. It is made once and cached under build/package-chroot/; every run works on a fresh copy.
No systemd runs in it, so the maintainer scripts enable the unit but start nothing; the test
starts the installed daemon in the foreground itself, as systemd would, and it mails a test SMTP
server on 127.0.0.1 (the root shares the machine's network).
"""

import fcntl
import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "service"))
from service_e2e import SmtpServer, wait_for  # noqa: E402

WORK = None  # set from the command line
SKIP = 77  # ctest's SKIP_RETURN_CODE
UNIT = "ServiceQuarvis.service"
# What dpkg, the helpers and the test itself write outside the package's own files.
# adduser keeps backups of the account files and a lock in /run (a tmpfs where the system runs).
BOOKKEEPING = re.compile(r"^(var/lib/dpkg/|var/log/dpkg\.log|var/cache/|var/log/apt/|tmp/|"
                         r"var/lib/systemd/deb-systemd-helper-|etc/(passwd|group|g?shadow)-$|"
                         r"run/adduser$)")


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


def os_release(key):
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            if name == key:
                return value.strip('"')
    raise AssertionError("/etc/os-release has no " + key)


def debian_mirror(codename):
    """The URI of the machine's own Debian source for the release (deb822 or one-line form)."""
    sources = "/etc/apt/sources.list.d/debian.sources"
    if os.path.exists(sources):
        with open(sources, encoding="utf-8") as f:
            for stanza in f.read().split("\n\n"):
                fields = dict(re.findall(r"^([\w-]+):\s*(.*)$", stanza, re.M))
                if "deb" in fields.get("Types", "").split() and \
                        codename in fields.get("Suites", "").split():
                    return fields["URIs"].split()[0]
    if os.path.exists("/etc/apt/sources.list"):
        with open("/etc/apt/sources.list", encoding="utf-8") as f:
            for line in f:
                match = re.match(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)", line)
                if match and match.group(2) == codename:
                    return match.group(1)
    raise AssertionError("no apt source for %s to make the root from" % codename)


def package_dependencies(package):
    depends = run("dpkg-deb", "-f", package, "Depends").stdout
    return sorted({alternative.split()[0] for alternative in
                   (item.split("|")[0] for item in depends.split(",")) if alternative.strip()})


def cached_root(dependencies):
    """A pristine root with the dependencies installed, made once per release and list."""
    codename = os_release("VERSION_CODENAME")
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    key = hashlib.sha256(" ".join(dependencies).encode()).hexdigest()[:12]
    cache = os.path.join(SOURCE_ROOT, "build", "package-chroot")
    os.makedirs(cache, exist_ok=True)
    root = os.path.join(cache, "%s-%s-%s" % (codename, architecture, key))
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # two runs at once make it once
        if not os.path.isdir(root):
            partial = root + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            # A killed run leaves only the partial folder behind, never a broken cache.
            run("debootstrap", "--variant=minbase", "--include=" + ",".join(dependencies),
                codename, partial, debian_mirror(codename))
            shutil.rmtree(os.path.join(partial, "var", "cache", "apt", "archives"))
            os.makedirs(os.path.join(partial, "var", "cache", "apt", "archives", "partial"))
            os.rename(partial, root)
    return root


def owner_and_mode(path):
    info = os.lstat(path)
    return info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)


def tree(root):
    """Every path below root with its kind and mode, bookkeeping left out."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if BOOKKEEPING.match(relative + ("/" if name in folders else "")):
                continue
            info = os.lstat(path)
            entries[relative] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
    return entries


def build_package(source_root, folder):
    """The package of the tree at source_root, built by its build-deb.sh into folder."""
    return run("bash", os.path.join(source_root, "packaging", "debian", "build-deb.sh"),
               folder).stdout.strip().splitlines()[-1]


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = build_package(SOURCE_ROOT, os.path.join(WORK, "build"))

    def test_is_named_after_the_build_and_lintian_clean(self):
        version = run(os.path.join(WORK, "build", "release", "service", "QuarvisService"),
                      "--version").stdout.split()[-1]
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.package),
                         "quarvis_%s_%s.deb" % (version, architecture))
        self.assertEqual(run("dpkg-deb", "-f", self.package, "Version").stdout.strip(), version)
        # Every tag, info and pedantic ones included; the one override in the package says why.
        result = subprocess.run(["lintian", "--allow-root", "--info", "--pedantic",
                                 "--fail-on", "error,warning,info,pedantic", self.package],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_unit_is_sandboxed_better_than_systemds_own_network_daemons(self):
        if shutil.which("systemd-analyze") is None:
            self.skipTest("no systemd-analyze")
        unpacked = os.path.join(WORK, "unpacked")
        shutil.rmtree(unpacked, ignore_errors=True)
        run("dpkg-deb", "-x", self.package, unpacked)
        unit = os.path.join(unpacked, "lib", "systemd", "system", UNIT)
        # The score of the file alone; the running machine's systemd plays no part.
        scored = run("systemd-analyze", "security", "--offline=true", "--no-pager", unit).stdout
        exposure = re.search(r"Overall exposure level for %s: (\d+\.\d+)" % re.escape(UNIT),
                             scored)
        self.assertIsNotNone(exposure, scored)
        # systemd-timesyncd, also a network client, scores 2.3.
        self.assertLessEqual(float(exposure.group(1)), 1.8, scored)
        with open(unit, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for expected in ("User=quarvis", "AmbientCapabilities=CAP_DAC_READ_SEARCH",
                         "CapabilityBoundingSet=CAP_DAC_READ_SEARCH", "NoNewPrivileges=yes",
                         "ExecStart=/usr/sbin/QuarvisService", "Restart=on-failure"):
            self.assertIn(expected, lines)

    def test_installs_runs_upgrades_and_is_purged_without_a_trace(self):
        pristine = cached_root(package_dependencies(self.package))
        root = os.path.join(WORK, "root")
        shutil.rmtree(root, ignore_errors=True)
        run("cp", "-a", pristine, root)
        self.addCleanup(shutil.rmtree, root, True)
        shutil.copy(self.package, os.path.join(root, "tmp", "quarvis.deb"))
        before = tree(root)

        def inside(*command, check=True):
            environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}
            return subprocess.run(["chroot", root] + list(command), env=environment,
                                  capture_output=True, text=True, check=check, timeout=120)

        def at(path):
            return os.path.join(root, path.lstrip("/"))

        with self.subTest("install"):
            inside("dpkg", "-i", "/tmp/quarvis.deb")
            self.assertTrue(os.access(at("/usr/sbin/QuarvisService"), os.X_OK))
            self.assertTrue(os.path.isfile(at("/lib/systemd/system/" + UNIT)))
            self.assertIn("/etc/quarvis/hklm.reg",
                          inside("dpkg-query", "-W", "-f=${Conffiles}", "quarvis").stdout)
            with open(at("/etc/quarvis/hklm.reg"), encoding="utf-8") as f:
                self.assertIn('"InstallDir"="/etc/quarvis"', f.read())
            settings = at("/etc/quarvis/ServiceQuarvis.ini")
            account = inside("getent", "passwd", "quarvis").stdout.split(":")
            self.assertEqual(account[6].strip(), "/usr/sbin/nologin")
            uid, gid = int(account[2]), int(account[3])
            self.assertLess(uid, 1000)  # a system account
            # Root writes the settings, the daemon's group reads them; the defaults name the
            # computer, the folder and the files.
            self.assertEqual(owner_and_mode(settings), (0, gid, 0o640))
            with open(settings, encoding="utf-8") as f:
                defaults = f.read()
            self.assertIn("Subject=Quarvis: Änderung in der Quarantäne\n", defaults)
            self.assertIn("Message=Auf %h hat sich der Quarantäne-Ordner %s geändert:%n%n%c\n",
                          defaults)
            # A new installation proves its mail path weekly and limits an outbreak's mails.
            self.assertIn("Heartbeat=7d\n", defaults)
            self.assertIn("MailGap=1min\n", defaults)
            for folder in ("/var/log/quarvis", "/var/lib/quarvis"):
                self.assertEqual(owner_and_mode(at(folder)), (uid, gid, 0o750), folder)
            # Enabled as debhelper enables, but not started: no systemd runs here.
            self.assertTrue(os.path.islink(
                at("/etc/systemd/system/multi-user.target.wants/" + UNIT)))

        server = SmtpServer(os.path.join(WORK, "smtp"))
        self.addCleanup(server.stop)
        self.addCleanup(shutil.rmtree, os.path.join(WORK, "smtp"), True)
        os.makedirs(at("/srv/quarantine"))
        with open(settings, "w", encoding="utf-8") as f:
            f.write("[General]\nQCheck=1\nQPath=/srv/quarantine\n"
                    "[SMTP]\nFrom=quarvis@example.org\nTo=admin@example.org\n"
                    "SMTPServer=127.0.0.1\nSMTPPort=%d\nTLSIndex=0\n"
                    "Subject=Quarantäne geändert\nMessage=Änderung in %%s\n"
                    "[Debug]\nDebug=Y\n" % server.port)

        with self.subTest("the installed daemon mails a change"):
            self.assertEqual(inside("/usr/sbin/QuarvisService", "--test-mail").returncode, 0)
            daemon = subprocess.Popen(["chroot", root, "/usr/sbin/QuarvisService"],
                                      env={"PATH": "/usr/sbin:/usr/bin", "LANG": "C.UTF-8"},
                                      stderr=subprocess.PIPE, text=True)
            try:
                wait_for(lambda: os.path.exists(at("/var/lib/quarvis/snapshot.txt")),
                         what="the first check")
                with open(at("/srv/quarantine/Trojaner.exe"), "w") as f:
                    f.write("x")
                wait_for(lambda: len(server.mails()) >= 2 or daemon.poll() is not None,
                         what="the change mail")
                self.assertEqual(server.mail(1)["body"].strip(), "Änderung in /srv/quarantine")
            finally:
                daemon.send_signal(signal.SIGTERM)
                self.assertEqual(daemon.wait(30), 0, daemon.stderr.read())
            self.assertTrue(os.path.getsize(at("/var/log/quarvis/ServiceQuarvis.log")) > 0)
            # Started by root, the daemon became quarvis before it wrote anything.
            for written in ("/var/lib/quarvis/snapshot.txt", "/var/log/quarvis/ServiceQuarvis.log"):
                self.assertEqual(owner_and_mode(at(written))[:2], (uid, gid), written)
            with open(at("/var/lib/quarvis/snapshot.txt"), encoding="utf-8-sig") as f:
                snapshot = f.read()
            self.assertIn("/srv/quarantine/Trojaner.exe", snapshot)

        with self.subTest("reinstalling keeps the settings and the snapshot"):
            with open(settings, encoding="utf-8") as f:
                configured = f.read()
            inside("dpkg", "-i", "/tmp/quarvis.deb")
            with open(settings, encoding="utf-8") as f:
                self.assertEqual(f.read(), configured)
            self.assertEqual(owner_and_mode(settings), (0, gid, 0o640))
            with open(at("/var/lib/quarvis/snapshot.txt"), encoding="utf-8-sig") as f:
                self.assertEqual(f.read(), snapshot)

        with self.subTest("remove keeps the settings, the snapshot and the log"):
            inside("dpkg", "-r", "quarvis")
            self.assertFalse(os.path.exists(at("/usr/sbin/QuarvisService")))
            for path in (settings, at("/var/lib/quarvis/snapshot.txt"),
                         at("/var/log/quarvis/ServiceQuarvis.log")):
                self.assertTrue(os.path.exists(path), path)

        with self.subTest("purge leaves nothing behind"):
            inside("dpkg", "-P", "quarvis")
            shutil.rmtree(at("/srv/quarantine"))
            self.assertEqual(inside("dpkg-query", "-W", "quarvis", check=False).returncode, 1)
            # The account stays, as Debian keeps system users: files it owned elsewhere must not
            # pass to a later account that gets its number.
            self.assertEqual(inside("getent", "passwd", "quarvis", check=False).returncode, 0)
            after = tree(root)
            self.assertEqual(sorted(set(after) - set(before)), [], "left behind")
            self.assertEqual(sorted(set(before) - set(after)), [], "removed")


def test_main(usage, tools, root_needed_for, set_work):
    """The command line of a package test: WORK_FOLDER first, then unittest's options. Skips
    (ctest's SKIP_RETURN_CODE) without root or without one of the tools."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    set_work(os.path.abspath(sys.argv.pop(1)))
    if os.geteuid() != 0:
        print("SKIP: " + root_needed_for + " needs root")
        sys.exit(SKIP)
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (scripts/setup.sh installs them)")
        sys.exit(SKIP)
    os.makedirs(WORK, exist_ok=True)
    unittest.main(verbosity=2)


def set_work(folder):
    global WORK
    WORK = folder


if __name__ == "__main__":
    test_main(__doc__, ("debootstrap", "lintian", "dpkg-deb", "dpkg-shlibdeps", "chroot"),
              "the package test installs into a chroot and", set_work)
