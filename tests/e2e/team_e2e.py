#!/usr/bin/env python3
"""Three users at one shared menu set at once.

Three ordinary accounts made for the test start `menu SALES` from their own
homes, each on a pty of its own, with QUORVANE_SETS naming a directory of
root's that they can read but not write. Each opens the Sales submenu; while
all three are in it, the administrator publishes a new version of the set;
then each picks the command with an argument, types a name, sees the command
run with it, and comes back (on the new version) at the same menu and item,
where Enter offers the name typed. Nothing may be written into the set and no
error screen may show. With QUORVANE_AUDIT=1 the driver's lines reach a
/dev/log of the test's own, in a private mount namespace; a broken set shows
the fatal-error screen and the runner's line for it arrives too.

Usage: team_e2e.py MENU VRX VRXSET. Exits 77 (skipped) when not root or
when the tools it needs are missing; removes the accounts it made.
"""

import os
import pty
import pwd
import re
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
USERS = ["qvteam1", "qvteam2", "qvteam3"]
ESCAPES = re.compile(rb"\x1b\[[0-9;?<>=]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>78cM]")


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def private_dev_log(work):
    """A tmpfs over /dev in this mount namespace, with the devices a pty
    needs bound in from the real one and a datagram socket at /dev/log."""
    old = os.path.join(work, "olddev")
    os.mkdir(old)
    run("mount", "--rbind", "/dev", old)
    run("mount", "-t", "tmpfs", "-o", "mode=755", "tmpfs", "/dev")
    for name in ("null", "zero", "full", "random", "urandom", "tty"):
        open("/dev/" + name, "w").close()
        run("mount", "--bind", os.path.join(old, name), "/dev/" + name)
    for name in ("pts", "shm"):
        os.mkdir("/dev/" + name)
        run("mount", "--rbind", os.path.join(old, name), "/dev/" + name)
    os.symlink("pts/ptmx", "/dev/ptmx")  # a bound ptmx node finds no pts beside it
    os.symlink("/proc/self/fd", "/dev/fd")
    for i, name in enumerate(("stdin", "stdout", "stderr")):
        os.symlink("/proc/self/fd/%d" % i, "/dev/" + name)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind("/dev/log")
    os.chmod("/dev/log", 0o666)
    return log


class Syslog:
    """Collects what arrives at the socket."""

    def __init__(self, sock):
        self.sock = sock
        self.lines = []
        self.sock.settimeout(0.2)
        self.stop = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stop:
            try:
                self.lines.append(self.sock.recv(65536).decode("utf-8", "replace"))
            except socket.timeout:
                pass


class Session:
    """One user's driver on a pty of 80 x 25."""

    def __init__(self, user, menu, env, words):
        pw = pwd.getpwnam(user)
        self.user = user
        self.uid = pw.pw_uid
        self.out = b""
        self.lock = threading.Lock()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                import fcntl
                import termios
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(pw.pw_dir)
                envs = ["HOME=" + pw.pw_dir, "USER=" + user, "LOGNAME=" + user] + env
                os.execvp("setpriv", ["setpriv", "--reuid=%d" % pw.pw_uid,
                                      "--regid=%d" % pw.pw_gid, "--clear-groups",
                                      "env", "-i"] + envs + [menu] + words)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.status = None
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            with self.lock:
                self.out += data

    def text(self, since=0):
        with self.lock:
            return ESCAPES.sub(b"", self.out[since:]).decode("utf-8", "replace")

    def mark(self):
        with self.lock:
            return len(self.out)

    def wait_for(self, what, since=0, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if what in self.text(since):
                return
            time.sleep(0.05)
        raise AssertionError("%s: %r not shown; the screen said:\n%s"
                             % (self.user, what, self.text(since)[-2000:]))

    def send(self, keys):
        os.write(self.fd, keys.encode())
        time.sleep(0.3)  # past the Esc timeout, one key at a time

    def wait_end(self, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            time.sleep(0.05)
        os.kill(self.pid, 9)
        raise AssertionError("%s: the driver did not end" % self.user)


SALES = """
[set]

[[menu]]
number = 1
title = "Main"

[[menu.item]]
text = "Sales"
kind = "submenu"
submenu = 2

[[menu.item]]
text = "Calendar"
kind = "command"
command = "cal"

[[menu]]
number = 2
title = "%s"

[[menu.item]]
text = "Hello"
kind = "command"
command = "echo hello"

[[menu.item]]
text = "Greeting"
kind = "command"
command = "echo hi %%1"
arguments = "Name"
"""


def publish(vrxset, work, sets, version, replace):
    """The SALES set, version 1 or 2 (its submenu titled "Sales v2")."""
    toml = os.path.join(work, "sales%d.toml" % version)
    with open(toml, "w") as f:
        f.write(SALES % ("Sales" if version == 1 else "Sales v2"))
    run(vrxset, "build", *(["--replace"] if replace else []), toml, os.path.join(sets, "sales"))


def listing(directory):
    out = []
    for name in sorted(os.listdir(directory)):
        st = os.lstat(os.path.join(directory, name))
        out.append((name, st.st_size, st.st_mtime_ns, st.st_ino))
    return out


def user_journey(s, name, in_submenu, published, failures):
    try:
        s.wait_for("Calendar")
        s.send("\r")                       # into Sales
        s.wait_for("Greeting")
        in_submenu.wait(timeout=30)
        published.wait(timeout=30)         # the new version is out
        s.send("\x1b[B")                   # down to Greeting
        mark = s.mark()
        s.send("\r")
        s.wait_for("Name", mark)
        mark = s.mark()
        s.send(name + "\r")
        s.wait_for("hi " + name, mark)
        s.wait_for("Sales v2", mark)       # the next start shows the new version
        time.sleep(0.5)
        mark = s.mark()
        s.send("\r")                       # at Greeting again: its prompt
        s.wait_for("Name", mark)
        s.wait_for(name, mark)             # offering what this user typed
        for _ in range(3):
            s.send("\x1b")                 # out of the entry, up, out of the menus
        s.wait_for("Type MENU SALES to redisplay the menus...")
        if s.wait_end() != 0:
            failures.append("%s: the driver ended with %s" % (s.user, s.status))
    except Exception as e:  # reported by the main thread
        failures.append(str(e))


def check(cond, failures, message):
    if not cond:
        failures.append(message)


def inner(menu, vrx, vrxset):
    work = tempfile.mkdtemp(prefix="qvteam-")
    os.chmod(work, 0o755)
    made = []
    failures = []
    try:
        log = Syslog(private_dev_log(work))
        bindir = os.path.join(work, "bin")
        os.mkdir(bindir)
        for prog in (menu, vrx):
            shutil.copy(prog, bindir)
        sets = os.path.join(work, "sets")
        os.mkdir(sets, 0o755)
        publish(vrxset, work, sets, 1, False)
        os.mkdir(os.path.join(sets, "broken"), 0o755)
        for f in ("vrx.dbf", "vrxtitle.dbf"):
            with open(os.path.join(sets, "broken", f), "wb") as out:
                out.write(b"\x03garbage, not a table" * 3)
        for user in USERS:
            subprocess.run(["userdel", "-r", "-f", user], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            run("useradd", "-m", "-d", os.path.join(work, "home", user), "-s", "/bin/sh",
                "-U", user)
            made.append(user)
        env = ["TERM=xterm", "LANG=C.UTF-8", "PATH=%s:/usr/bin:/bin" % bindir,
               "QUORVANE_SETS=" + sets, "QUORVANE_AUDIT=1", "QUORVANE_MOUSE=0",
               "QUORVANE_VRX=" + os.path.join(bindir, "vrx")]
        sessions = [Session(u, os.path.join(bindir, "menu"), env, ["SALES"]) for u in USERS]
        names = ["Ann%d" % i for i in range(1, 4)]
        in_submenu = threading.Barrier(len(USERS) + 1)
        published = threading.Event()
        threads = [threading.Thread(target=user_journey,
                                    args=(s, n, in_submenu, published, failures))
                   for s, n in zip(sessions, names)]
        for t in threads:
            t.start()
        in_submenu.wait(timeout=30)
        publish(vrxset, work, sets, 2, True)  # while all three are in its menus
        live = os.path.join(sets, "sales")
        after_publish = listing(live)
        published.set()
        for t in threads:
            t.join(timeout=90)

        check(listing(live) == after_publish, failures, "something was written into the set")
        canonical = os.path.realpath(live).replace("%", "%25").replace("/", "%2F") + ".dat"
        for s in sessions:
            text = s.text()
            for bad in ("error", "ERROR"):
                check(bad not in text, failures, "%s saw an error: %s" % (s.user, text[-1500:]))
            state = os.path.join(pwd.getpwnam(s.user).pw_dir, ".local/state/quorvane", canonical)
            try:
                st = os.lstat(state)
                check(st.st_uid == s.uid and stat.S_IMODE(st.st_mode) == 0o600, failures,
                      "%s: state file of the wrong owner or mode" % s.user)
            except OSError:
                failures.append("%s: no state file %s" % (s.user, state))

        # A broken set: the fatal-error screen, and the runner's line for it.
        broken = Session(USERS[0], os.path.join(bindir, "menu"), env, ["BROKEN"])
        try:
            broken.wait_for("error")
            time.sleep(0.3)
            broken.send("x")
            broken.wait_end()
        except AssertionError as e:
            failures.append(str(e))

        time.sleep(0.5)
        log.stop = True
        lines = log.lines
        for s, n in zip(sessions, names):
            ran = [l for l in lines if "menu[" in l and "ran: user=%s(%d)" % (s.user, s.uid) in l]
            check(any('menu=2 item=2 command="echo hi %1" args=1 status=0' in l and
                      "set=" + os.path.realpath(live) in l for l in ran), failures,
                  "%s: no audit line for the command; got %r" % (s.user, lines))
            check(all(n not in l for l in lines), failures, "typed arguments were logged")
        check(any("vrx[" in l and "fatal error: user=%s(" % USERS[0] in l and "broken" in l
                  for l in lines), failures, "no audit line for the error screen: %r" % lines)
    finally:
        for user in made:
            subprocess.run(["userdel", "-r", "-f", user], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        subprocess.run(["umount", "-l", "/dev"], stderr=subprocess.DEVNULL)
        subprocess.run(["umount", "-R", "-l", os.path.join(work, "olddev")],
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("three users at one shared set: all passed")
    return 1 if failures else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--inner":
        return inner(*sys.argv[2:5])
    if os.geteuid() != 0:
        print("skipped: making user accounts and a mount namespace needs root")
        return SKIP
    for tool in ("unshare", "useradd", "userdel", "setpriv", "mount"):
        if not shutil.which(tool):
            print("skipped: %s is missing" % tool)
            return SKIP
    # A container may refuse a mount namespace even to root.
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        why = probe.stderr.strip().splitlines()[-1] if probe.stderr.strip() else "refused"
        print("skipped: a mount namespace is not allowed here (unshare -m: %s)" % why)
        return SKIP
    return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                           os.path.abspath(__file__), "--inner"] + sys.argv[1:4]).returncode


if __name__ == "__main__":
    sys.exit(main())
