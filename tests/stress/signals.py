#!/usr/bin/env python3
"""Signal storms: vrx in a pty, signals at random moments of each place.

Each trial starts vrx on a fresh copy of the stress set, goes to one place
(the opening animation, the screen saver, the text viewer, the argument
entry field; the editor's item form) and sends a storm of SIGWINCH (with a new size, sometimes too
small), SIGTSTP/SIGCONT pairs and keys at random moments; most trials end
with one of SIGINT, SIGTERM, SIGHUP or SIGQUIT, the rest by leaving with
Esc. Afterwards:

  - the program ended within 10 s;
  - the terminal is restored: the modes it found, the cursor shown, mouse
    and bracketed-paste reporting off, not on the alternate screen;
  - the exit status is the documented one: 128 + n after SIGHUP, SIGTERM
    or SIGINT, the default action of SIGQUIT, 0 after Esc;
  - a terminating signal left no batch, Esc left the farewell batch; the
    editor removed its working copy;
  - settings.dat reads whole and every table opens in python3-dbfread.

    signals.py --bin BUILD_DIR --trials N [--jobs J] [--seed S]

N trials for each place (CI: 20 in all; the documents: 200 each).
"""

import argparse
import concurrent.futures as cf
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbfcheck  # noqa: E402
import memvar  # noqa: E402
import ptyrun  # noqa: E402

TERMINATING = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
PLACES = ["opening", "saver", "viewer", "entry", "editor"]


def go_to(p, place, rng):
    """Brings vrx to `place`; False when it did not get there."""
    if place == "opening":
        p.pump(rng.uniform(0, 0.4))
        return True
    if not p.wait_for(b"Show arguments", 5):
        return False
    p.quiet(0.1, 2)
    if place == "saver":
        mark = len(p.out)
        p.pump(1.6)  # the saver starts after about a second
        return len(p.out) > mark
    if place == "viewer":
        p.send("\x1b[B\r")
        return p.wait_for(b"Line 1 of", 3)
    if place == "editor":
        p.send("/")
        p.quiet(0.1, 2)
        p.send("E")  # the item form
        return p.wait_for(b"Argument prompt", 3)
    p.send("\r")
    return p.wait_for(b"Arguments:", 3)


def storm(p, rng, place):
    sizes = [(25, 80), (30, 100), (24, 80), (50, 132), (10, 40)]
    for _ in range(rng.randint(3, 25)):
        what = rng.random()
        if what < 0.45:
            p.resize(*rng.choice(sizes))
        elif what < 0.65:
            p.signal(signal.SIGTSTP)
            p.pump(rng.uniform(0, 0.05))
            p.signal(signal.SIGCONT)
        else:
            # PgDn would end the entry field as Enter does, and hand off.
            keys = ["\x1b[B", "\x1b[A", "a", " "] + ([] if place == "entry" else ["\x1b[6~"])
            p.send(rng.choice(keys))
        p.pump(rng.uniform(0, 0.06))
    p.resize(25, 80)
    p.signal(signal.SIGCONT)


def trial(vrx, base, place, seed):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="qv-sig-")
    try:
        shutil.copytree(base, work, dirs_exist_ok=True)
        argv = [vrx.replace("src/runner/vrx", "src/tools/vrxedit"), "stress"] \
            if place == "editor" else [vrx, "stress", "x"]
        p = ptyrun.Pty(argv, cwd=work, env={"QUORVANE_MOUSE": "1"})
        faults = []
        try:
            if not go_to(p, place, rng):
                faults.append("never reached the %s" % place)
            storm(p, rng, place)
            ending = rng.choice(TERMINATING + [None]) if rng.random() < 0.8 else None
            if p.poll() is not None:
                faults.append("ended during the storm, before any terminating signal")
            elif ending:
                p.signal(ending)
            else:
                p.quiet(0.15, 3)
                # Esc leaves the runner; the editor's form drops on Esc and
                # the editor quits on /Q.
                for key in (["\x1b", "/", "Q", "\x1b", "/", "Q"] if place == "editor" else
                            ["\x1b"] * 4):
                    if p.poll() is not None:
                        break
                    p.send(key)
                    p.pump(0.3)
            if p.wait(10) is None:
                faults.append("still running 10 s after the storm")
                p.signal(signal.SIGCONT)
                p.signal(signal.SIGKILL)
                p.wait(2)
            ended = p.exit_text()
            faults += p.faults()
        finally:
            p.close()
        faults += check_end(work, ending, ended, place)
        if place == "editor":
            faults += editor_starts(argv, work)
        return {"place": place, "seed": seed, "ending": ending and ending.name, "ended": ended,
                "faults": faults}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def editor_starts(argv, work):
    p = ptyrun.Pty(argv, cwd=work, env={"QUORVANE_MOUSE": "0"})
    try:
        if not p.wait_for(b"Show arguments", 5):
            return ["the editor's next start shows no menu"]
        p.quiet(0.15, 2)
        p.send("/")
        p.quiet(0.15, 2)
        p.send("Q")
        if p.wait(5) is None or p.exit_text() != "exit 0":
            return ["the editor's next start ended with %s" % p.exit_text()]
        return []
    finally:
        p.close()


def check_end(work, ending, ended, place):
    faults = []
    if ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if ended != "exit %d" % (128 + ending):
            faults.append("%s ended it with %s, not exit %d" % (ending.name, ended, 128 + ending))
    elif ending == signal.SIGQUIT:
        if ended not in ("signal %d" % ending, "exit %d" % (128 + ending)):
            faults.append("SIGQUIT ended it with %s" % ended)
    elif ended != "exit 0":
        faults.append("Esc ended it with %s" % ended)
    batch = os.path.join(work, "choice1.bat")
    if ending and os.path.exists(batch):
        faults.append("a batch was left after %s" % ending.name)
    if not ending and ended == "exit 0" and place != "editor":
        with open(batch, "rb") as f:
            if b"redisplay the menus" not in f.read():
                faults.append("Esc left no farewell batch")
    # SIGQUIT ends the editor as a crash does (its default action, after the
    # terminal is restored), so its working copy may stay; the next start
    # must cope with that.
    if place == "editor" and ending != signal.SIGQUIT and \
            os.path.exists(os.path.join(work, ".stress.edit")):
        faults.append("the editor left its working copy")
    settings = os.path.join(work, "stress", "settings.dat")
    if os.path.exists(settings):
        with open(settings, "rb") as f:
            why = memvar.whole(f.read())
        if why:
            faults.append("settings.dat torn: " + why)
    return faults + dbfcheck.tables_open(os.path.join(work, "stress"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--trials", type=int, default=5, help="trials for each place")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("--json")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    base = tempfile.mkdtemp(prefix="qv-sig-base-")
    try:
        subprocess.run([os.path.join(bin_dir, "tests/stress/make_stress_set"), base], check=True)
        # The screen saver after about a second (XINACTMINS is in minutes).
        with open(os.path.join(base, "stress", "settings.dat"), "wb") as f:
            f.write(memvar.encode({"XINACTMINS": 1.0 / 60}))
        vrx = os.path.join(bin_dir, "src/runner/vrx")
        jobs = [(place, args.seed * 100000 + i * 10 + k) for i in range(args.trials)
                for k, place in enumerate(PLACES)]
        with cf.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda j: trial(vrx, base, *j), jobs))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    bad = [r for r in results if r["faults"]]
    for place in PLACES:
        mine = [r for r in results if r["place"] == place]
        endings = {}
        for r in mine:
            endings[r["ending"] or "Esc"] = endings.get(r["ending"] or "Esc", 0) + 1
        print("%s: %d trials %s, %d with faults" % (place, len(mine), json.dumps(endings, sort_keys=True),
                                                  sum(1 for r in mine if r["faults"])))
    for r in bad[:20]:
        print("  %s seed %d (%s, %s): %s" % (r["place"], r["seed"], r["ending"], r["ended"],
                                          "; ".join(r["faults"])))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
