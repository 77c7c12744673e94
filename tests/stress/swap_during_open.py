#!/usr/bin/env python3
"""A set published again while the runner opens its files.

The runner starts on a set (version 1) in network-run mode while strace
holds its open of vrx.dbt for 1.5 s; in that time vrxset build --replace
publishes version 2. The menu the runner then shows and the command it hands
off for the first item must be of one version: before the runner reopened
its files after such a swap, it showed version 1's items and handed off
version 2's command (the memo file came from the new directory).

    swap_during_open.py --bin BUILD_DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402
import users  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    vrxset = os.path.join(bin_dir, "src/tools/vrxset")
    top = tempfile.mkdtemp(prefix="qv-swap-")
    try:
        toml = os.path.join(top, "v.toml")
        team = os.path.join(top, "team")
        batch = os.path.join(top, "batch")
        os.mkdir(batch)
        with open(toml, "w") as f:
            f.write(users.set_toml(1))
        subprocess.run([vrxset, "build", toml, team], check=True, capture_output=True)
        hold = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", os.path.join(team, "vrx.dbt"),
                "-e", "trace=openat", "-e", "inject=openat:delay_enter=1500000:when=1"]
        p = ptyrun.Pty(hold + [os.path.join(bin_dir, "src/runner/vrx"), "team", "x"], cwd=top,
                       env={"QUORVANE_MOUSE": "0", "QUORVANE_NETWORK": "1",
                            "QUORVANE_BATCHDIR": batch})
        try:
            time.sleep(0.5)
            with open(toml, "w") as f:
                f.write(users.set_toml(2))
            subprocess.run([vrxset, "build", "--replace", toml, team], check=True,
                           capture_output=True)
            if not p.wait_for(b"Team menu", 10):
                print("no menu")
                return 1
            p.quiet(0.3, 3)
            shown = sorted(set(re.findall(rb"Version (\d+) item", bytes(p.out))))
            p.send("\r")
            p.wait(10)
        finally:
            p.close()
        with open(os.path.join(batch, "choice1.bat"), "rb") as f:
            ran = re.search(rb"@(\d+)\.1@", f.read())
        shown_text = b",".join(shown).decode()
        ran_text = ran.group(1).decode() if ran else "nothing"
        print("menu of version %s, command of version %s" % (shown_text, ran_text))
        return 0 if len(shown) == 1 and ran and ran.group(1) == shown[0] else 1
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
