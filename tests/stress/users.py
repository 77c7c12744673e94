#!/usr/bin/env python3
"""Many users on one set: runners of ordinary accounts while it is republished.

N test accounts (qvstress01 ..; made for the run, removed after it) each run
the driver on one set in a pty, in network-run mode, picking items with
scripted keys for S seconds. The set belongs to root and the users cannot
write it; every P seconds it is published again with
`vrxset build --replace` (each version names its items "Version V item K"
and their commands print "@V.K@"). Checks:

  - no runner fails: no fatal-error screen, every menu comes back, every
    driver ends with status 0 after Esc;
  - every hand-off is a command of the version its menu showed;
  - nothing is written into the set directory: at the end it holds exactly
    what vrxset wrote for the last version;
  - each user's state files read whole;
  - afterwards, of two runners of root that open the set exclusively the
    second gets the "LAN error" screen, and the set stays as it was.

    users.py --bin BUILD_DIR [--users N] [--seconds S] [--publish-every P]

Needs root (accounts, setuid); without it the run is skipped (status 77).
"""

import argparse
import glob
import json
import os
import pwd
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbfcheck  # noqa: E402
import memvar  # noqa: E402
import ptyrun  # noqa: E402

SKIP = 77
ITEMS = 8


def set_toml(version):
    out = ["[set]", "", "[settings]", "idle_minutes = 0", "", "[[menu]]", "number = 1",
           'title = "Team menu"', ""]
    for k in range(1, ITEMS + 1):
        out += ["[[menu.item]]", 'text = "Version %d item %d"' % (version, k), 'kind = "command"',
                'command = "echo @%d.%d@"' % (version, k), ""]
    return "\n".join(out) + "\n"


def make_users(n):
    names = ["qvstress%02d" % i for i in range(1, n + 1)]
    for name in names:
        try:
            pwd.getpwnam(name)
        except KeyError:
            subprocess.run(["useradd", "-M", "-U", "-s", "/usr/sbin/nologin", name], check=True)
    return [pwd.getpwnam(x) for x in names]


def remove_users(users):
    for u in users:
        subprocess.run(["userdel", u.pw_name], capture_output=True)


class Runner(threading.Thread):
    def __init__(self, user, bin_dir, start_dir, home, seconds, seed):
        super().__init__()
        self.user, self.bin, self.start_dir, self.home = user, bin_dir, start_dir, home
        self.seconds, self.rng = seconds, random.Random(seed)
        self.faults, self.handoffs, self.versions = [], 0, set()

    def run(self):
        u = self.user

        def become():
            os.setgroups([])
            os.setgid(u.pw_gid)
            os.setuid(u.pw_uid)
        env = {"HOME": self.home, "XDG_STATE_HOME": os.path.join(self.home, "state"),
               "XDG_RUNTIME_DIR": self.home, "QUORVANE_NETWORK": "1", "QUORVANE_MOUSE": "0",
               "QUORVANE_BATCHDIR": os.path.join(self.home, "batch"), "USER": u.pw_name,
               "LOGNAME": u.pw_name, "QUORVANE_VRX": os.path.join(self.bin, "src/runner/vrx")}
        p = ptyrun.Pty([os.path.join(self.bin, "src/tools/menu"), "team", "x"], cwd=self.start_dir,
                       env=env, preexec=become)
        try:
            self.loop(p)
            for _ in range(4):
                if p.poll() is not None:
                    break
                p.send("\x1b")
                p.quiet(0.3, 3)
            if p.wait(10) is None:
                self.faults.append("the driver did not end after Esc")
            elif p.exit_text() != "exit 0":
                self.faults.append("the driver ended with %s" % p.exit_text())
            if b"catastrophic" in p.out:
                self.faults.append("a fatal-error screen")
        finally:
            p.close()

    def loop(self, p):
        end = time.monotonic() + self.seconds
        mark = 0
        while time.monotonic() < end and not self.faults:
            if not p.wait_for(b"Team menu", 10, start=mark):
                self.faults.append("no menu within 10 s" + (" (%s)" % p.exit_text()
                                                          if p.poll() is not None else ""))
                return
            p.quiet(0.3, 3)
            shown = re.findall(rb"Version (\d+) item", bytes(p.out[mark:]))
            if not shown or len(set(shown)) != 1:
                self.faults.append("the menu showed versions %s" % sorted(set(shown)))
                return
            version = int(shown[-1])
            k = self.rng.randint(1, ITEMS)
            mark = len(p.out)
            for key in ["\x1b[H"] + ["\x1b[B"] * (k - 1):
                p.send(key)
                p.quiet(0.05, 2)
            p.send("\r")
            if not p.wait_for(b"@", 10, start=mark):
                self.faults.append("no command ran within 10 s")
                return
            p.pump(0.05)
            ran = re.search(rb"@(\d+)\.(\d+)@", bytes(p.out[mark:]))
            if not ran or (int(ran.group(1)), int(ran.group(2))) != (version, k):
                self.faults.append("showed version %d, picked item %d, ran %s" %
                                   (version, k, ran.group(0) if ran else "nothing"))
                return
            self.handoffs += 1
            self.versions.add(version)
            mark = len(p.out) - 0
            mark = bytes(p.out).rfind(b"@") + 1


def exclusive_writer(bin_dir, start):
    """Two runners of root that open the set exclusively, one after the other:
    the second gets the "LAN error" screen. The first then ends on SIGTERM,
    so that neither writes anything."""
    env = {"QUORVANE_MOUSE": "0"}
    vrx = os.path.join(bin_dir, "src/runner/vrx")
    first = ptyrun.Pty([vrx, "team", "x"], cwd=start, env=env)
    second = None
    try:
        if not first.wait_for(b"Team menu", 10):
            return ["the first exclusive runner shows no menu"]
        first.quiet(0.2, 3)
        second = ptyrun.Pty([vrx, "team", "x"], cwd=start, env=env)
        got = second.wait_for(b"LAN error", 10)
        second.quiet(0.2, 3)
        for key in ("n", "\r", "\x1b", "n"):
            if second.poll() is not None:
                break
            second.send(key)
            second.quiet(0.3, 2)
        second.wait(5)
        first.signal(15)
        first.wait(5)
        faults = [] if got else ["the second exclusive runner did not get the LAN error screen"]
        return faults + second.faults() + first.faults()
    finally:
        first.close()
        if second:
            second.close()


def snapshot(d):
    out = {}
    for n in sorted(os.listdir(d)):
        with open(os.path.join(d, n), "rb") as f:
            out[n] = f.read()
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--users", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--publish-every", type=float, default=2)
    ap.add_argument("--json")
    args = ap.parse_args()
    if os.geteuid() != 0:
        print("users: skipped, needs root for the test accounts")
        return SKIP
    bin_dir = os.path.abspath(args.bin)
    vrxset = os.path.join(bin_dir, "src/tools/vrxset")
    top = tempfile.mkdtemp(prefix="qv-users-")
    os.chmod(top, 0o755)
    users = make_users(args.users)
    try:
        start = os.path.join(top, "sets")
        os.mkdir(start)
        toml = os.path.join(top, "v.toml")
        with open(toml, "w") as f:
            f.write(set_toml(1))
        subprocess.run([vrxset, "build", toml, os.path.join(start, "team")], check=True,
                       capture_output=True)
        with open(os.path.join(start, "team", "settings.dat"), "rb") as f:
            first_settings = f.read()
        homes = []
        for u in users:
            h = os.path.join(top, u.pw_name)
            os.makedirs(os.path.join(h, "batch"))
            for d, _, _ in os.walk(h):
                os.chown(d, u.pw_uid, u.pw_gid)
            os.chmod(h, 0o700)
            homes.append(h)
        runners = [Runner(u, bin_dir, start, h, args.seconds, i)
                   for i, (u, h) in enumerate(zip(users, homes))]
        for r in runners:
            r.start()
        published, publish_faults, version = 1, [], 1
        deadline = time.monotonic() + args.seconds
        while time.monotonic() < deadline:
            time.sleep(args.publish_every)
            version += 1
            with open(toml, "w") as f:
                f.write(set_toml(version))
            r = subprocess.run([vrxset, "build", "--replace", toml, os.path.join(start, "team")],
                               capture_output=True, text=True)
            if r.returncode != 0:
                publish_faults.append("publish of version %d: %s" % (version, r.stderr.strip()))
            else:
                published += 1
        for r in runners:
            r.join(args.seconds + 120)
        # The live set holds what vrxset wrote for its version, nothing else.
        ref = os.path.join(top, "ref")
        subprocess.run([vrxset, "build", toml, ref], check=True, capture_output=True)
        live = os.path.join(start, "team")
        set_faults = []
        a, b = snapshot(live), snapshot(ref)
        # A replacing build carries the live settings.dat over unchanged.
        b["settings.dat"] = first_settings
        for name in sorted(set(a) | set(b)):
            if a.get(name) != b.get(name):
                set_faults.append("the set directory's %s is not what vrxset wrote" % name)
        set_faults += dbfcheck.tables_open(live)
        writer_faults = exclusive_writer(bin_dir, start)
        if snapshot(live) != a:
            set_faults.append("the exclusive runners changed the set directory")
        set_faults += dbfcheck.tables_open(live)
        state_faults = []
        states = 0
        for h in homes:
            for path in glob.glob(os.path.join(h, "state", "**", "*.dat"), recursive=True):
                states += 1
                with open(path, "rb") as f:
                    why = memvar.whole(f.read())
                if why:
                    state_faults.append("%s: %s" % (path, why))
    finally:
        remove_users(users)
        shutil.rmtree(top, ignore_errors=True)
    runner_faults = ["%s: %s" % (r.user.pw_name, f) for r in runners for f in r.faults]
    handoffs = sum(r.handoffs for r in runners)
    seen = sorted(set().union(*(r.versions for r in runners)))
    print("users: %d runners for %.0f s, %d versions published (%d publish failures), "
          "%d hand-offs, versions seen %s" % (len(runners), args.seconds, published,
                                             len(publish_faults), handoffs,
                                             "%d..%d" % (seen[0], seen[-1]) if seen else "none"))
    print("  runners failing: %d; state files: %d (%d torn); set directory: %s; exclusive runner: %s"
          % (len({f.split(':')[0] for f in runner_faults}), states, len(state_faults),
             "as vrxset wrote it" if not set_faults else "CHANGED",
             "LAN error" if writer_faults == [] else writer_faults))
    faults = runner_faults + publish_faults + set_faults + state_faults + (writer_faults or [])
    for f in faults[:30]:
        print("  " + f)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"faults": faults, "handoffs": handoffs, "published": published}, f)
    return 1 if faults or handoffs == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
