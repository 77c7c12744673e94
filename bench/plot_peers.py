#!/usr/bin/env python3
"""Draws the figures of bench/peers.py as one PNG.

    bench/plot_peers.py PEERS.json OUT.png

Left: the first complete screen of each program on the 12- and 99-item
menus. Right: growth with the item records (log scales): vrx's first screen
with and without indexes, vrxset build and vrxset check.
Needs python3-matplotlib (Debian).
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_peers.py PEERS.json OUT.png")
    with open(sys.argv[1]) as f:
        r = json.load(f)
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.8))
    labels = []
    for row in r["peers"]:
        if row["label"] not in labels:
            labels.append(row["label"])
    width = 0.38
    for k, items in enumerate((12, 99)):
        values = [next((x.get("first_frame_ms") or 0 for x in r["peers"]
                        if x["label"] == lab and x["items"] == items), 0) for lab in labels]
        left.bar([i + (k - 0.5) * width for i in range(len(labels))], values, width,
                 label="%d items" % items)
    left.set_xticks(range(len(labels)), labels)
    left.set_ylabel("first complete screen, ms (median)")
    left.set_title("First screen against the peers")
    left.legend()
    sizes = [x["items"] for x in r["sizes"]]
    series = [
        ("vrx first screen, indexes", [x["with_indexes"].get("first_frame_ms") for x in r["sizes"]]),
        ("vrx first screen, no indexes",
         [x["without_indexes"].get("first_frame_ms") for x in r["sizes"]]),
        ("vrxset build", [x["build"]["seconds"] * 1000 for x in r["sizes"]]),
        ("vrxset check", [x["check"]["seconds"] * 1000 for x in r["sizes"]]),
    ]
    for name, ys in series:
        right.plot(sizes, [y if y else float("nan") for y in ys], marker="o", label=name)
    right.set_xscale("log")
    right.set_yscale("log")
    right.set_xlabel("item records")
    right.set_ylabel("ms")
    right.set_title("Growth with the set's size")
    right.legend(fontsize="small")
    m = r["machine"]
    fig.suptitle("%s, nproc %d, %s" % (m["date"], m["nproc"], m["cpu"]), fontsize="small")
    fig.tight_layout()
    fig.savefig(sys.argv[2], dpi=100)
    return 0


if __name__ == "__main__":
    sys.exit(main())
