#!/usr/bin/env bash
# Peak resident memory and time of vrxset build, build --replace (over the
# set just built), check and dump on the benchmark set at several sizes
# (default 1,000, 100,000 and 1,000,000 items), one run each, with bytes per
# item and the goal: twice the TOML file and 450 bytes an item to build,
# 450 bytes an item and 20 MB to check and dump.
#   bench/vrxset_memory.sh [BUILD_DIR] [ITEMS ...]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 100000 1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vrxset=$build/src/tools/vrxset
printf '%10s %12s %-7s %8s %10s %12s %10s\n' items "toml bytes" step seconds "peak kB" "bytes/item" "goal kB"
for n in "${sizes[@]}"; do
  "$build/bench/bench_vrxset" --write-toml "$work/set.toml" "$n"
  toml=$(wc -c <"$work/set.toml")
  rm -rf "$work/SET" "$work/.SET"*
  for step in build replace check dump; do
    case $step in
      build) cmd=("$vrxset" build "$work/set.toml" "$work/SET") ;;
      replace) cmd=("$vrxset" build --replace "$work/set.toml" "$work/SET") ;;
      check) cmd=("$vrxset" check "$work/SET") ;;
      dump) cmd=("$vrxset" dump "$work/SET") ;;
    esac
    /usr/bin/time -f "%e %M" -o "$work/time" "${cmd[@]}" >/dev/null
    read -r secs kb <"$work/time"
    case $step in
      build | replace) goal=$(((2 * toml + 450 * n) / 1024)) ;;
      *) goal=$(((450 * n) / 1024 + 20 * 1024)) ;;
    esac
    printf '%10d %12d %-7s %8s %10d %12d %10d\n' "$n" "$toml" "$step" "$secs" "$kb" $((kb * 1024 / n)) "$goal"
  done
  rm -rf "$work/SET" "$work/.SET"* "$work/set.toml"
done
