#!/usr/bin/env python3
"""Damaged bytes: every byte of each file of a small set, cut and flipped.

For each chosen file of the stress set (the item table, its memo, both
indexes, settings.dat) and each byte position, two damaged copies of the
set are made: the file cut short before that byte, and the file with that
byte inverted. vrx starts on each in a pty, and:

  - it shows the menus or the fatal-error screen, nothing else;
  - it does not crash or hang (it ends on SIGTERM with status 143);
  - it writes nothing: every file of the start directory is unchanged;
  - the terminal is restored.

    damage.py --bin BUILD_DIR [--file NAME ...] [--stride K] [--jobs J]

--stride K takes every K-th byte position (1: every byte).
"""

import argparse
import concurrent.futures as cf
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402
from ptyrun import snapshot  # noqa: E402

FILES = ["vrx.dbf", "vrx.dbt", "vrx.ntx", "vrxtitle.dbf", "vrxtitle.ntx", "settings.dat"]
NAMES = [b"Show arguments", b"About", b"More", b"Echo", b"Stress menu"]


def classify(p):
    """What vrx shows once its output is quiet: the error screen, the menus
    (a frame and two of the names; a flipped byte may change one), or other."""
    def seen():
        out = bytes(p.out)
        if b"catastrophic" in out:
            return "error screen"
        if b"\xe2\x95\x90" in out and sum(1 for n in NAMES if n in out) >= 2:
            return "menus"
        if b"Empty menu - Press Esc" in out:
            return "an empty menu"  # the position names a menu without items
        return None
    for _ in range(50):
        if seen() or p.poll() is not None:
            break
        p.pump(0.1)
    p.quiet(0.2, 5)
    return seen() or "other"


def one(vrx, base, name, pos, how):
    work = tempfile.mkdtemp(prefix="qv-damage-")
    try:
        shutil.copytree(base, work, dirs_exist_ok=True)
        path = os.path.join(work, "stress", name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if how == "cut":
            data = data[:pos]
        else:
            data[pos] ^= 0xFF
        with open(path, "wb") as f:
            f.write(data)
        before = snapshot(work)
        p = ptyrun.Pty([vrx, "stress"], cwd=work, env={"QUORVANE_MOUSE": "0"})
        faults = []
        try:
            outcome = classify(p)
            if outcome == "other":
                faults.append("neither the menus nor the error screen")
                dump = os.environ.get("QV_DAMAGE_DUMP")
                if dump:
                    with open("%s/%s-%s-%d.out" % (dump, name, how, pos), "wb") as f:
                        f.write(bytes(p.out))
            p.signal(signal.SIGTERM)
            if p.wait(10) is None:
                faults.append("hangs")
            elif p.exit_text() not in ("exit 143",):
                faults.append("ended with %s" % p.exit_text())
            faults += p.faults()
        finally:
            p.close()
        after = snapshot(work)
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        if changed:
            faults.append("wrote " + ", ".join(changed))
        return {"file": name, "pos": pos, "how": how, "outcome": outcome, "faults": faults}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--file", action="append", choices=FILES)
    ap.add_argument("--stride", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--json")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    base = tempfile.mkdtemp(prefix="qv-damage-base-")
    vrx = os.path.join(bin_dir, "src/runner/vrx")
    try:
        subprocess.run([os.path.join(bin_dir, "tests/stress/make_stress_set"), base], check=True)
        # settings.dat as a run of the set leaves it (Esc at the top menu).
        p = ptyrun.Pty([vrx, "stress"], cwd=base, env={"QUORVANE_MOUSE": "0"})
        p.wait_for(b"Show arguments", 5)
        p.quiet(0.2, 3)
        p.send("\x1b")
        p.wait(5)
        p.close()
        os.unlink(os.path.join(base, "choice1.bat"))
        jobs = []
        for name in args.file or FILES:
            size = os.path.getsize(os.path.join(base, "stress", name))
            for pos in range(0, size, args.stride):
                jobs += [(name, pos, "cut"), (name, pos, "flip")]
        with cf.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda j: one(vrx, base, *j), jobs))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    failed = False
    for name in args.file or FILES:
        mine = [r for r in results if r["file"] == name]
        kinds = {}
        for r in mine:
            kinds[r["outcome"]] = kinds.get(r["outcome"], 0) + 1
        bad = [r for r in mine if r["faults"]]
        print("%s: %d damaged copies %s, %d with faults" % (name, len(mine),
                                                          json.dumps(kinds, sort_keys=True),
                                                          len(bad)))
        for r in bad[:10]:
            print("  %s at byte %d: %s" % (r["how"], r["pos"], "; ".join(r["faults"])))
        failed = failed or bool(bad)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
