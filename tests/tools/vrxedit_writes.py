#!/usr/bin/env python3
"""The editor's file writes under strace: a new set made, its title changed
and the editor left, on a pseudo-terminal. Each accepted change is written
once, into the new version of the set; the private working copy the screens
read is copied from that version, never written record by record or synced.

  vrxedit_writes.py VRXEDIT

Skips (status 77) when strace cannot trace here.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time


def read_until(fd, want, seen, timeout=20.0):
    end = time.monotonic() + timeout
    while want not in seen[0]:
        left = end - time.monotonic()
        if left <= 0:
            raise SystemExit("no %r on the screen after %.0f s" % (want, timeout))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                seen[0] += os.read(fd, 65536)
            except OSError:
                break


def main():
    vrxedit = os.path.abspath(sys.argv[1])
    strace = shutil.which("strace")
    if not strace or subprocess.run([strace, "-qq", "-o", "/dev/null", "true"]).returncode != 0:
        print("SKIP: strace cannot trace here")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(tmp)
            os.environ["TERM"] = "xterm"
            os.environ.pop("QUORVANE_SETS", None)
            # A sanitizer build's leak check cannot run under a tracer and
            # would end the editor with status 1.
            os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
            os.execv(strace, [strace, "-f", "-qq", "-y", "-o", log, "-e",
                              "trace=write,pwrite64,writev,fsync,fdatasync",
                              vrxedit, "WRITES"])
        seen = [b""]
        read_until(fd, b"Create it?", seen)
        os.write(fd, b"Y")
        read_until(fd, b"Current menu set", seen)
        seen[0] = b""
        for key in (b"/", b"t"):
            os.write(fd, key)
            time.sleep(0.3)
        os.write(fd, b"Renamed\r")
        read_until(fd, b"Renamed", seen)
        time.sleep(0.5)
        os.write(fd, b"/")
        time.sleep(0.3)
        os.write(fd, b"q")
        _, status = os.waitpid(pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            print("vrxedit ended with status", os.waitstatus_to_exitcode(status))
            return 1
        calls = open(log).read().splitlines()
    work = [c for c in calls if "/.WRITES.edit/" in c]
    published = [c for c in calls if re.search(r"/\.WRITES\.new\.[^/>]*/", c)]
    synced_work = [c for c in work if re.search(r"\bf(data)?sync\(", c)]
    fail = 0
    if not published:
        print("no write into a new version of the set was traced")
        fail = 1
    if synced_work:
        print("the working copy was synced %d times, e.g. %s" % (len(synced_work), synced_work[0]))
        fail = 1
    if work:
        print("the working copy was written %d times, e.g. %s" % (len(work), work[0]))
        fail = 1
    if not fail:
        print("%d calls into new versions, none into the working copy" % len(published))
    return fail


if __name__ == "__main__":
    sys.exit(main())
