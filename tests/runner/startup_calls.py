#!/usr/bin/env python3
"""The system calls vrx makes before its first screen, under strace.

vrx starts on the 12-item bench menu in a pseudo-terminal; the trace up to
the first write of the screen is read for:
  - each record of the menu table read from the file once (a menu shows
    its records more than once while it is built: the table keeps what it
    read);
  - each signal taken over in one call (no call that only asks);
  - no name of the set probed in a spelling its directory does not hold
    (names are matched without regard to case from one listing);
  - no more than MOST_CALLS calls in all.
Status 77 (skipped) when strace is not installed or not allowed (ptrace).

  startup_calls.py --bin BUILD_DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "stress"))
import ptyrun  # noqa: E402


# The calls counted on the bench menu when this bound was set (114); a few
# spare for a C library that asks a little more.
MOST_CALLS = 119


def first_screen_calls(trace):
    """The lines of the trace before the write of the first screen."""
    lines = []
    for line in trace.splitlines():
        m = re.match(r"write\(1, .*\) = (\d+)$", line)
        if m and int(m.group(1)) > 1000:
            return lines
        lines.append(line)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--show", action="store_true", help="print the calls")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    strace = shutil.which("strace")
    if not strace:
        print("strace is not installed")
        return 77
    if subprocess.run([strace, "-o", "/dev/null", "true"], capture_output=True).returncode:
        print("strace cannot trace here (ptrace not allowed)")
        return 77
    work = tempfile.mkdtemp(prefix="qv-startup-")
    try:
        subprocess.run([os.path.join(args.bin, "bench", "make_bench_sets"), work],
                       check=True, capture_output=True)
        # An installed set was made well before it is run: the runner keeps
        # the listing only of a directory that has settled.
        hour_ago = os.stat(os.path.join(work, "twelve")).st_mtime - 3600
        os.utime(os.path.join(work, "twelve"), (hour_ago, hour_ago))
        held = os.listdir(os.path.join(work, "twelve"))
        with open(os.path.join(work, "twelve", "vrx.dbf"), "rb") as f:
            prefix = f.read(12)
        header = int.from_bytes(prefix[8:10], "little")
        length = int.from_bytes(prefix[10:12], "little")
        out = os.path.join(work, "trace")
        vrx = os.path.join(args.bin, "src", "runner", "vrx")
        p = ptyrun.Pty([strace, "-o", out, vrx, "twelve", "x"], cwd=work,
                       env={"QUORVANE_MOUSE": "0"})
        try:
            p.wait_for(b"Item number 12", 10)
            p.quiet(0.2, 5)
            p.send(b"\x1b")
            p.wait(10)
        finally:
            p.close()
        with open(out, encoding="utf-8", errors="replace") as f:
            calls = first_screen_calls(f.read())
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if calls is None:
        print("no first screen in the trace")
        return 1
    faults = []
    fds = {}
    reads = {}
    for line in calls:
        m = re.match(r'openat\(AT_FDCWD, "([^"]*)".*\) = (\d+)$', line)
        if m:
            fds[m.group(2)] = os.path.basename(m.group(1))
        m = re.match(r"pread64\((\d+), .*, (\d+), (\d+)\) = (\d+)$", line)
        if m and fds.get(m.group(1)) == "vrx.dbf":
            at, got = int(m.group(3)), int(m.group(4))
            for r in range(max(0, (at - header) // length), (at + got - header) // length):
                if at <= header + r * length and header + (r + 1) * length <= at + got:
                    reads[r + 1] = reads.get(r + 1, 0) + 1
        m = re.match(r'newfstatat\(AT_FDCWD, "[^"]*/twelve/([^"/]*)".* = -1 ENOENT', line)
        if m and m.group(1) not in held and m.group(1).lower() in map(str.lower, held):
            faults.append("a name probed in a spelling the set does not hold: " + m.group(1))
        if re.match(r"rt_sigaction\(SIG\w+, NULL,", line):
            faults.append("a call that only asks: " + line[:60])
    again = {at: n for at, n in reads.items() if n > 1}
    if again:
        faults.append("records read more than once (record: times): %s" % again)
    if len(reads) != 12:
        faults.append("%d records of the menu read, not 12" % len(reads))
    if args.show:
        print("\n".join(calls))
    if len(calls) > MOST_CALLS:
        faults.append("more than %d system calls before the first screen" % MOST_CALLS)
    print("%d system calls before the first screen" % len(calls))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
