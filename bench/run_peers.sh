#!/usr/bin/env bash
# Runs the pty harness on the trivial full-screen program, on the same menu
# drawn through the terminal platform (with a running clock), on dialog and
# whiptail showing the same 12-item menu (skipped where not installed), and,
# given a menu-set directory, on vrx showing that set.
#
#   bench/run_peers.sh [SET_DIR]      (after a release build in build/)
#
# Without SET_DIR the runner is measured on the bench sets that
# make_bench_sets writes: the 12-item menu without and with help lines.
#
# Extra harness options can be given in HARNESS_OPTS, e.g. HARNESS_OPTS="--idle 3".
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bench
harness=("$bin/pty_harness" ${HARNESS_OPTS:-})
items=()
tagged=()
for i in $(seq 1 12); do
  items+=("Item number $i")
  tagged+=("$i" "Item number $i")
done

"${harness[@]}" --label trivial -- "$bin/trivial_screen"
"${harness[@]}" --label platform -- "$bin/platform_menu"
"${harness[@]}" --label plat-tick -- "$bin/platform_menu" --every-tick
if command -v dialog >/dev/null; then
  "${harness[@]}" --label dialog -- dialog --no-items --menu "Main menu" 20 40 12 "${items[@]}"
else
  echo "dialog: not installed, skipped"
fi
if command -v whiptail >/dev/null; then
  "${harness[@]}" --label whiptail -- whiptail --notags --menu "Main menu" 20 40 12 "${tagged[@]}"
else
  echo "whiptail: not installed, skipped"
fi
# The runner on the same 12-item menu, without and with help lines (each
# Down then rewrites the help line too), or on the set given.
if [ $# -ge 1 ]; then
  "${harness[@]}" --vrx-set "$1" --vrx "$PWD/build/src/runner/vrx"
else
  sets=$(mktemp -d)
  trap 'rm -rf "$sets"' EXIT
  "$bin/make_bench_sets" "$sets"
  "${harness[@]}" --label vrx --vrx-set "$sets/twelve" --vrx "$PWD/build/src/runner/vrx"
  "${harness[@]}" --label vrx-help --vrx-set "$sets/twelvehelp" --vrx "$PWD/build/src/runner/vrx"
fi
