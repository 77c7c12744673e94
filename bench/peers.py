#!/usr/bin/env python3
"""The runner against its peers and against size, in one run, with ttybench.

Part 1, the peers: vrx, `dialog --menu`, `whiptail --menu` and the trivial
program floor.c on the same 12-item and 99-item menus (first complete
screen: time and bytes; bytes and latency per Down key; CPU over the idle
seconds with the clock running; peak memory; Esc to exit).

Part 2, the sizes: vrx alone on sets of 100 .. 1,000,000 item records in
menus of 50 (first screen with the indexes, and without them, which makes
the runner build both; peak memory), and `vrxset build` and `vrxset check`
on the same sets (wall time and peak memory).

    bench/peers.py [--bin build] [--reps 9] [--idle 10] [--sizes 100,10000,...]
                   [--out bench-results/peers.json]

Writes the JSON of every figure to --out and prints the tables in Markdown;
bench/plot_peers.py draws the PNG from the JSON.
"""

import argparse
import json
import os
import platform
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def shared_dir():
    for d in (os.environ.get("QV_SHARED", ""), os.path.join(ROOT, "..", "shared"),
              os.path.join(ROOT, "..", "..", "shared")):
        if d and os.path.exists(os.path.join(d, "bench", "ttybench.py")):
            return os.path.abspath(d)
    sys.exit("peers.py: ttybench.py not found; set QV_SHARED to the directory above bench/")


def machine():
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return {"nproc": os.cpu_count(), "cpu": cpu, "memory_gib": round(mem_kb / 2**20, 1),
            "kernel": platform.release(),
            "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())}


def ttybench(shared, label, cmd, keys, reps, idle, extra=(), cwd=None):
    args = [sys.executable, os.path.join(shared, "bench", "ttybench.py"), "--label", label,
            "--reps", str(reps), "--idle", str(idle), "--quit", "esc", "--no-per-key", *extra]
    if keys:
        args += ["--keys", keys]
    r = subprocess.run(args + ["--"] + cmd, capture_output=True, text=True, cwd=cwd)
    if r.returncode != 0 and not r.stdout:
        return {"label": label, "error": r.stderr.strip()[-300:]}
    d = json.loads(r.stdout)
    m = d["median"]
    return {"label": label, "first_frame_ms": m.get("first_frame_ms"),
            "first_frame_bytes": m.get("first_frame_bytes"),
            "key_latency_ms": m.get("pooled_key_latency_ms_median"),
            "key_latency_p95_ms": m.get("pooled_key_latency_ms_p95"),
            "key_bytes": m.get("pooled_key_bytes_median"),
            "idle_cpu_s": m.get("idle_cpu_s"), "idle_s": m.get("idle_s"),
            "vmhwm_kb": m.get("vmhwm_kb"), "exit_ms": m.get("exit_ms"),
            "warnings": d.get("warnings", []), "summary": r.stderr.strip().splitlines()[-1:]}


def set_toml(items, per_menu=50, title="Main menu"):
    """A set of `items` commands, `per_menu` to a menu; menu 1 lists them
    first (so a small set is one menu), the rest follow in order."""
    out = ["[set]", "", "[settings]", "idle_minutes = 0", ""]
    menus = max(1, (items + per_menu - 1) // per_menu)
    n = 0
    for m in range(1, menus + 1):
        out += ["[[menu]]", "number = %d" % m, 'title = "%s %d"' % (title, m) if m > 1 else
                'title = "%s"' % title, ""]
        for i in range(1, min(per_menu, items - n) + 1):
            n += 1
            out += ["[[menu.item]]", 'text = "Item number %d"' % n, 'kind = "command"',
                    'command = "echo %d"' % n, ""]
    return "\n".join(out) + "\n"


def timed(cmd, cwd=None):
    """Wall seconds and peak memory (kB) of one command."""
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    return {"seconds": round(wall, 3), "maxrss_kb": ru.ru_maxrss, "status": p.returncode}


def build_set(vrxset, sets, name, items, per_menu):
    toml = os.path.join(sets, name + ".toml")
    with open(toml, "w") as f:
        f.write(set_toml(items, per_menu))
    r = timed([vrxset, "build", toml, os.path.join(sets, name)])
    if r["status"] != 0:
        raise SystemExit("vrxset build of %s failed" % name)
    return r


def peers(shared, bin_dir, sets, reps, idle):
    vrx = os.path.join(bin_dir, "src/runner/vrx")
    vrxset = os.path.join(bin_dir, "src/tools/vrxset")
    floor = os.path.join(bin_dir, "floor")
    subprocess.run(["cc", "-O2", "-o", floor, os.path.join(shared, "bench", "floor.c")], check=True)
    rows = []
    for n, keys in ((12, "down*11,up*11"), (99, "down*30,up*30")):
        build_set(vrxset, sets, "menu%d" % n, n, n)
        items = ["Item number %d" % i for i in range(1, n + 1)]
        tagged = [x for i, t in enumerate(items, 1) for x in (str(i), t)]
        runs = [
            ("floor", [floor], None),
            ("vrx", [vrx, "menu%d" % n, "x"], keys),
            ("dialog", ["dialog", "--menu", "Main menu", "20", "60", "12"] + tagged, keys),
            ("whiptail", ["whiptail", "--menu", "Main menu", "20", "60", "12"] + tagged, keys),
        ]
        for label, cmd, k in runs:
            if shutil.which(cmd[0]) is None and not os.path.exists(cmd[0]):
                continue
            # vrx finds its set in its current directory; it starts there
            # directly, as the driver starts it, with nothing run before it.
            r = ttybench(shared, label, cmd, k, reps, idle, cwd=sets)
            r["items"] = n
            rows.append(r)
            print("  %s" % (r.get("summary") or r), file=sys.stderr)
    return rows


def sizes(shared, bin_dir, sets, counts, reps):
    vrx = os.path.join(bin_dir, "src/runner/vrx")
    vrxset = os.path.join(bin_dir, "src/tools/vrxset")
    rows = []
    for n in counts:
        name = "size%d" % n
        built = build_set(vrxset, sets, name, n, 50)
        check = timed([vrxset, "check", os.path.join(sets, name)])
        cmd = [vrx, name, "x"]
        with_idx = ttybench(shared, "vrx %d" % n, cmd, "down*5", reps, 0, cwd=sets)
        # Without the indexes the runner builds both first; each run gets
        # its own copy of the tables without them.
        without = []
        for _ in range(min(reps, 3)):
            bare = name + "bare"
            shutil.rmtree(os.path.join(sets, bare), ignore_errors=True)
            shutil.copytree(os.path.join(sets, name), os.path.join(sets, bare))
            for idx in ("vrx.ntx", "vrxtitle.ntx"):
                os.unlink(os.path.join(sets, bare, idx))
            without.append(ttybench(shared, "vrx %d bare" % n, [vrx, bare, "x"], None, 1, 0,
                                    ("--warmup", "0", "--first-timeout", "120", "--quiet-ms",
                                     "300"), cwd=sets))
        without.sort(key=lambda r: r.get("first_frame_ms") or 0)
        mid = without[len(without) // 2]
        rows.append({"items": n, "build": built, "check": check, "with_indexes": with_idx,
                     "without_indexes": mid})
        print("  %d items: build %.2f s, check %.2f s, first screen %.1f ms (%.1f ms bare)" %
              (n, built["seconds"], check["seconds"], with_idx.get("first_frame_ms") or -1,
               mid.get("first_frame_ms") or -1), file=sys.stderr)
        shutil.rmtree(os.path.join(sets, name + "bare"), ignore_errors=True)
        shutil.rmtree(os.path.join(sets, name), ignore_errors=True)
        os.unlink(os.path.join(sets, name + ".toml"))
    return rows


def fmt(v, digits=1):
    return "-" if v is None else ("%.*f" % (digits, v))


def markdown(result):
    out = ["| menu | program | first screen ms | bytes | Down ms (p95) | bytes/key | idle CPU s/%ss | peak kB | exit ms |"
           % fmt(result["idle"], 0), "|---|---|---|---|---|---|---|---|---|"]
    for r in result["peers"]:
        out.append("| %d | %s | %s | %s | %s (%s) | %s | %s | %s | %s |" % (
            r["items"], r["label"], fmt(r.get("first_frame_ms")), r.get("first_frame_bytes", "-"),
            fmt(r.get("key_latency_ms"), 2), fmt(r.get("key_latency_p95_ms"), 2),
            fmt(r.get("key_bytes"), 0), fmt(r.get("idle_cpu_s"), 3), r.get("vmhwm_kb", "-"),
            fmt(r.get("exit_ms"))))
    out += ["", "| item records | first screen ms (indexes) | bytes | peak kB | first screen ms (no indexes) | peak kB | vrxset build s | peak kB | vrxset check s | peak kB |",
            "|---|---|---|---|---|---|---|---|---|---|"]
    for r in result["sizes"]:
        w, b = r["with_indexes"], r["without_indexes"]
        out.append("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r["items"], fmt(w.get("first_frame_ms")), w.get("first_frame_bytes", "-"),
            w.get("vmhwm_kb", "-"), fmt(b.get("first_frame_ms")), b.get("vmhwm_kb", "-"),
            fmt(r["build"]["seconds"], 2), r["build"]["maxrss_kb"], fmt(r["check"]["seconds"], 2),
            r["check"]["maxrss_kb"]))
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build"))
    ap.add_argument("--reps", type=int, default=9)
    ap.add_argument("--idle", type=float, default=10)
    ap.add_argument("--sizes", default="100,10000,100000,1000000")
    ap.add_argument("--skip-peers", action="store_true")
    ap.add_argument("--out", default=os.path.join(ROOT, "bench-results", "peers.json"))
    args = ap.parse_args()
    shared = shared_dir()
    bin_dir = os.path.abspath(args.bin)
    sets = tempfile.mkdtemp(prefix="qv-peers-")
    try:
        result = {"machine": machine(), "command": " ".join(sys.argv), "idle": args.idle,
                  "reps": args.reps}
        result["peers"] = [] if args.skip_peers else peers(shared, bin_dir, sets, args.reps,
                                                           args.idle)
        counts = [int(x) for x in args.sizes.split(",") if x]
        result["sizes"] = sizes(shared, bin_dir, sets, counts, args.reps)
    finally:
        shutil.rmtree(sets, ignore_errors=True)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)
    m = result["machine"]
    print("%s; nproc %d, %s, %.1f GiB; `%s`\n" % (m["date"], m["nproc"], m["cpu"], m["memory_gib"],
                                                 result["command"]))
    print(markdown(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
