#!/usr/bin/env python3
"""The Debian package, built with cpack from a release build tree, checked
with lintian, installed with dpkg into a scratch root (its maintainer scripts
run on that root through DPKG_ROOT), and its programs, manual pages and
completion used from there in a real terminal (tmux, 80 x 25). Usage:

    package_test.py [--programs=vrx,menu,...] BUILD_DIR SOURCE_DIR
    package_test.py --debootstrap [--programs=...] BUILD_DIR SOURCE_DIR

--programs lists the programs the build makes, which /usr/bin must hold.

With --debootstrap the package is installed with apt-get into a fresh
Debian root instead, made once with debootstrap and kept in the build tree,
and its programs run there under chroot. Where that cannot run (not root,
no debootstrap, no mirror) the test exits with status 77, which ctest
counts as skipped.
"""

import glob
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = None
SOURCE = None
PROGRAMS = ["vrx", "menu"]


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


class Pane:
    """One private tmux server with one 80 x 25 window running bash (or the
    command given as a list of words)."""

    def __init__(self, cwd, env, command=("bash", "--norc", "--noprofile", "-i")):
        self.socket = "qv-pkg-%d-%d" % (os.getpid(), time.monotonic_ns() % 100000)
        env = dict(env, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QUORVANE_MOUSE="0", PS1="$ ")
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd, *command, env=env)
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for(lambda s: "$" in s)

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=env, check=True,
                              capture_output=True, text=True).stdout

    def send(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def wait_for(self, test, timeout=10.0):
        end = time.monotonic() + timeout
        while True:
            text = self.screen()
            if test(text):
                return text
            if time.monotonic() > end:
                raise AssertionError("screen never matched:\n" + text)
            time.sleep(0.05)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def build_deb(dest):
    """The package of the build tree, made in dest; returns its path."""
    run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", dest)
    debs = glob.glob(os.path.join(dest, "quorvane_*_*.deb"))
    assert len(debs) == 1, debs
    return debs[0]


def edit_and_quit(pane):
    """The editor on the demo in the pane's shell: its edit-mode screen, then
    the command box's Quit."""
    pane.type("clear; vrxedit demo; echo edit=$?")
    pane.send("Enter")
    pane.wait_for(lambda s: "Current menu set: DEMO" in s and "Press / for commands" in s)
    pane.send("/")
    time.sleep(0.3)
    pane.send("q")
    assert "edit=0" in pane.wait_for(lambda s: re.search(r"edit=\d", s))


class ScratchRoot:
    """An empty root with a dpkg database and the few files of /etc that the
    maintainer scripts change."""

    def __init__(self, path):
        self.path = path
        for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "etc"):
            os.makedirs(os.path.join(path, d))
        self.write("var/lib/dpkg/status", "")
        self.write("etc/shells", "/bin/sh\n/bin/bash\n")
        self.write("etc/passwd", "root:x:0:0:root:/root:/bin/sh\n")
        self.write("etc/group", "root:x:0:\nusers:x:100:\n")
        self.write("etc/gshadow", "root:*::\nusers:*::\n")

    def write(self, rel, text):
        with open(os.path.join(self.path, rel), "w") as f:
            f.write(text)

    def read(self, rel):
        with open(os.path.join(self.path, rel)) as f:
            return f.read()

    def dpkg(self, *args):
        # The scratch root has no C library of its own: the dependencies are
        # met by the host, whose libraries the installed programs use.
        return run("dpkg", "--root=" + self.path, "--force-script-chrootless", "--force-depends",
                   *args)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qv-pkg-")
        cls.deb = build_deb(os.path.join(cls.tmp, "out"))
        cls.scratch = ScratchRoot(os.path.join(cls.tmp, "root"))
        cls.root = cls.scratch.path
        cls.scratch.dpkg("-i", cls.deb)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        return self.scratch.read(rel)

    def test_file_name_fields_and_lintian(self):
        version = run("dpkg-deb", "-f", self.deb, "Version").stdout.strip()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "quorvane_%s_%s.deb" % (version, arch))
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for lib in ("libc6 (>=", "libstdc++6 (>="):
            self.assertIn(lib, depends)
        # lintian leaves a cache file of its own in the temporary directory:
        # it gets one of the test's, removed afterwards.
        tmp = tempfile.mkdtemp(prefix="qv-lintian-")
        try:
            result = subprocess.run(["lintian", "--fail-on", "error", self.deb],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, TMPDIR=tmp))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_installed_files(self):
        for prog in PROGRAMS:
            self.assertTrue(os.access(self.path("usr/bin/" + prog), os.X_OK), prog)
        if os.path.lexists(self.path("usr/bin/MENU")):
            self.assertTrue(os.access(self.path("usr/bin/MENU"), os.X_OK))
        pages = sorted(os.path.basename(p) for p in glob.glob(os.path.join(SOURCE, "man", "*.[1-9]")))
        self.assertIn("vrx.1", pages)
        for page in pages + ["MENU.1"]:
            installed = self.path("usr/share/man/man%s/%s.gz" % (page[-1], page))
            self.assertTrue(os.path.exists(installed), installed)
        self.assertEqual(os.readlink(self.path("usr/share/man/man1/MENU.1.gz")), "menu.1.gz")
        self.assertTrue(os.path.exists(self.path("usr/share/doc/quorvane/copyright")))
        self.assertTrue(os.path.exists(self.path("usr/share/doc/quorvane/changelog.gz")))
        self.assertEqual(self.read("var/lib/dpkg/info/quorvane.conffiles"), "/etc/default/quorvane\n")
        self.assertIn("QUORVANE_SETS", self.read("etc/default/quorvane"))

    def test_manual_pages_render_from_the_install(self):
        # man NAME finds every page of the source tree in the installed tree.
        mandir = self.path("usr/share/man")
        pages = [os.path.basename(p) for p in glob.glob(os.path.join(SOURCE, "man", "*.[1-9]"))]
        for page in pages + ["MENU.1"]:
            name, section = page.rsplit(".", 1)
            with self.subTest(page=page):
                result = subprocess.run(["man", "-M", mandir, "-P", "cat", section, name],
                                        capture_output=True, text=True,
                                        env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn("NAME", result.stdout)
                if section == "1":
                    self.assertIn("EXIT STATUS", result.stdout)
        self.assertIn("menu, MENU", run("man", "-M", mandir, "-P", "cat", "MENU").stdout)

    def test_maintainer_scripts(self):
        self.assertIn("/usr/bin/menu\n", self.read("etc/shells"))
        group = [l.split(":") for l in self.read("etc/group").splitlines()]
        gid = [int(g[2]) for g in group if g[0] == "quorvane"]
        self.assertEqual(len(gid), 1)
        st = os.stat(self.path("srv/quorvane"))
        self.assertTrue(stat.S_ISDIR(st.st_mode))
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o2775)
        self.assertEqual((st.st_uid, st.st_gid), (0, gid[0]))
        # Configured again (as on an upgrade), nothing is added twice.
        self.scratch.dpkg("-i", self.deb)
        self.assertEqual(self.read("etc/shells").count("/usr/bin/menu"), 1)
        self.assertEqual(self.read("etc/group").count("quorvane:"), 1)

    def test_programs_run_in_a_terminal(self):
        start = os.path.join(self.tmp, "start")
        os.makedirs(start)
        bindir = self.path("usr/bin")
        env = dict(os.environ, PATH=bindir + ":" + os.environ["PATH"])
        env.pop("QUORVANE_SETS", None)
        pane = Pane(start, env)
        try:
            demo_toml = self.path("usr/share/doc/quorvane/examples/demo.toml")
            pane.type("vrxset build %s demo; echo built=$?" % demo_toml)
            pane.send("Enter")
            self.assertIn("built=0", pane.wait_for(lambda s: re.search(r"built=\d", s)))
            self.assertEqual(run(self.path("usr/bin/vrxset"), "check", "--no-commands",
                                 os.path.join(start, "demo")).stdout, "")
            pane.send("clear", "Enter")
            pane.type("vrx demo x; echo vrx=$?")
            pane.send("Enter")
            screen = pane.wait_for(lambda s: "DEMO" in s and "\u2554" in s)
            pane.send("Escape")
            pane.wait_for(lambda s: "vrx=0" in s)
            with open(os.path.join(start, "choice1.bat"), "rb") as f:
                self.assertIn(b"Type MENU DEMO to redisplay the menus", f.read())
            pane.send("clear", "Enter")
            pane.type("menu demo; echo menu=$?")
            pane.send("Enter")
            pane.wait_for(lambda s: "DEMO" in s and "\u2554" in s)
            pane.send("Escape")
            screen = pane.wait_for(lambda s: re.search(r"menu=\d", s))
            self.assertIn("Type MENU DEMO to redisplay the menus...", screen)
            self.assertIn("menu=0", screen)
            if "vrxedit" in PROGRAMS:
                edit_and_quit(pane)
        finally:
            pane.close()

    def test_completion_from_the_install(self):
        start = os.path.join(self.tmp, "sets")
        for name in ("demo", "Sales", ".Sales.v2"):
            os.makedirs(os.path.join(start, name))
            open(os.path.join(start, name, "vrx.dbf"), "w").close()
        env = dict(os.environ, PATH=self.path("usr/bin") + ":" + os.environ["PATH"],
                   XDG_DATA_DIRS=self.path("usr/share"), BASH_COMPLETION_USER_DIR=self.tmp)
        env.pop("QUORVANE_SETS", None)
        pane = Pane(start, env)
        try:
            pane.type("source /usr/share/bash-completion/bash_completion; clear")
            pane.send("Enter")
            pane.wait_for(lambda s: s.strip() == "$")
            pane.type("menu s")
            pane.send("Tab")
            pane.wait_for(lambda s: "menu Sales" in s)
            pane.send("C-u")
            pane.type("vrxedit ")
            pane.send("Tab", "Tab")
            screen = pane.wait_for(lambda s: "demo" in s and "Sales" in s)
            self.assertNotIn(".Sales", screen)
            pane.send("C-u")
            pane.type("vrxset ch")
            pane.send("Tab")
            pane.wait_for(lambda s: "vrxset check" in s)
        finally:
            pane.close()


class RemovalTest(unittest.TestCase):
    """Removal: menu leaves /etc/shells, the conffile stays until the purge,
    the team's directory stays with what it holds."""

    def test_remove_then_purge(self):
        tmp = tempfile.mkdtemp(prefix="qv-pkg-")
        try:
            scratch = ScratchRoot(os.path.join(tmp, "root"))
            scratch.dpkg("-i", build_deb(os.path.join(tmp, "out")))
            scratch.dpkg("-r", "quorvane")
            self.assertEqual(scratch.read("etc/shells"), "/bin/sh\n/bin/bash\n")
            self.assertTrue(os.path.exists(os.path.join(scratch.path, "etc/default/quorvane")))
            self.assertFalse(os.path.exists(os.path.join(scratch.path, "usr/bin/vrx")))
            scratch.dpkg("--purge", "quorvane")
            self.assertFalse(os.path.exists(os.path.join(scratch.path, "etc/default/quorvane")))
            self.assertTrue(os.path.isdir(os.path.join(scratch.path, "srv/quorvane")))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


def debian_root_cache():
    """A pristine minimal root of this machine's Debian release, made once;
    None when it cannot be made here."""
    cache = os.path.join(BUILD, "debootstrap")
    with open("/etc/os-release") as f:
        release = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
    suite = release.get("VERSION_CODENAME", "").strip('"')
    pristine = os.path.join(cache, suite)
    if os.path.exists(os.path.join(pristine, ".complete")):
        return pristine
    if os.geteuid() != 0 or not shutil.which("debootstrap") or not suite:
        return None
    shutil.rmtree(pristine, ignore_errors=True)
    os.makedirs(cache, exist_ok=True)
    mirror = os.environ.get("QV_DEBIAN_MIRROR", "http://deb.debian.org/debian")
    with open(os.path.join(cache, "debootstrap.log"), "w") as log:
        made = subprocess.run(["debootstrap", "--variant=minbase", suite, pristine, mirror],
                              stdout=log, stderr=subprocess.STDOUT).returncode == 0
    if not made:
        return None
    open(os.path.join(pristine, ".complete"), "w").close()
    return pristine


class FreshRootTest(unittest.TestCase):
    """apt-get install ./quorvane_*.deb into a fresh Debian root, then the
    programs run there: vrxset builds the demo from the installed TOML, vrx
    and menu show it."""

    def test_install_and_run(self):
        tmp = tempfile.mkdtemp(prefix="qv-root-")
        try:
            root = os.path.join(tmp, "root")
            run("cp", "-a", PRISTINE, root)
            deb = build_deb(os.path.join(root, "tmp", "out"))
            chroot = ["chroot", root, "env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root"]
            run(*chroot, "apt-get", "install", "-y", "-q", "/tmp/out/" + os.path.basename(deb),
                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            with open(os.path.join(root, "etc/shells")) as f:
                self.assertIn("/usr/bin/menu\n", f.read())
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(root, "srv/quorvane")).st_mode), 0o2775)
            for prog in PROGRAMS:
                self.assertTrue(os.access(os.path.join(root, "usr/bin", prog), os.X_OK), prog)
            os.makedirs(os.path.join(root, "root/start"))
            inside = chroot + ["TERM=xterm-256color", "LANG=C.UTF-8", "QUORVANE_MOUSE=0", "PS1=$ ",
                               "bash", "--norc", "-i"]
            pane = Pane(tmp, dict(os.environ, PS1="$ "), command=inside)
            try:
                pane.type("cd /root/start; PS1='$ '; clear")
                pane.send("Enter")
                pane.wait_for(lambda s: s.strip() == "$")
                pane.type("vrxset build /usr/share/doc/quorvane/examples/demo.toml demo; echo built=$?")
                pane.send("Enter")
                self.assertIn("built=0", pane.wait_for(lambda s: re.search(r"built=\d", s)))
                pane.type("vrx demo x; echo vrx=$?")
                pane.send("Enter")
                pane.wait_for(lambda s: "DEMO" in s and "\u2554" in s)
                pane.send("Escape")
                pane.wait_for(lambda s: "vrx=0" in s)
                pane.type("clear; menu demo; echo menu=$?")
                pane.send("Enter")
                pane.wait_for(lambda s: "DEMO" in s and "\u2554" in s)
                pane.send("Escape")
                screen = pane.wait_for(lambda s: re.search(r"menu=\d", s))
                self.assertIn("Type MENU DEMO to redisplay the menus...", screen)
                self.assertIn("menu=0", screen)
                if "vrxedit" in PROGRAMS:
                    edit_and_quit(pane)
            finally:
                pane.close()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


PRISTINE = None

if __name__ == "__main__":
    args = sys.argv[1:]
    fresh = "--debootstrap" in args
    for a in args:
        if a.startswith("--programs="):
            PROGRAMS = a.split("=", 1)[1].split(",")
    BUILD, SOURCE = args[-2], args[-1]
    if fresh:
        PRISTINE = debian_root_cache()
        if PRISTINE is None:
            print("a fresh root cannot be made here (needs root, debootstrap and a Debian mirror);"
                  " see %s/debootstrap/debootstrap.log" % BUILD)
            sys.exit(77)
        suite = unittest.TestLoader().loadTestsFromTestCase(FreshRootTest)
    else:
        suite = unittest.TestLoader().loadTestsFromTestCase(PackageTest)
        suite.addTests(unittest.TestLoader().loadTestsFromTestCase(RemovalTest))
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
