#!/usr/bin/env python3
"""Crash consistency: SIGKILL at many moments of a write, then check the files.

A scenario is one run that changes files (a hand-off with remembered
arguments, a replacing set build, an editor save). The harness first runs it
once under strace to count its writes, fsyncs, renames, unlinks and the rest
of the syscalls that change files, then runs it again and again, each time
killed (strace -e inject=SYSCALL:signal=KILL:when=N) at another of those
calls, and some more times at a random delay. After every kill:

  - each whole file is the old or the new file, byte for byte;
  - each table record is the old or the new record, and the table opens in
    python3-dbfread (with its memo) and in our own runner, which starts on
    the set and shows its top menu, not the fatal-error screen;
  - the hand-off pair choice1.bat/choice2.bat is never mixed: no choice1.bat
    that calls a choice2.bat of another hand-off;
  - temporary files left beside the real ones are counted.

    crash.py --bin BUILD_DIR --points N [--jobs J] [--scenario NAME ...]

The short form in CI uses --points 100; the figures in docs/RELIABILITY.md
come from --points 1000.
"""

import argparse
import concurrent.futures as cf
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbfcheck  # noqa: E402
import memvar  # noqa: E402
import ptyrun  # noqa: E402
from ptyrun import snapshot  # noqa: E402

FILE_CALLS = ["write", "pwrite64", "writev", "fsync", "fdatasync", "rename", "renameat",
              "renameat2", "unlink", "unlinkat", "ftruncate", "mkdir", "rmdir"]
DEL = "\x1b[3~"
OLD_CHOICE1 = b"choice2 OLD\x1a"
OLD_CHOICE2 = b"echo OLD COMMAND\x1a"
FREE_PAGES = [0, 1, 3, 8]


def mixed_pair(c1, c2, new1, new2):
    """What is wrong with the hand-off pair on disk: a choice1.bat that calls
    a choice2.bat of another hand-off (or none). The runner removes the old
    choice1.bat, writes choice2.bat and then choice1.bat, so a kill leaves the
    old pair, the new pair, or no choice1.bat at all."""
    if c1 == new1 and new2 is not None and c2 != new2:
        return ["choice1.bat is new but choice2.bat is %s" %
                ("old" if c2 == OLD_CHOICE2 else "missing" if c2 is None else "other")]
    if c1 == OLD_CHOICE1 and c2 != OLD_CHOICE2:
        return ["choice1.bat is old but choice2.bat is %s" % ("new" if c2 == new2 else "missing")]
    return []


def same_but_screen(data, new):
    """Whether a settings file is the new one whole, up to the screen image
    it keeps (XSCRIMAGE holds the screen at the save, clock included)."""
    if memvar.whole(data):
        return False
    a, b = memvar.records(data), memvar.records(new)
    a.pop("XSCRIMAGE", None)
    b.pop("XSCRIMAGE", None)
    return a == b


def new_temps(now, old, new):
    """Files left beside the real ones: in neither the old nor the new tree."""
    return [k for k in now if k not in old and k not in new]


def set_version(files):
    """The files of the published set directory."""
    return {k: v for k, v in files.items() if k.startswith("stress/")}


class Handoff:
    """vrx picks the command with an argument prompt, the offered arguments
    are replaced by new ones and the command is handed off: the remembered
    arguments are written into the item table, settings.dat replaced and
    choice1.bat/choice2.bat left."""

    name = "handoff"

    def __init__(self, bin_dir):
        self.vrx = os.path.join(bin_dir, "src/runner/vrx")
        self.maker = os.path.join(bin_dir, "tests/stress/make_stress_set")

    def prepare(self, root):
        subprocess.run([self.maker, root], check=True)
        # An earlier run of the set: its settings and a hand-off of another
        # command with arguments.
        self.run(root)
        with open(os.path.join(root, "choice1.bat"), "wb") as f:
            f.write(OLD_CHOICE1)
        with open(os.path.join(root, "choice2.bat"), "wb") as f:
            f.write(OLD_CHOICE2)

    def run(self, root, wrap=(), kill_after=None):
        steps = [(b"Show arguments", False, "\r"), (b"Arguments:", False, DEL * 100),
                 (None, False, "new %d args\r" % 7)]
        return ptyrun.run_steps(list(wrap) + [self.vrx, "stress"], steps, root,
                                env={"QUORVANE_MOUSE": "0"}, kill_after=kill_after)[0]

    def check(self, root, old, new):
        faults = []
        now = snapshot(root)
        temps = new_temps(now, old, new)
        for name in sorted(set(old) | set(new)):
            if name.endswith(".dbf"):
                faults += dbfcheck.records_old_or_new(os.path.join(root, name), old.get(name),
                                                      new.get(name))
            elif name in now and name.endswith(".dat") and new.get(name) and \
                    same_but_screen(now[name], new[name]):
                pass
            elif name in now and now[name] not in (old.get(name), new.get(name)):
                why = ""
                if name.endswith(".dat") and new.get(name):
                    a, b = memvar.records(now[name]), memvar.records(new[name])
                    why = " (differs from the new one in %s)" % ", ".join(
                        "%s=%r" % (k, a.get(k)) for k in sorted(set(a) | set(b))
                        if a.get(k) != b.get(k))
                faults.append("%s is neither the old nor the new file%s" % (name, why))
            elif name not in now and name in old and name in new and not name.endswith(".bat"):
                # A hand-off file that cannot be written is removed on purpose
                # (never the previous run's command); anything else gone is lost.
                faults.append("%s is gone" % name)
        faults += mixed_pair(now.get("choice1.bat"), now.get("choice2.bat"),
                             new.get("choice1.bat"), new.get("choice2.bat"))
        faults += dbfcheck.tables_open(os.path.join(root, "stress"))
        faults += self.next_start(root)
        return faults, temps

    def next_start(self, root):
        p = ptyrun.Pty([self.vrx, "stress", "x"], cwd=root, env={"QUORVANE_MOUSE": "0"})
        try:
            if not p.wait_for(b"Show arguments", 5):
                text = "fatal-error screen" if b"catastrophic" in p.out else "no menu"
                return ["the next start shows %s" % text]
            p.quiet(0.1, 2)
            p.send("\x1b")
            p.wait_for(b"\x1b[25H", 3)
            p.send("\x1b")
            if p.wait(5) is None or p.exit_text() != "exit 0":
                return ["the next start ended with %s" % p.exit_text()]
            return []
        finally:
            p.close()


class Driver(Handoff):
    """The same hand-off through the driver: menu runs the batch (the command
    prints each argument in brackets), starts vrx again, and Esc leaves. The
    driver must never run the old command, nor the new command with other
    arguments than the new ones."""

    name = "driver"

    def __init__(self, bin_dir):
        super().__init__(bin_dir)
        self.menu = os.path.join(bin_dir, "src/tools/menu")
        self.outputs = {}

    def run(self, root, wrap=(), kill_after=None):
        env = {"QUORVANE_MOUSE": "0", "QUORVANE_VRX": self.vrx}
        # (text to wait for, whether only output after the last key counts, keys)
        steps = [(b"Show arguments", False, "\r"), (b"Arguments:", False, DEL * 100),
                 (None, False, "new 7 args\r"), (b"Show arguments", True, "\x1b")]
        ended, self.outputs[root] = ptyrun.run_steps(list(wrap) + [self.menu, "stress"], steps,
                                                     root, env=env, kill_after=kill_after)
        return ended

    def check(self, root, old, new):
        out = self.outputs.pop(root, b"")
        faults = []
        if b"OLD COMMAND" in out or b"[OLD]" in out:
            faults.append("the driver ran the old hand-off")
        ran = [a for a in (b"[new]", b"[7]", b"[args]") if a in out]
        if ran and len(ran) != 3:
            faults.append("the driver ran the command with other arguments")
        for name in sorted(n for n in set(old) | set(new) if n.endswith(".dbf")):
            faults += dbfcheck.records_old_or_new(os.path.join(root, name), old.get(name),
                                                  new.get(name))
        faults += dbfcheck.tables_open(os.path.join(root, "stress"))
        faults += self.next_start(root)
        return faults, new_temps(snapshot(root), old, new)


def set_toml(version, items):
    """A set description for vrxset: `items` commands in one menu, and the
    argument prompt of the stress set."""
    out = ['[set]', '', '[settings]', 'idle_minutes = 5', '', '[[menu]]', 'number = 1',
           'title = "Stress menu"', '', '[[menu.item]]', 'text = "Show arguments"',
           'kind = "command"', "command = \"printf '[%s]\\\\n' %1 %2 %3\"",
           'arguments = "Arguments:"', 'last_arguments = "v%d"' % version, '']
    for i in range(items):
        out += ['[[menu.item]]', 'text = "Version %d item %d"' % (version, i + 1),
                'help = "Help of item %d"' % (i + 1), 'kind = "command"',
                'command = "echo %d.%d"' % (version, i + 1), '']
    return "\n".join(out) + "\n"


class Build(Handoff):
    """vrxset build --replace publishes a new version of the set: the set
    directory must be the old or the new version whole, every table must
    open, the runner must start on it and a next build must succeed."""

    name = "build"

    def __init__(self, bin_dir):
        super().__init__(bin_dir)
        self.vrxset = os.path.join(bin_dir, "src/tools/vrxset")

    def prepare(self, root):
        for v, n in ((1, 6), (2, 30)):
            with open(os.path.join(root, "v%d.toml" % v), "w") as f:
                f.write(set_toml(v, n))
        subprocess.run([self.vrxset, "build", os.path.join(root, "v1.toml"),
                        os.path.join(root, "stress")], check=True, capture_output=True)

    def run(self, root, wrap=(), kill_after=None):
        p = subprocess.Popen(list(wrap) + [self.vrxset, "build", "--replace", "v2.toml", "stress"],
                             cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            p.wait(kill_after)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        return "exit %d" % p.returncode if p.returncode >= 0 else "signal %d" % -p.returncode

    def check(self, root, old, new):
        faults = []
        now = snapshot(root)
        if set_version(now) not in (set_version(old), set_version(new)):
            faults.append("the set directory is neither the old nor the new version whole")
        faults += dbfcheck.tables_open(os.path.join(root, "stress"))
        faults += self.next_start(root)
        faults += self.writer_again(root)
        temps = sorted({k.split("/")[0] for k in new_temps(now, old, new)
                        if not k.startswith("stress/")})
        return faults, temps

    def writer_again(self, root):
        """The next build must succeed."""
        again = subprocess.run([self.vrxset, "build", "--replace", "v1.toml", "stress"], cwd=root,
                               capture_output=True, text=True)
        if again.returncode != 0:
            return ["the next build fails: " + again.stderr.strip()[:200]]
        return []


class EditorSave(Build):
    """vrxedit changes the text of the first item (Edit, one letter typed,
    Ctrl-W) and publishes the set, then quits. The set directory must be the
    old or the new version whole, every table must open, the runner must
    start on it, and the editor must start again."""

    name = "editor"

    def __init__(self, bin_dir):
        super().__init__(bin_dir)
        self.vrxedit = os.path.join(bin_dir, "src/tools/vrxedit")

    def prepare(self, root):
        Handoff.prepare(self, root)
        for bat in ("choice1.bat", "choice2.bat"):
            os.unlink(os.path.join(root, bat))

    def editor(self, root, wrap=(), keys=True, kill_after=None):
        typed = ["E", "X", "\x17", "/", "Q"] if keys else ["Q"]
        steps = [(b"Show arguments", False, "/")] + [(None, False, k) for k in typed]
        return ptyrun.run_steps(list(wrap) + [self.vrxedit, "stress"], steps, root,
                                env={"QUORVANE_MOUSE": "0"}, settle=(0.15, 3),
                                kill_after=kill_after, end_wait=10)

    def run(self, root, wrap=(), kill_after=None):
        return self.editor(root, wrap, kill_after=kill_after)[0]

    def writer_again(self, root):
        """The editor must start again."""
        ended, _ = self.editor(root, keys=False)
        return [] if ended == "exit 0" else ["the editor's next start ended with %s" % ended]


SCENARIOS = {"handoff": Handoff, "driver": Driver, "build": Build, "editor": EditorSave}


def count_calls(scenario, base):
    """How often the scenario makes each call, from one run under strace."""
    work = tempfile.mkdtemp(prefix="qv-crash-count-")
    try:
        shutil.copytree(base, work, dirs_exist_ok=True)
        log = os.path.join(work, "..", os.path.basename(work) + ".strace")
        scenario.run(work, wrap=["strace", "-f", "-qq", "-o", log, "-e",
                                 "trace=" + ",".join(FILE_CALLS)])
        # strace counts each process's calls apart: the points of a call are
        # 1 .. the most calls of it that one process made.
        per_process = {}
        with open(log) as f:
            for line in f:
                parts = line.split(None, 1)
                if len(parts) == 2 and "(" in parts[1]:
                    name = parts[1].split("(", 1)[0]
                    if name in FILE_CALLS and "resumed>" not in parts[1]:
                        key = (parts[0], name)
                        per_process[key] = per_process.get(key, 0) + 1
        os.unlink(log)
        counts = {}
        for (_, name), n in per_process.items():
            counts[name] = max(counts.get(name, 0), n)
        return counts
    finally:
        shutil.rmtree(work, ignore_errors=True)


def one_point(scenario, base, old, new, point):
    work = tempfile.mkdtemp(prefix="qv-crash-")
    try:
        shutil.copytree(base, work, dirs_exist_ok=True)
        if point[0] == "delay":
            ended = scenario.run(work, kill_after=point[1])
        else:
            call, n = point
            ended = scenario.run(work, wrap=["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                             "trace=" + call, "-e",
                                             "inject=%s:signal=KILL:when=%d" % (call, n)])
        faults, temps = scenario.check(work, old, new)
        return {"point": list(point), "ended": ended, "faults": faults, "temps": temps}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def campaign(name, bin_dir, points, jobs, seed):
    scenario = SCENARIOS[name](bin_dir)
    base = tempfile.mkdtemp(prefix="qv-crash-base-")
    try:
        scenario.prepare(base)
        old = snapshot(base)
        ref = tempfile.mkdtemp(prefix="qv-crash-ref-")
        shutil.copytree(base, ref, dirs_exist_ok=True)
        t0 = time.monotonic()
        scenario.run(ref)
        duration = time.monotonic() - t0
        new = snapshot(ref)
        shutil.rmtree(ref)
        counts = count_calls(scenario, base)
        calls = [(c, n) for c in sorted(counts) for n in range(1, counts[c] + 1)]
        rng = random.Random(seed)
        if len(calls) > points:
            calls = [calls[i * len(calls) // points] for i in range(points)]
        delays = [("delay", round(rng.uniform(0, duration), 3))
                  for _ in range(points - len(calls))]
        with cf.ThreadPoolExecutor(jobs) as pool:
            results = list(pool.map(lambda p: one_point(scenario, base, old, new, p),
                                    calls + delays))
        return {"scenario": name, "calls": counts, "points": len(results),
                "syscall_points": len(calls), "delay_points": len(delays),
                "seconds_per_run": round(duration, 2), "results": results}
    finally:
        shutil.rmtree(base, ignore_errors=True)


def full_disk(name, bin_dir, pages):
    """The scenario on a small tmpfs filled up to `pages` free pages, for
    each count: every file stays old or new, the tables open, the runner
    starts. Needs root (mount); None when not root."""
    if os.geteuid() != 0:
        return None
    scenario = SCENARIOS[name](bin_dir)
    base = tempfile.mkdtemp(prefix="qv-full-base-")
    ref = tempfile.mkdtemp(prefix="qv-full-ref-")
    scenario.prepare(base)
    old = snapshot(base)
    shutil.copytree(base, ref, dirs_exist_ok=True)
    scenario.run(ref)
    new = snapshot(ref)
    shutil.rmtree(ref)
    results = []
    for free in pages:
        mnt = tempfile.mkdtemp(prefix="qv-full-")
        try:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", mnt], check=True)
            root = os.path.join(mnt, "root")
            shutil.copytree(base, root)
            filler = os.path.join(mnt, "filler")
            fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"\0" * 4096):
                    pass
            except OSError:
                pass
            os.close(fd)
            size = os.path.getsize(filler)
            os.truncate(filler, max(0, size - free * 4096))
            ended = scenario.run(root)
            os.unlink(filler)  # room again for the checks' own runs
            faults, temps = scenario.check(root, old, new)
            results.append({"free_pages": free, "ended": ended, "faults": faults, "temps": temps})
        finally:
            subprocess.run(["umount", mnt])
            os.rmdir(mnt)
    shutil.rmtree(base, ignore_errors=True)
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True, help="the build directory")
    ap.add_argument("--points", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("--scenario", action="append", choices=sorted(SCENARIOS))
    ap.add_argument("--json", help="write every result here")
    ap.add_argument("--free-pages", default=",".join(map(str, FREE_PAGES)),
                    help="free 4 KiB pages left on the full tmpfs, one run each")
    args = ap.parse_args()
    pages = [int(x) for x in args.free_pages.split(",") if x]
    failed = False
    report = []
    for name in args.scenario or sorted(SCENARIOS):
        r = campaign(name, os.path.abspath(args.bin), args.points, args.jobs, args.seed)
        report.append(r)
        bad = [x for x in r["results"] if x["faults"]]
        temps = sum(1 for x in r["results"] if x["temps"])
        print("%s: %d kill points (%d at syscalls %s, %d at random delays): %d with faults, "
              "%d left temporary files" % (name, r["points"], r["syscall_points"],
                                            json.dumps(r["calls"], sort_keys=True),
                                            r["delay_points"], len(bad), temps))
        for x in bad[:20]:
            print("  at %s (%s): %s" % (x["point"], x["ended"], "; ".join(x["faults"])))
        failed = failed or bool(bad)
        full = full_disk(name, os.path.abspath(args.bin), pages)
        if full is None:
            print("%s on a full disk: skipped (mounting a tmpfs needs root)" % name)
        else:
            bad_full = [x for x in full if x["faults"]]
            print("%s on a full disk: %d runs with 0..%d pages free (%s), %d with faults" %
                  (name, len(full), max(pages),
                   ", ".join(sorted({x["ended"] for x in full})), len(bad_full)))
            for x in bad_full:
                print("  %d pages free (%s): %s" % (x["free_pages"], x["ended"],
                                                  "; ".join(x["faults"])))
            failed = failed or bool(bad_full)
            r["full_disk"] = full
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
