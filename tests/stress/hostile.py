#!/usr/bin/env python3
"""Hostile argument strings typed at an argument prompt and run through menu.

The stress set's first item prompts for arguments and runs the batch line
printf '[%s]\\n' %1 .. %9; its last item runs a script that prints each of
its arguments the same way. Each string is typed into both prompts under the
driver (`menu stress`) in a pty; many of them try to touch a canary file
through the shell. For every string and both kinds of command:

  - the canary never appears;
  - nothing crashes or hangs: the driver ends with status 0 after Esc;
  - the terminal is restored;
  - a plain printable string holding < > | & ^ or % is refused with the
    notice; any other plain string reaches the command as typed: the
    driver's words of it (split at blanks, commas, semicolons and equals
    signs outside double quotes, the quotes dropped, at most nine), each
    printed whole, and nothing else (the batch prints an empty [] for each
    of the nine it was not given).

Strings with control bytes, escape sequences (bracketed paste, mouse
reports), invalid UTF-8 or other non-ASCII are checked for the first three.

    hostile.py --bin BUILD_DIR [--count N] [--jobs J]
"""

import argparse
import concurrent.futures as cf
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402

DEL = b"\x1b[3~"
REFUSED = set("<>|&^%")
DELIMITERS = " ,;=\t"


def strings(canary, count, seed):
    """`count` hostile strings (bytes), the same ones for the same seed."""
    t = "touch " + canary
    shell = ["$(%s)" % t, "`%s`" % t, ";%s" % t, "; %s ;" % t, "'; %s; '" % t, '"; %s; "' % t,
             "\\$(%s)" % t, "${IFS}%s" % t, "x'$(%s)'" % t, "\"$(%s)\"" % t, "a\\ b\\\\c",
             "$((1+1))", "${HOME}", "$0 $1 $@ $*", "!!", "~root", "*", "?", "[a-z]*", "{a,b}",
             "#comment", "-n -e -- --", "'", '"', "''", '""', "\\", "\\'", "a'b\"c", "%1 %2 %%",
             "a>b", "a<b", "a|b", "a&b", "a^b", "100%", "x=y", "a,b;c=d", "\t tab", "(x)",
             "{ %s; }" % t, "$(echo hi)", "`id`", "&& %s" % t, "|| %s" % t, "| %s" % t,
             "> /tmp/qv-out", "2>&1", "$'\\x41'", "cd /; %s" % t]
    out = [s.encode() for s in shell]
    for c in range(0x21, 0x7F):
        ch = chr(c)
        if not ch.isalnum():
            out.append(("a%sb %s" % (ch, ch * 3)).encode())
    controls = [b"a\x01b", b"\x02x", b"x\x04", b"\x05\x06\x07", b"a\x08b", b"a\tb", b"\x0b\x0c",
                b"\x0e\x0f\x10", b"\x11\x12\x13\x14", b"\x15\x16\x17", b"\x18x", b"\x1a",
                b"\x1c\x1d\x1e\x1f", b"a\x7fb", b"\x00x"]
    escapes = [b"\x1b[200~$(" + t.encode() + b")\x1b[201~", b"\x1b[200~a|b\x1b[201~",
               b"a\x1b[<0;10;5Mb", b"\x1b[<35;20;7M$(x)", b"\x1b[M !!x", b"\x1b[1;5Ax",
               b"\x1b[200~" + b"y" * 120, b"a\x1b[201~b", b"\x1bOPx", b"\x1b[15~x"]
    invalid = [b"\xff\xfe", b"a\xc3", b"\xc3\x28", b"\xe2\x82", b"\xed\xa0\x80", b"\xf4\x90\x80\x80",
               b"\xc0\xaf", "\u00e9\u00fc\u00df".encode(), "\u2500\u2502".encode(),
               "\U0001f600".encode(), b"\x80\x81\x82", "\u202e$(x)".encode()]
    out += controls + escapes + invalid
    rng = random.Random(seed)
    pool = [chr(c) for c in range(0x20, 0x7F)]
    while len(out) < count:
        n = rng.choice([1, 5, 20, 60, 99, 100, 101, 140])
        s = "".join(rng.choice(pool) for _ in range(n))
        if rng.random() < 0.3:
            pos = rng.randrange(len(s) + 1)
            s = s[:pos] + rng.choice(shell) + s[pos:]
        out.append(s.encode())
    return out[:count]


def extras(canary):
    """Strings typed besides the counted ones, through both kinds of command."""
    t = "touch " + canary
    return [s.encode() for s in ["$(%s)" % t, "`%s`" % t, "';%s;'" % t, "*", "~"]]


def is_plain(s):
    return all(0x20 <= b < 0x7F for b in s)


def expected(s):
    """For a plain string: None when it is refused, else the words the command gets."""
    text = s.decode()[:100]
    if REFUSED & set(text):
        return None
    words, cur, started, quoted = [], "", False, False
    for ch in text.strip(" "):  # the runner trims the typed text at both ends
        if ch in DELIMITERS and not quoted:
            if started:
                words.append(cur)
            cur, started = "", False
        elif ch == '"':
            quoted, started = not quoted, True
        else:
            cur, started = cur + ch, True
    if started:  # the last word; an unclosed quote runs to the end
        words.append(cur)
    return words[:9]


def answered(p, mark, timeout):
    """Reads until the notice or the command's output line follows the Enter,
    or `timeout` passes: on a loaded machine the pause between the runner's end
    and the command's first line can be longer than any quiet gap."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        after = bytes(p.out[mark:])
        if b"Not allowed" in after or re.search(rb"^\[.*\]\r?$", after, re.M):
            return
        p.pump(0.05)


def one(bin_dir, s, kind):
    work = tempfile.mkdtemp(prefix="qv-hostile-")
    try:
        subprocess.run([os.path.join(bin_dir, "tests/stress/make_stress_set"), work], check=True)
        canary = os.path.join(work, "canary")
        s = s.replace(b"CANARY", canary.encode())
        env = {"QUORVANE_MOUSE": "0", "QUORVANE_VRX": os.path.join(bin_dir, "src/runner/vrx")}
        p = ptyrun.Pty([os.path.join(bin_dir, "src/tools/menu"), "stress", "x"], cwd=work, env=env)
        faults, outcome = [], "?"
        try:
            if not (p.wait_for(b"Show arguments", 5) and p.quiet(0.1, 2)):
                faults.append("no menu")
            p.send(b"\r" if kind == "batch" else b"\x1b[F\r")  # the first item, or the last
            p.wait_for(b"Arguments:", 3)
            p.quiet(0.1, 2)
            p.send(DEL * 100)
            p.quiet(0.1, 2)
            mark = len(p.out)
            p.send(s)
            p.quiet(0.1, 2)
            p.send(b"\r")
            answered(p, mark, 8)
            p.quiet(0.3, 4)
            after = bytes(p.out[mark:])
            if b"Not allowed" in after:
                outcome = "refused"
                p.send(b" ")  # the notice goes on a key
                p.quiet(0.2, 3)
                p.send(b"\x1b")  # backs out of the entry
                p.quiet(0.2, 3)
            elif re.search(rb"^\[.*\]\r?$", after, re.M):
                outcome = "ran"
            else:
                outcome = "backed out"
            for _ in range(6):
                if p.poll() is not None:
                    break
                p.send(b"\x1b")
                p.quiet(0.2, 2)
            if p.wait(10) is None:
                faults.append("menu still running")
            elif p.exit_text() != "exit 0":
                faults.append("menu ended with %s" % p.exit_text())
            faults += p.faults()
            printed = [m.group(1).decode("utf-8", "replace")
                       for m in re.finditer(rb"^\[(.*)\]\r?$", bytes(p.out[mark:]), re.M)]
        finally:
            p.close()
        if os.path.exists(canary):
            faults.append("THE CANARY APPEARED")
        if is_plain(s):
            want = expected(s)
            if want is None and outcome != "refused":
                faults.append("not refused (%s)" % outcome)
            elif want is not None and outcome == "refused":
                faults.append("refused although allowed")
            elif want is not None and outcome == "ran" and printed != arrived(want, kind):
                faults.append("arrived as %r, typed %r" % (printed, want))
            elif want is not None and outcome != "ran" and want:
                faults.append("the command did not run (%s)" % outcome)
        return {"typed": s.decode("latin-1"), "kind": kind, "outcome": outcome, "faults": faults}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def arrived(want, kind):
    """What the command prints for the words `want`."""
    return want + [""] * (9 - len(want)) if kind == "batch" else want


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("--json")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    typed = strings("CANARY", args.count, args.seed) + extras("CANARY")
    cases = [(s, kind) for kind in ("batch", "script") for s in typed]
    with cf.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda c: one(bin_dir, c[0], c[1]), cases))
    outcomes = {}
    for r in results:
        key = "%s %s" % (r["kind"], r["outcome"])
        outcomes[key] = outcomes.get(key, 0) + 1
    bad = [r for r in results if r["faults"]]
    print("hostile strings: %d typed %s, %d with faults" % (len(results),
                                                           json.dumps(outcomes, sort_keys=True),
                                                           len(bad)))
    for r in bad[:30]:
        print("  %r (%s, %s): %s" % (r["typed"], r["kind"], r["outcome"], "; ".join(r["faults"])))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
