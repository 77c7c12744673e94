#!/usr/bin/env python3
"""How long after its own trivial run the runner's first screen stands: the
first complete screen of `VRX twelve x` against the exit of `VRX --version`
(the static program's start and end, nothing of the menus), each on a fresh
pseudo-terminal through the shared harness. One or more builds are measured
in turns, ROUNDS rounds of 3 repetitions each, so that a change of load on a
shared machine hits all alike. Prints, per build, the medians over the rounds
of the version's exit, of the first screen and of their distance in each
round, with the distances' quartiles, and the load average.

  bench/first_screen_vs_version.py SETS_DIR ROUNDS VRX [VRX...]

SETS_DIR holds the bench sets (build/bench/make_bench_sets SETS_DIR).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "..", "shared", "bench", "ttybench.py")


def median_of(cmd, cwd, quit_keys, figure):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [sys.executable, os.environ.get("QV_TTYBENCH", HARNESS), "--reps", "3",
                "--idle", "0", "--quit", quit_keys, "--json-out", out.name, "--"] + cmd
        subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return json.load(open(out.name))["median"][figure]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sets, rounds = sys.argv[1], int(sys.argv[2])
    builds = [os.path.abspath(v) for v in sys.argv[3:]]
    version = {b: [] for b in builds}
    screen = {b: [] for b in builds}
    load = []
    for _ in range(rounds):
        load.append(os.getloadavg()[0])
        for b in builds:
            version[b].append(median_of([b, "--version"], sets, "none", "total_wall_ms"))
            screen[b].append(median_of([b, "twelve", "x"], sets, "esc", "first_frame_ms"))
    for b in builds:
        apart = [s - v for s, v in zip(screen[b], version[b])]
        q1, q2, q3 = statistics.quantiles(apart, n=4)
        print(f"{b}: --version exit {statistics.median(version[b]):.2f} ms, "
              f"first screen {statistics.median(screen[b]):.2f} ms, "
              f"apart {q2:.2f} ms (quartiles {q1:.2f} to {q3:.2f})")
    print(f"{rounds} rounds; load average {min(load):.1f} to {max(load):.1f}")


if __name__ == "__main__":
    main()
