#!/usr/bin/env bash
# The first complete screen, keys, Esc, idle CPU and memory of the runner on
# the 12-item bench menu, measured beside the trivial one-write program in
# one run (the figures that count are the ratios of the two).
#
#   bench/first_screen.sh [VRX] [REPS]     (after a release build in build/)
#
# VRX defaults to build/src/runner/vrx. The harness and the trivial program
# come from $QV_TTYBENCH_DIR (default ../shared/bench). JSON for each program
# goes to $OUT (default a temporary directory), the summary lines to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
vrx=$(realpath "${1:-build/src/runner/vrx}")
reps=${2:-9}
harness_dir=${QV_TTYBENCH_DIR:-../shared/bench}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"

cc -O2 -o "$out/floor" "$harness_dir/floor.c"
build/bench/make_bench_sets "$out/sets"
harness=$(realpath "$harness_dir/ttybench.py")
python3 "$harness" --reps "$reps" --quit esc --label floor --json-out "$out/floor.json" -- "$out/floor"
# The runner at the top menu of the set, started in the start directory as
# the driver starts it (the harness's child inherits the directory, so no
# extra program runs before it); then the same through env -C, the way the
# harness's README shows, which adds env's own start to the figure.
(cd "$out/sets" && python3 "$harness" --reps "$reps" --keys 'down*11,up*11' --quit esc \
  --label vrx --json-out "$out/vrx.json" -- "$vrx" twelve x)
python3 "$harness" --reps "$reps" --keys 'down*11,up*11' --quit esc --label vrx-env-C \
  --json-out "$out/vrx-env.json" -- env -C "$out/sets" "$vrx" twelve x
echo "JSON in $out" >&2
