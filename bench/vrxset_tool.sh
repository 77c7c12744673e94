#!/usr/bin/env bash
# Times the vrxset tool itself on the benchmark set of 100,000 items:
# `vrxset build` into a new directory and `vrxset check`, five runs each.
#   bench/vrxset_tool.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_vrxset" --write-toml "$work/big.toml"
echo "big.toml: $(wc -c <"$work/big.toml") bytes"
for i in 1 2 3 4 5; do
  rm -rf "$work/BIG" "$work/.BIG"*
  /usr/bin/time -f "build %e s (user %U s, sys %S s)" "$build/src/tools/vrxset" build "$work/big.toml" "$work/BIG"
done
for i in 1 2 3 4 5; do
  /usr/bin/time -f "check %e s (user %U s, sys %S s)" "$build/src/tools/vrxset" check "$work/BIG" >/dev/null
done
