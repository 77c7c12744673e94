#!/usr/bin/env python3
"""Publishing a set on real network file systems while runners start on it.

For each file system asked for, a share is made in a temporary directory and
mounted through the file system under test:
  bindfs   bindfs SRC MNT (FUSE, no rename flags)
  sshfs    an sshd started on 127.0.0.1 with a host key and a user key made
           for the run; sshfs -o cache=no over it (--sshfs-cache)
  smbnetfs an smbd started on 127.0.0.1:445 with its own smb.conf and its
           own private, lock and state directories; smbnetfs mounted on it,
           the share at MNT/127.0.0.1/SHARE
On the mount: vrxset build, check, build --replace, rollback; then RUNNERS
runners in network-run mode start on the set again and again for SECONDS
while it is published again every 2 s. Each start must show the items of one
version and hand off that version's command: a start that shows two
versions or hands off another's is a wrong version, one that finds no set is
a no-set batch. The longest time from a publish's end to a start that still
showed the version before it is the staleness bound. With --kill, a publish
is killed (SIGKILL by strace) at each of its system calls in turn, and a
runner then starts on the set: it must find the set.

Servers listen on loopback only and are stopped at the end, also on failure.
A file system whose server or FUSE cannot start is skipped with its reason;
the exit status is 77 when all were skipped.

    netfs.py --bin BUILD_DIR [--fs bindfs,sshfs,smbnetfs] [--runners 16]
             [--seconds 60] [--kill [--kill-calls mkdir,rename] [--kill-fs bindfs]]
             [--sshfs-cache OPTIONS] [--second-client]
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stress"))
import ptyrun  # noqa: E402
import users  # noqa: E402

SKIP = 77

# sshfs's cache options (--sshfs-cache): "cache=no" by default; "" for
# sshfs's own defaults (directory entries and attributes kept for 20 s).
SSHFS_OPTIONS = ["cache=no"]
# Whether the soak publishes through a second sshfs client (--second-client),
# as an administrator on another workstation would: what one client caches
# does not see the other's renames.
SECOND_CLIENT = False


class Skip(Exception):
    pass


def run(argv, timeout=120, **kw):
    """A command's result; one that does not end within `timeout` s is
    killed and fails with "timed out" (nothing here waits forever)."""
    try:
        return subprocess.run(argv, capture_output=True, text=True, timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(argv, -9, "", "%s timed out" % os.path.basename(argv[0]))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), 0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def wait_mounted(mnt, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.ismount(mnt):
            return True
        time.sleep(0.1)
    return False


class Mount:
    """A share in `top`, mounted by one file system; stop() undoes all."""

    def __init__(self, kind, top):
        self.kind, self.top = kind, top
        self.procs, self.mounts = [], []
        self.src = os.path.join(top, "share")
        self.mnt = os.path.join(top, "mnt")
        os.makedirs(self.src)
        os.makedirs(self.mnt)
        if not os.path.exists("/dev/fuse"):
            raise Skip("no /dev/fuse")
        getattr(self, "start_" + kind)()

    # The directory on the mount that holds the sets, and the one the soak
    # publishes through (a second client's mount with --second-client).
    sets = property(lambda self: self.sets_dir)
    pub_sets = property(lambda self: getattr(self, "publish_dir", self.sets_dir))

    def start_bindfs(self):
        if not shutil.which("bindfs"):
            raise Skip("bindfs is not installed")
        r = run(["bindfs", "-o", "noatime", self.src, self.mnt])
        if r.returncode != 0 or not wait_mounted(self.mnt):
            raise Skip("bindfs cannot mount: " + r.stderr.strip())
        self.mounts.append(self.mnt)
        self.sets_dir = self.mnt

    def start_sshfs(self):
        for tool in ("sshfs", "ssh-keygen"):
            if not shutil.which(tool):
                raise Skip(tool + " is not installed")
        if not os.path.exists("/usr/sbin/sshd"):
            raise Skip("sshd is not installed")
        d = os.path.join(self.top, "ssh")
        os.makedirs(d, mode=0o700)
        host, user = os.path.join(d, "host"), os.path.join(d, "user")
        for key in (host, user):
            run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        shutil.copy(user + ".pub", os.path.join(d, "authorized_keys"))
        os.chmod(os.path.join(d, "authorized_keys"), 0o600)
        port = free_port()
        conf = os.path.join(d, "sshd_config")
        with open(conf, "w") as f:
            f.write("ListenAddress 127.0.0.1\nPort %d\nHostKey %s\nAuthorizedKeysFile %s\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                    "UsePAM no\nPermitRootLogin prohibit-password\nStrictModes no\n"
                    "PidFile %s\nSubsystem sftp internal-sftp\n"
                    % (port, host, os.path.join(d, "authorized_keys"), os.path.join(d, "pid")))
        os.makedirs("/run/sshd", exist_ok=True)
        p = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", conf],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        if not wait_port(port, p):
            raise Skip("sshd cannot start on 127.0.0.1:%d" % port)
        me = run(["id", "-un"]).stdout.strip()
        mounts = [self.mnt] + ([os.path.join(self.top, "mnt2")] if SECOND_CLIENT else [])
        for mnt in mounts:
            os.makedirs(mnt, exist_ok=True)
            r = run(["sshfs", "%s@127.0.0.1:%s" % (me, self.src), mnt, "-p", str(port),
                     "-o", "IdentityFile=" + user, "-o", "StrictHostKeyChecking=no",
                     "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
                     "-o", "reconnect"] + sum((["-o", o] for o in SSHFS_OPTIONS if o), []))
            if r.returncode != 0 or not wait_mounted(mnt):
                raise Skip("sshfs cannot mount: " + r.stderr.strip())
            self.mounts.append(mnt)
        self.sets_dir = self.mnt
        self.publish_dir = mounts[-1]

    def start_smbnetfs(self):
        for tool in ("smbnetfs", "/usr/sbin/smbd"):
            if not shutil.which(tool):
                raise Skip(tool + " is not installed")
        try:
            with socket.create_connection(("127.0.0.1", 445), 0.3):
                raise Skip("port 445 is taken already")
        except OSError:
            pass
        d = os.path.join(self.top, "samba")
        for sub in ("private", "lock", "state", "cache", "pid", "log"):
            os.makedirs(os.path.join(d, sub))
        os.chmod(self.src, 0o777)
        me = run(["id", "-un"]).stdout.strip()
        conf = os.path.join(d, "smb.conf")
        with open(conf, "w") as f:
            f.write("[global]\n interfaces = 127.0.0.1\n bind interfaces only = yes\n"
                    " smb ports = 445\n private dir = {d}/private\n lock directory = {d}/lock\n"
                    " state directory = {d}/state\n cache directory = {d}/cache\n"
                    " pid directory = {d}/pid\n log file = {d}/log/%m\n"
                    " ncalrpc dir = {d}/ncalrpc\n map to guest = Bad User\n"
                    " server min protocol = NT1\n disable spoolss = yes\n load printers = no\n"
                    "[share]\n path = {src}\n read only = no\n guest ok = yes\n"
                    " force user = {me}\n".format(d=d, src=self.src, me=me))
        p = subprocess.Popen(["/usr/sbin/smbd", "--foreground", "--no-process-group",
                              "--configfile=" + conf],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)  # its stop signals its group
        self.procs.append(p)
        if not wait_port(445, p):
            raise Skip("smbd cannot start on 127.0.0.1:445")
        home = os.path.join(d, "home")
        os.makedirs(os.path.join(home, ".smb"))
        with open(os.path.join(home, ".smb", "smbnetfs.conf"), "w") as f:
            f.write("show_$_shares false\nsmb_query_browsers false\nsmb_tree_scan_period 0\n"
                    "auth \"guest\" \"\"\n")
        with open(os.path.join(home, ".smb", "smb.conf"), "w") as f:
            f.write("[global]\n client min protocol = NT1\n")
        env = dict(os.environ, HOME=home)
        r = run(["smbnetfs", self.mnt], env=env)
        if r.returncode != 0 or not wait_mounted(self.mnt):
            raise Skip("smbnetfs cannot mount: " + r.stderr.strip())
        self.mounts.append(self.mnt)
        self.sets_dir = os.path.join(self.mnt, "127.0.0.1", "share")
        end = time.time() + 15
        while not os.path.isdir(self.sets_dir) and time.time() < end:
            time.sleep(0.3)
        if not os.path.isdir(self.sets_dir):
            raise Skip("the share does not show through smbnetfs")

    def stop(self):
        for m in reversed(self.mounts):
            for _ in range(10):
                if run(["fusermount3", "-u", m], timeout=5).returncode == 0:
                    break
                time.sleep(0.2)
            else:
                run(["fusermount3", "-uz", m], timeout=10)
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class Tools:
    def __init__(self, bin_dir, top):
        self.vrxset = os.path.join(bin_dir, "src/tools/vrxset")
        self.vrx = os.path.join(bin_dir, "src/runner/vrx")
        self.vrxedit = os.path.join(bin_dir, "src/tools/vrxedit")
        self.top = top
        self.count = 0
        self.misses = []  # what the starts that found no set showed

    def toml(self, version):
        self.count += 1
        path = os.path.join(self.top, "v%d.toml" % self.count)
        with open(path, "w") as f:
            f.write(users.set_toml(version))
        return path

    def build(self, sets, version, replace=True, prefix=()):
        argv = list(prefix) + [self.vrxset, "build"] + (["--replace"] if replace else [])
        return run(argv + [self.toml(version), os.path.join(sets, "team")])

    def start(self, sets, batch):
        """One runner start: (versions shown, version handed off, no set)."""
        for name in ("choice1.bat", "choice2.bat"):
            try:
                os.unlink(os.path.join(batch, name))
            except FileNotFoundError:
                pass
        p = ptyrun.Pty([self.vrx, "team", "x"], cwd=sets,
                       env={"QUORVANE_MOUSE": "0", "QUORVANE_NETWORK": "1",
                            "QUORVANE_BATCHDIR": batch, "QUORVANE_SETS": sets,
                            "XDG_STATE_HOME": os.path.join(batch, "state")})
        t0 = time.time()
        try:
            shown = set()
            if p.wait_for(b"Team menu", 20):
                p.quiet(0.2, 3)
                shown = set(re.findall(rb"Version (\d+) item", bytes(p.out)))
                p.send("\r")
            p.wait(20)
        finally:
            p.close()
        if not shown:
            # What the runner showed instead, for the report: its last
            # screen text and how long it was given.
            screen = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b" ", bytes(p.out))
            text = " ".join(screen.decode("utf-8", "replace").split())[-160:]
            self.misses.append("%.1f s, status %s: %s" % (time.time() - t0, p.status, text))
        text = b""
        for name in ("choice1.bat", "choice2.bat"):
            try:
                with open(os.path.join(batch, name), "rb") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        ran = re.search(rb"@(\d+)\.1@", text)
        return shown, ran.group(1) if ran else None, not shown


def edit_new_set(tools, sets, name):
    """vrxedit on a pty: creates the set `name` (a publish) and adds an item
    with a command (another). None when it went through, else what failed."""
    p = ptyrun.Pty([tools.vrxedit, name], cwd=sets,
                   env={"QUORVANE_MOUSE": "0", "XDG_STATE_HOME": os.path.join(tools.top, "edit")})
    try:
        for needle, keys in ((b"Create it?", "Y"), (b"Empty menu", "/a"),
                             (b"Add an item", "Paste\r\r1\r\r\r\r"),
                             (b"Ctrl-W keeps", "echo edited\x17"), (b"echo edited", "\x17")):
            if not p.wait_for(needle, 20, start=len(p.out)):
                return "vrxedit did not show %r" % needle
            p.send(keys)
        p.quiet(0.3, 5)
        p.send("/q")
        status = p.wait(20)
    finally:
        p.close()
    if status is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return "vrxedit ended with status %s" % status
    dump = run([tools.vrxset, "dump", os.path.join(sets, name)])
    if dump.returncode != 0 or "echo edited" not in dump.stdout or "Paste" not in dump.stdout:
        return "the edited set does not hold the new item: " + (dump.stderr or dump.stdout)[-200:]
    return None


def commands(tools, m, report):
    sets = m.sets
    checks = [
        ("build", tools.build(sets, 1, replace=False)),
        ("check", run([tools.vrxset, "check", "--no-commands", os.path.join(sets, "team")])),
        ("build --replace", tools.build(sets, 2)),
        ("rollback", run([tools.vrxset, "rollback", os.path.join(sets, "team")])),
    ]
    edited = edit_new_set(tools, sets, "edited")
    if edited:
        report.append("%s: vrxedit publish: %s" % (m.kind, edited))
    checks.append(("check of the edited set",
                   run([tools.vrxset, "check", "--no-commands", os.path.join(sets, "edited")])))
    batch = os.path.join(m.top, "batch0")
    os.makedirs(batch)
    shown, ran, _ = tools.start(sets, batch)
    ok = edited is None
    for name, r in checks:
        if r.returncode != 0:
            report.append("%s: vrxset %s failed: %s" % (m.kind, name, (r.stderr or r.stdout).strip()))
            ok = False
    if shown != {b"1"} or ran != b"1":
        report.append("%s: after the rollback a runner showed %s and ran %s" % (m.kind, shown, ran))
        ok = False
    return ok


def soak(tools, m, runners, seconds, report):
    sets = m.sets
    published = [(time.time(), 1)]  # (end of publish, version) once vrxset returned
    stop = threading.Event()
    lock = threading.Lock()
    results = []  # (start time, versions shown, version run, no set)
    failures = []

    def publisher():
        v = 10
        while not stop.is_set():
            time.sleep(2)
            v += 1
            r = tools.build(m.pub_sets, v)
            if r.returncode != 0:
                failures.append(r.stderr.strip())
            else:
                with lock:
                    published.append((time.time(), v))

    def runner(i):
        batch = os.path.join(m.top, "batch%d" % (i + 1))
        os.makedirs(batch, exist_ok=True)
        while not stop.is_set():
            t = time.time()
            shown, ran, noset = tools.start(sets, batch)
            results.append((t, shown, ran, noset))

    threads = [threading.Thread(target=publisher)] + \
        [threading.Thread(target=runner, args=(i,)) for i in range(runners)]
    for t in threads:
        t.start()
    time.sleep(seconds)
    stop.set()
    for t in threads:
        t.join()
    wrong = sum(1 for _, s, r, n in results if not n and (len(s) != 1 or r not in s))
    noset = sum(1 for *_, n in results if n)
    stale = 0.0
    for t, shown, _, n in results:
        if n or len(shown) != 1:
            continue
        v = int(next(iter(shown)))
        newer = [end for end, w in published if w > v and end < t]
        if newer:
            stale = max(stale, t - min(newer))
    line = ("%s: %d runners, %d s: %d publishes, %d runner starts, %d wrong versions, "
            "%d no-set batches, %d failed publishes, longest staleness %.2f s"
            % (m.kind, runners, seconds, len(published) - 1, len(results), wrong, noset,
               len(failures), stale))
    print(line)
    for f in failures[:3]:
        report.append("%s: publish failed: %s" % (m.kind, f))
    for miss in tools.misses[:3]:
        report.append("%s: a start found no set: %s" % (m.kind, miss))
    tools.misses.clear()
    return wrong == 0 and noset == 0 and not failures and len(published) > 1


# The system calls that change what is on the share (or may: openat with
# O_CREAT). A kill at any other call leaves the share as a kill at the next
# of these does, so killing at each invocation of each of them reaches every
# state a killed publish can leave. (strace counts the calls of each thread
# apart: the k-th of a call is the k-th of whichever thread makes it first.)
KILL_CALLS = ("mkdir", "rename", "renameat", "renameat2", "openat", "write", "pwrite64", "fsync",
              "fdatasync", "ftruncate", "fchmod", "chmod", "chown", "fchown", "unlink",
              "unlinkat", "rmdir")


def killed_build(tools, sets, version, call, k, replace):
    """A publish killed (SIGKILL) at its k-th `call`; False when it made
    fewer such calls and ran to its end."""
    r = tools.build(sets, version, replace=replace, prefix=[
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
        "-e", "inject=%s:signal=SIGKILL:when=%d" % (call, k)])
    return r.returncode != 0


def clear_set(sets):
    for name in os.listdir(sets):
        if name == "team" or name.startswith(".team."):
            path = os.path.join(sets, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)


def kill_points(tools, m, report, calls=KILL_CALLS):
    """SIGKILL at each invocation of each call of KILL_CALLS, of a publish
    replacing the set and of one making a new set; a runner's start after
    each. After a replacing publish the start must show one whole version,
    never one older than a start showed before (a version an earlier killed
    publish marked whole may be made live by the next one), never one newer
    than this publish's; after a new set's, it must show the new set wherever
    the set's directory exists. Then a publish must go through."""
    if not shutil.which("strace"):
        report.append("%s: kill test skipped: no strace" % m.kind)
        return True
    sets = m.sets
    batch = os.path.join(m.top, "batchk")
    os.makedirs(batch, exist_ok=True)
    points = noset = wrong = 0
    version = 100
    if tools.build(sets, version).returncode != 0:
        report.append("%s: kill test: the first publish failed" % m.kind)
        return False
    live = str(version).encode()
    for replace in (True, False):
        for call in calls:
            for k in range(1, 10000):
                version += 1
                if not replace:
                    clear_set(sets)
                if not killed_build(tools, sets, version, call, k, replace):
                    live = str(version).encode()  # it ran to its end
                    break
                points += 1
                shown, ran, n = tools.start(sets, batch)
                new = str(version).encode()
                if not replace and not os.path.isdir(os.path.join(sets, "team")):
                    continue  # killed before the set's name was claimed: no set yet
                if n:
                    noset += 1
                    report.append("%s: no set after a kill at %s #%d (%s)"
                                  % (m.kind, call, k, "replace" if replace else "new set"))
                elif len(shown) != 1 or ran not in shown or (
                        replace and not int(live) <= int(next(iter(shown))) <= int(new)):
                    wrong += 1
                    report.append("%s: showed %s, ran %s after a kill at %s #%d, live was %s"
                                  % (m.kind, shown, ran, call, k, live))
                else:
                    live = next(iter(shown))
    version += 1
    after = tools.build(sets, version, replace=True)
    check = run([tools.vrxset, "check", "--no-commands", os.path.join(sets, "team")])
    shown, _, _ = tools.start(sets, batch)
    line = ("%s: kill points %d, no-set starts %d, wrong versions %d, publish after them %s"
            % (m.kind, points, noset, wrong, "ok" if after.returncode == 0 and
               shown == {str(version).encode()} else "FAILED"))
    print(line, flush=True)
    for r, what in ((after, "publish"), (check, "check")):
        if r.returncode != 0:
            report.append("%s: %s after the kills failed: %s" % (m.kind, what,
                                                                (r.stderr or r.stdout).strip()))
    return noset == 0 and wrong == 0 and after.returncode == 0 and check.returncode == 0 and \
        shown == {str(version).encode()}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--fs", default="bindfs,sshfs,smbnetfs")
    ap.add_argument("--runners", type=int, default=16)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--kill", action="store_true")
    ap.add_argument("--kill-calls", default=",".join(KILL_CALLS),
                    help="the system calls the kill test kills at, comma-separated")
    ap.add_argument("--kill-fs", default="bindfs,sshfs,smbnetfs",
                    help="the file systems the kill test runs on")
    ap.add_argument("--second-client", action="store_true",
                    help="sshfs: publish in the soak through a second mount")
    ap.add_argument("--sshfs-cache", default="cache=no",
                    help='sshfs options for its caches, comma-separated ("" for its defaults)')
    args = ap.parse_args()
    # A run ended with SIGTERM unwinds through the finally blocks, so that its
    # mounts and servers are stopped all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    SSHFS_OPTIONS[:] = [o for o in args.sshfs_cache.split(",") if o]
    global SECOND_CLIENT
    SECOND_CLIENT = args.second_client
    tools = None
    ran_any, ok = False, True
    report = []
    for kind in args.fs.split(","):
        top = tempfile.mkdtemp(prefix="qv-netfs-%s-" % kind)
        m = None
        try:
            tools = Tools(os.path.abspath(args.bin), top)
            try:
                m = Mount(kind, top)
            except Skip as e:
                print("%s: skipped: %s" % (kind, e))
                continue
            ran_any = True
            good = commands(tools, m, report)
            if args.seconds > 0:
                good = soak(tools, m, args.runners, args.seconds, report) and good
            if args.kill and kind in args.kill_fs.split(","):
                good = kill_points(tools, m, report, args.kill_calls.split(",")) and good
            ok = ok and good
        finally:
            if m:
                m.stop()
            shutil.rmtree(top, ignore_errors=True)
    for line in report:
        print(line)
    if not ran_any:
        return SKIP
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
