#!/usr/bin/env bash
# The instructions of a whole short session of the runner under callgrind:
# the first screen of the 12-item bench menu, 11 Down, 11 Up, and Esc to
# the farewell. Prints the total and the share of the unwinder's frame
# lookup (_Unwind_Find_FDE, inclusive), the cost of the one exception the
# farewell throws.
#
#   bench/session_instructions.sh [VRX]     (after a release build in build/)
#
# Needs valgrind and script(1) (util-linux) for the pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
vrx=$(realpath "${1:-build/src/runner/vrx}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/bench/make_bench_sets "$out/sets" >/dev/null
keys() {
  sleep 2
  for _ in $(seq 11); do printf '\033[B'; sleep 0.15; done
  for _ in $(seq 11); do printf '\033[A'; sleep 0.15; done
  sleep 0.5
  printf '\033'
  sleep 2
}
(cd "$out/sets" && keys | TERM=xterm-256color script -qfec \
  "valgrind --tool=callgrind --callgrind-out-file=$out/cg.out $vrx twelve x" /dev/null >/dev/null 2>&1)
callgrind_annotate --inclusive=yes "$out/cg.out" 2>/dev/null |
  grep -E "PROGRAM TOTALS|_Unwind_Find_FDE" | sed 's/ \[.*//'
