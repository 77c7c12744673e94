#!/usr/bin/env python3
"""The first complete screen of the runner and of the trivial program, taken
in turns on a shared machine: ROUNDS rounds, each one ttybench run of the
trivial program and one of the runner (3 measured repetitions each), so that
a change of load hits both alike. Prints the median of the rounds' medians
for each, and their ratio.

  bench/first_screen_pairs.py OUT_DIR VRX [ROUNDS]

OUT_DIR is where bench/first_screen.sh left floor and sets/ (run it first).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "..", "shared", "bench", "ttybench.py")


def median_of(cmd, cwd, keys):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [sys.executable, os.environ.get("QV_TTYBENCH", HARNESS), "--reps", "3",
                "--idle", "0", "--quit", "esc", "--json-out", out.name]
        if keys:
            args += ["--keys", keys]
        subprocess.run(args + ["--"] + cmd, cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        m = json.load(open(out.name))["median"]
        return m["first_frame_ms"], m["first_frame_bytes"]


def main():
    out, vrx = sys.argv[1], os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    sets = os.path.join(out, "sets")
    floor_ms, vrx_ms, floor_b, vrx_b = [], [], 0, 0
    for _ in range(rounds):
        ms, floor_b = median_of([os.path.join(out, "floor")], sets, None)
        floor_ms.append(ms)
        ms, vrx_b = median_of([vrx, "twelve", "x"], sets, None)
        vrx_ms.append(ms)
    f, v = statistics.median(floor_ms), statistics.median(vrx_ms)
    print(f"floor {f:.2f} ms / {floor_b} B   vrx {v:.2f} ms / {vrx_b} B   "
          f"ratio {v / f:.2f} x time, {vrx_b / floor_b:.2f} x bytes   ({rounds} rounds)")


if __name__ == "__main__":
    main()
