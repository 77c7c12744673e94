#!/usr/bin/env bash
# The first complete screen under wine: the runner vrx.exe on the 12-item
# bench menu beside the trivial Win32 console program that writes one
# screen (bench/trivial_win32.cpp), in one run; the figure that counts is
# the ratio of the two. Both run through scripts/wine-run on the windows
# build tree's wine prefix, whose wine server is started first and kept up
# for the whole run, as a user's session keeps it.
#
#   bench/wine_first_screen.sh [VRX_EXE] [REPS]
#     (after `cmake --build --preset windows`, and a release build in build/
#      for the bench sets)
#
# VRX_EXE defaults to build-windows/src/runner/vrx.exe; where there is none,
# only the trivial program is measured, and the script says so. The harness
# comes from $QV_TTYBENCH_DIR (default ../shared/bench). JSON for each
# program goes to $OUT (default a temporary directory), the summary lines to
# stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
vrx=${1:-build-windows/src/runner/vrx.exe}
reps=${2:-9}
harness=$(realpath "${QV_TTYBENCH_DIR:-../shared/bench}/ttybench.py")
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
wine_run=$root/scripts/wine-run
trivial=$root/build-windows/bench/trivial_win32.exe

"$wine_run" --start >/dev/null 2>&1
trap '"$wine_run" --stop >/dev/null 2>&1 || true' EXIT

python3 "$harness" --reps "$reps" --quit esc --label trivial_win32 \
  --json-out "$out/trivial_win32.json" -- "$wine_run" "$trivial"

if [ -f "$vrx" ]; then
  vrx=$(realpath "$vrx")
  build/bench/make_bench_sets "$out/sets"
  (cd "$out/sets" && python3 "$harness" --reps "$reps" --quit esc --label vrx.exe \
    --json-out "$out/vrx.json" -- "$wine_run" "$vrx" twelve x)
else
  echo "no $vrx: only the trivial program is measured" >&2
fi
echo "JSON in $out" >&2
