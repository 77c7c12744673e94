#!/bin/sh
# The editor at size: for sets of about 1,000, 100,000 and 1,000,000 items
# (bench/make_big_set), vrxedit on a pty through the shared harness:
#   open   start to the first complete screen (first frame)
#   key    Down and Up in the top menu (the median), to the screen back
#   title  Enter to screen back for a one-title change (/, t, X, Enter):
#          the change published and the menu drawn again
#   item   Ctrl-W to screen back for a change of the highlighted item's text
#          (/, e, X, Ctrl-W): the change published and the menu drawn again
#   peak   the editor's peak resident memory (VmHWM) over all of it, and per item
#
#   bench/editor_at_size.sh BUILD_DIR WORK_DIR [SIZES...]
#
# The medians of 3 runs (QV_REPS) after one warm-up. QV_TTYBENCH names the harness
# (default: the shared one beside the worktrees); VRXEDIT another editor
# binary to measure on the same sets (an older build, for a before figure).
set -eu
build=$(cd "$1" && pwd)
work=$2
shift 2
sizes=${*:-1000 100000 1000000}
here=$(cd "$(dirname "$0")" && pwd)
harness=${QV_TTYBENCH:-$here/../../../shared/bench/ttybench.py}
[ -f "$harness" ] || harness=/work/shared/bench/ttybench.py
mkdir -p "$work"
printf '%9s %9s %9s %9s %9s %9s %10s\n' items open_ms key_ms title_ms item_ms peak_MB B_per_item
for n in $sizes; do
  rm -rf "$work/S$n" "$work/.S$n".*
  "$build/bench/make_big_set" "$n" "$work/S$n" >/dev/null
  # The open at 1,000,000 items takes seconds: the first frame is the burst
  # that ends after that long a silence.
  quiet=$(( n >= 1000000 ? 20000 : 4000 ))
  (cd "$work" && python3 "$harness" --reps "${QV_REPS:-3}" --idle 0 --quiet-ms "$quiet" \
     --first-timeout 120 --key-timeout 120 --key-quiet-ms 1500 \
     --keys "down,up,/,t,X,enter,/,e,X,ctrl-w" --quit "/,q" --json-out "$work/S$n.json" \
     -- "${VRXEDIT:-$build/src/tools/vrxedit}" "S$n" 2>/dev/null)
  python3 - "$work/S$n.json" "$n" <<'PY'
import json, statistics, sys
d = json.load(open(sys.argv[1]))
n = int(sys.argv[2])
runs = d["runs"]
def median_of(*names):
    return statistics.median(k["latency_ms"] for r in runs for k in r["per_key"]
                             if k["key"] in names and k["latency_ms"] is not None)
opened = statistics.median(r["first_frame_ms"] for r in runs)
peak = max(r["vmhwm_kb"] for r in runs) * 1024
print("%9d %9.0f %9.2f %9.0f %9.0f %9.1f %10.0f" % (n, opened, median_of("down", "up"),
      median_of("enter"), median_of("ctrl-w"), peak / 1e6, peak / n))
PY
done
