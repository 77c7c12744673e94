#!/usr/bin/env python3
"""Which file locks pass between two mounts of one directory.

Two workstations that mount the same share are two clients of it; here two
FUSE mounts of one directory stand in for them. A process takes a lock on a
file through the first mount and holds it; a second process asks for the
same lock through the second mount. "passes" means the second is refused
(the lock reached the other client); "local" means it was granted (each
client sees only its own locks).

  bench/lock_passing.py [bindfs] [sshfs]     (default: both; root, /dev/fuse)

Each kind of mount that cannot be made here is skipped with the reason.
Prints one line per file system and kind of lock: fcntl (POSIX record
locks, what the tables use), ofd (open file description locks) and flock.
"""
import fcntl
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

KINDS = ("fcntl", "ofd", "flock")


def take(fd, kind):
    if kind == "fcntl":
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
    elif kind == "ofd":
        import struct
        arg = struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 1, 0)
        fcntl.fcntl(fd, fcntl.F_OFD_SETLK, arg)
    else:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)


HOLDER = """
import fcntl, os, struct, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
kind = sys.argv[2]
if kind == "fcntl":
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
elif kind == "ofd":
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 1, 0))
else:
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("held", flush=True)
time.sleep(30)
"""


def measure(first, second, kind):
    """'passes' or 'local' for a lock taken through `first`, asked through `second`."""
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, first, kind],
                              stdout=subprocess.PIPE, text=True)
    try:
        if holder.stdout.readline().strip() != "held":
            return "error (the first lock was not granted)"
        fd = os.open(second, os.O_RDWR)
        try:
            take(fd, kind)
            return "local"
        except OSError:
            return "passes"
        finally:
            os.close(fd)
    finally:
        holder.kill()
        holder.wait()


def statfs_type(path):
    out = subprocess.run(["stat", "-f", "-c", "%t", path], capture_output=True, text=True)
    return "0x" + out.stdout.strip()


def unmount(point):
    subprocess.run(["fusermount", "-u", point], capture_output=True)
    subprocess.run(["umount", "-l", point], capture_output=True)


def bindfs_mounts(base, source):
    points = []
    for n in (1, 2):
        p = os.path.join(base, "bind%d" % n)
        os.mkdir(p)
        r = subprocess.run(["bindfs", source, p], capture_output=True, text=True)
        if r.returncode != 0:
            return points, "bindfs: " + (r.stderr.strip() or "exit %d" % r.returncode)
        points.append(p)
    return points, None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sshfs_mounts(base, source):
    """Two sshfs mounts of `source` over an sshd of our own on loopback."""
    sshd = shutil.which("sshd") or "/usr/sbin/sshd"
    if not os.path.exists(sshd) or not shutil.which("sshfs"):
        return [], "sshd or sshfs is not installed", None
    keys = os.path.join(base, "keys")
    os.mkdir(keys, 0o700)
    host_key = os.path.join(keys, "host")
    user_key = os.path.join(keys, "user")
    for k in (host_key, user_key):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", k], check=True)
    auth = os.path.join(keys, "authorized")
    shutil.copy(user_key + ".pub", auth)
    os.chmod(auth, 0o600)
    port = free_port()
    config = os.path.join(keys, "sshd_config")
    with open(config, "w") as f:
        f.write("Port %d\nListenAddress 127.0.0.1\nHostKey %s\nAuthorizedKeysFile %s\n"
                "PermitRootLogin yes\nPasswordAuthentication no\nStrictModes no\n"
                "Subsystem sftp internal-sftp\nPidFile %s/sshd.pid\n"
                % (port, host_key, auth, keys))
    os.makedirs("/run/sshd", exist_ok=True)
    server = subprocess.Popen([sshd, "-D", "-e", "-f", config],
                              stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    if server.poll() is not None:
        return [], "sshd did not start", None
    points = []
    for n in (1, 2):
        p = os.path.join(base, "ssh%d" % n)
        os.mkdir(p)
        r = subprocess.run(
            ["sshfs", "-p", str(port), "-o", "IdentityFile=" + user_key,
             "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
             "-o", "LogLevel=ERROR", "root@127.0.0.1:" + source, p],
            capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            return points, "sshfs: " + (r.stderr.strip() or "exit %d" % r.returncode), server
        points.append(p)
    return points, None, server


def report(name, points):
    target = "probe"
    first = os.path.join(points[0], target)
    second = os.path.join(points[1], target)
    ftype = statfs_type(points[0])
    for kind in KINDS:
        print("%-7s f_type %-10s %-6s %s" % (name, ftype, kind, measure(first, second, kind)))
    # The same mount twice, for comparison: two processes of one client.
    print("%-7s f_type %-10s %-6s %s (one mount, two processes)"
          % (name, ftype, "fcntl", measure(first, first, "fcntl")))


def main():
    wanted = sys.argv[1:] or ["bindfs", "sshfs"]
    if not os.path.exists("/dev/fuse"):
        print("skipped: no /dev/fuse here")
        return 0
    base = tempfile.mkdtemp(prefix="lock-passing-")
    source = os.path.join(base, "share")
    os.mkdir(source)
    with open(os.path.join(source, "probe"), "wb") as f:
        f.write(b"x" * 16)
    server = None
    mounted = []
    try:
        if "bindfs" in wanted:
            points, why = bindfs_mounts(base, source)
            mounted += points
            if why:
                print("bindfs  skipped: " + why)
            else:
                report("bindfs", points)
        if "sshfs" in wanted:
            points, why, server = sshfs_mounts(base, source)
            mounted += points
            if why:
                print("sshfs   skipped: " + why)
            else:
                report("sshfs", points)
    finally:
        for p in mounted:
            unmount(p)
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
