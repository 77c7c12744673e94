#!/usr/bin/env python3
"""The hostile argument strings through wine's cmd.exe, as the driver runs them.

For each string of hostile.py that the runner lets through its argument
prompt (printable ASCII without < > | & ^ %; the rest are refused there, or
typed through the terminal harness only), a hand-off is made as the runner
writes it: choice1.bat holding "choice2 " and the text (cut at the prompt's
100 columns, trimmed) then the byte 26, and a choice2.bat that writes [%1]
to [%9] into a file. It is run as the driver runs it:

    cmd.exe /d /v:off /c choice1.bat

and each string must reach %1..%9 as typed: the interpreter's words of it
(split at blanks, commas, semicolons, equals signs and tabs outside double
quotes, the quotes kept), and the batch directory must hold nothing new.
Wine's cmd.exe keeps the byte 26 as a character (Windows' own ends the line
there), so under wine it belongs to the last word; these are results under
wine's cmd, which is not Windows' own.

    hostile_cmd.py --wine-run scripts/wine-run [--count N] [--jobs J]

Exit status 77 (skipped) when wine cannot start.
"""

import argparse
import concurrent.futures as cf
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile  # noqa: E402

DELIMITERS = " ,;=\t"
CHOICE2 = b"@echo off\r\n" + b"".join(b">>out.txt echo [%%%d]\r\n" % i for i in range(1, 10)) + b"\x1a"


def accepted(s):
    """The text the runner writes after "choice2 ", or None when it refuses it."""
    if not hostile.is_plain(s):
        return None
    text = s.decode()[:100]
    if hostile.REFUSED & set(text):
        return None
    return text.strip(" ")


def words(line):
    """The words cmd.exe makes of a batch's parameters: the quotes stay."""
    out, cur, started, quoted = [], "", False, False
    for ch in line:
        if ch in DELIMITERS and not quoted:
            if started:
                out.append(cur)
            cur, started = "", False
            continue
        if ch == '"':
            quoted = not quoted
        cur += ch
        started = True
    if started:
        out.append(cur)
    return out


def run_one(wine_run, text):
    with tempfile.TemporaryDirectory(prefix="qv-cmd-") as d:
        with open(os.path.join(d, "choice1.bat"), "wb") as f:
            f.write(b"choice2 " + text.encode() + b"\x1a")
        with open(os.path.join(d, "choice2.bat"), "wb") as f:
            f.write(CHOICE2)
        r = subprocess.run([wine_run, "cmd.exe", "/d", "/v:off", "/c", "choice1.bat"], cwd=d,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        names = sorted(os.listdir(d))
        try:
            with open(os.path.join(d, "out.txt"), "rb") as f:
                lines = f.read().decode("latin-1").split("\r\n")
        except FileNotFoundError:
            lines = []
    problems = []
    if names != ["choice1.bat", "choice2.bat", "out.txt"]:
        problems.append("the directory holds %r" % names)
    want = words(text + "\x1a")[:9]  # under wine the byte 26 is a character
    want += [""] * (9 - len(want))
    got = [l[1:-1] if l.startswith("[") and l.endswith("]") else "?" + l for l in lines[:9]]
    if got != want:
        problems.append("words %r, expected %r (status %d, %r)" % (got, want, r.returncode,
                                                                     r.stdout[-200:]))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=16)
    args = ap.parse_args()
    try:
        subprocess.run([args.wine_run, "--start"], check=True, capture_output=True, timeout=300)
    except (OSError, subprocess.SubprocessError) as e:
        print("SKIP: wine cannot start: %s" % e)
        return 77
    typed = hostile.strings("CANARY", args.count, args.seed)
    texts = [t for t in (accepted(s) for s in typed) if t is not None]
    failures = 0
    with cf.ThreadPoolExecutor(args.jobs) as pool:
        for text, problems in zip(texts, pool.map(lambda t: run_one(args.wine_run, t), texts)):
            for p in problems:
                failures += 1
                print("FAIL %r: %s" % (text, p))
    print("%d strings: %d let through by the runner and run through cmd.exe, %d refused or not "
          "plain; %d failures" % (len(typed), len(texts), len(typed) - len(texts), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
