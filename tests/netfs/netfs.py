#!/usr/bin/env python3
"""Publishing a set on real network file systems while runners start on it.

For each file system asked for, a share is made in a temporary directory and
mounted through the file system under test:
  bindfs   bindfs SRC MNT (FUSE, no rename flags)
  sshfs    an sshd started on 127.0.0.1 with a host key and a user key made
           for the run; sshfs -o cache=no over it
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
             [--seconds 60] [--kill]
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


class Skip(Exception):
    pass


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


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

    # The directory on the mount that holds the sets.
    sets = property(lambda self: self.sets_dir)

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
        r = run(["sshfs", "%s@127.0.0.1:%s" % (me, self.src), self.mnt, "-p", str(port),
                 "-o", "IdentityFile=" + user, "-o", "StrictHostKeyChecking=no",
                 "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
                 "-o", "cache=no", "-o", "reconnect"])
        if r.returncode != 0 or not wait_mounted(self.mnt):
            raise Skip("sshfs cannot mount: " + r.stderr.strip())
        self.mounts.append(self.mnt)
        self.sets_dir = self.mnt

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
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
            for _ in range(20):
                if run(["fusermount3", "-u", m]).returncode == 0:
                    break
                time.sleep(0.2)
            else:
                run(["fusermount3", "-uz", m])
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
        self.top = top
        self.count = 0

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
        try:
            shown = set()
            if p.wait_for(b"Team menu", 20):
                p.quiet(0.2, 3)
                shown = set(re.findall(rb"Version (\d+) item", bytes(p.out)))
                p.send("\r")
            p.wait(20)
        finally:
            p.close()
        text = b""
        for name in ("choice1.bat", "choice2.bat"):
            try:
                with open(os.path.join(batch, name), "rb") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        ran = re.search(rb"@(\d+)\.1@", text)
        return shown, ran.group(1) if ran else None, not shown


def commands(tools, m, report):
    sets = m.sets
    checks = [
        ("build", tools.build(sets, 1, replace=False)),
        ("check", run([tools.vrxset, "check", "--no-commands", os.path.join(sets, "team")])),
        ("build --replace", tools.build(sets, 2)),
        ("rollback", run([tools.vrxset, "rollback", os.path.join(sets, "team")])),
    ]
    batch = os.path.join(m.top, "batch0")
    os.makedirs(batch)
    shown, ran, _ = tools.start(sets, batch)
    ok = True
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
            r = tools.build(sets, v)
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
    return wrong == 0 and noset == 0 and not failures and len(published) > 1


def kill_points(tools, m, report):
    """SIGKILL at each system call of a publish, then a runner's start."""
    if not shutil.which("strace"):
        report.append("%s: kill test skipped: no strace" % m.kind)
        return True
    sets = m.sets
    batch = os.path.join(m.top, "batchk")
    os.makedirs(batch, exist_ok=True)
    points = noset = 0
    version = 100
    for k in range(1, 2000):
        version += 1
        r = tools.build(sets, version, prefix=[
            "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=all:signal=SIGKILL:when=%d" % k])
        points += 1
        shown, ran, n = tools.start(sets, batch)
        if n:
            noset += 1
            report.append("%s: no set after a kill at system call %d" % (m.kind, k))
        if r.returncode == 0 and "killed" not in (r.stderr or ""):
            break  # the publish ran to its end before the k-th call
    print("%s: kill points %d, no-set starts %d" % (m.kind, points, noset))
    return noset == 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--fs", default="bindfs,sshfs,smbnetfs")
    ap.add_argument("--runners", type=int, default=16)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--kill", action="store_true")
    args = ap.parse_args()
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
            good = soak(tools, m, args.runners, args.seconds, report) and good
            if args.kill:
                good = kill_points(tools, m, report) and good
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
