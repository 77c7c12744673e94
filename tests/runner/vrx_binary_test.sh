#!/bin/sh
# The release vrx starts without the loader and shared libraries, and an
# exception in it finds its frame in the sorted table the binary carries
# (PT_GNU_EH_FRAME) instead of having every frame sorted at the first
# throw. Status 77 (skipped) when readelf is not installed.
vrx=$1
command -v readelf >/dev/null || { echo "readelf is not installed"; exit 77; }
headers=$(readelf -lW "$vrx") || exit 1
fail=0
if echo "$headers" | grep -q INTERP; then
  echo "vrx asks for a loader:"; echo "$headers" | grep INTERP; fail=1
fi
if readelf -dW "$vrx" | grep -q NEEDED; then
  echo "vrx needs shared libraries:"; readelf -dW "$vrx" | grep NEEDED; fail=1
fi
if ! echo "$headers" | grep -q GNU_EH_FRAME; then
  echo "vrx has no table of its frames (PT_GNU_EH_FRAME)"; fail=1
fi
exit $fail
