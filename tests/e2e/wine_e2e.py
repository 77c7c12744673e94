#!/usr/bin/env python3
"""End to end under wine: menu.exe and vrx.exe in a tmux pane at 80 x 25.

The demo set and a small test set are built by the Linux vrxset (a set's
files are the same bytes on both systems). Checked:

  - menu.exe shows the demo's top menu cell for cell as the Linux menu does
    on a terminal: capture-pane's text and colours, the clock's minute and
    its blinking colon left out;
  - a pick runs through cmd.exe (the command writes a file) and the menus
    come back at the same item;
  - an argument prompt's words reach %1 and %2 (under wine the last one
    with the byte 26 that ends choice1.bat: wine's cmd.exe takes it for a
    character, Windows' own for the end of the line);
  - Esc leaves with the farewell and the driver ends with status 0;
  - after Ctrl-C the pane's terminal is back in its normal modes (a line
    typed at the shell is echoed and run);
  - vrx.exe without a console is refused with the terminal's refusal.

    wine_e2e.py --wine-run scripts/wine-run --windows-build build-windows --linux-build build

Exit status 77 (skipped) with the reason when wine, tmux or a program is
not there.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None

TEST_SET = r"""
[set]

[settings]
help_text = "Wine test"

[[menu]]
number = 1
title = "Wine Test"

[[menu.item]]
text = "First"
help = "The first item"
kind = "command"
command = '''
echo first>{out}\first.txt
'''

[[menu.item]]
text = "Second"
help = "The second item writes a file"
kind = "command"
command = '''
echo picked>{out}\picked.txt
'''

[[menu.item]]
text = "With words"
help = "Asks for words"
kind = "command"
command = '''
echo [%1][%2]>{out}\args.txt
'''
arguments = "Words:"
"""


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Pane:
    """One tmux server with one 80 x 25 window running a shell."""

    def __init__(self, cwd, env):
        self.socket = "qv-wine-%d-%d" % (os.getpid(), time.monotonic_ns() % 100000)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd, "env", "PS1=$ ", "sh",
                  "-i", env=env)
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for(lambda s: "$" in s)

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=env, check=True,
                              capture_output=True, text=True).stdout

    def send(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def type_line(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)
        self.send("Enter")

    def screen(self, colours=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if colours else []), "-t", "0")

    def wait_for(self, test, timeout=30.0):
        end = time.monotonic() + timeout
        while True:
            s = self.screen()
            if test(s):
                return s
            if time.monotonic() > end:
                raise AssertionError("screen never matched:\n" + s)
            time.sleep(0.1)

    def settled(self, colours=False):
        """The screen once it has stopped changing (the clock aside)."""
        last = None
        for _ in range(50):
            s = without_clock(self.screen(colours))
            if s == last:
                return s
            last = s
            time.sleep(0.2)
        return last

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def without_clock(screen):
    return re.sub(r"\d\d?[: ]\d\d [ap]m", "CLOCK", screen)


class MenuUnderWine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qv-wine-")
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.out)
        shutil.copytree(os.path.join(ARGS.linux_build, "demo", "demo"),
                        os.path.join(self.dir, "DEMO"))
        toml = os.path.join(self.dir, "test.toml")
        with open(toml, "w") as f:
            f.write(TEST_SET.replace("{out}", windows_path(self.out)))
        subprocess.run([os.path.join(ARGS.linux_build, "src", "tools", "vrxset"), "build", toml,
                        os.path.join(self.dir, "TEST")], check=True, capture_output=True)
        self.env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        QUORVANE_MOUSE="0", QUORVANE_PAUSE="0")
        self.env.pop("NO_COLOR", None)
        self.pane = None

    def tearDown(self):
        if self.pane:
            self.pane.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_menu(self, set_name):
        env = dict(self.env, QUORVANE_VRX=windows_path(
            os.path.join(ARGS.windows_build, "src", "runner", "vrx.exe")))
        self.pane = Pane(self.dir, env)
        menu = os.path.join(ARGS.windows_build, "src", "tools", "menu.exe")
        self.pane.type_line("clear; %s %s %s; echo EXIT=$?" % (ARGS.wine_run, menu, set_name))

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_top_menu_cell_for_cell_as_on_linux(self):
        linux = Pane(self.dir, dict(self.env, QUORVANE_VRX=os.path.join(
            ARGS.linux_build, "src", "runner", "vrx")))
        try:
            linux.type_line("clear; %s DEMO" % os.path.join(ARGS.linux_build, "src", "tools",
                                                            "menu"))
            linux.wait_for(lambda s: "Quorvane Demo" in s)
            want_text, want_colours = linux.settled(), linux.settled(colours=True)
        finally:
            linux.close()
        self.start_menu("DEMO")
        self.pane.wait_for(lambda s: "Quorvane Demo" in s and "Date and time" in s)
        self.assertEqual(self.pane.settled(), want_text)
        self.assertEqual(self.pane.settled(colours=True), want_colours)

    def test_a_pick_runs_through_cmd_and_the_menus_come_back_at_it(self):
        self.start_menu("TEST")
        self.pane.wait_for(lambda s: "Wine Test" in s and "The first item" in s)
        self.pane.send("Down")
        self.pane.wait_for(lambda s: "The second item writes a file" in s)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: os.path.exists(os.path.join(self.out, "picked.txt")))
        self.assertEqual(self.read("picked.txt"), b"picked\r\n")
        screen = self.pane.wait_for(lambda s: "Wine Test" in s and "...please wait..." not in s)
        self.assertIn("The second item writes a file", screen)  # resumed on item 2
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Type MENU TEST to redisplay the menus..." in s and
                           "EXIT=0" in s)

    def test_the_typed_words_reach_the_batch_parameters(self):
        self.start_menu("TEST")
        self.pane.wait_for(lambda s: "The first item" in s)
        self.pane.send("Down", "Down")
        self.pane.wait_for(lambda s: "Asks for words" in s)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "Words:" in s)
        self.pane.send("-l", "alpha beta")
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: os.path.exists(os.path.join(self.out, "args.txt")))
        # Wine's cmd.exe keeps the byte 26 that ends choice1.bat in the last
        # word (Windows' own ends the line there); the words are as typed.
        self.assertIn(self.read("args.txt"), [b"[alpha][beta]\r\n", b"[alpha][beta\x1a]\r\n"])
        self.pane.wait_for(lambda s: "Asks for words" in s and "...please wait..." not in s)
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "EXIT=0" in s)

    def test_ctrl_c_leaves_the_terminal_as_it_was(self):
        self.start_menu("TEST")
        self.pane.wait_for(lambda s: "The first item" in s)
        self.pane.send("C-c")
        self.pane.wait_for(lambda s: "EXIT=" in s)
        self.pane.type_line("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e -echo")
        screen = self.pane.wait_for(lambda s: re.search(r"^-?icanon$", s, re.M) is not None)
        self.assertRegex(screen, r"(?m)^icanon$")
        self.assertRegex(screen, r"(?m)^echo$")


class ConsoleCheck(unittest.TestCase):
    def test_without_a_console_vrx_refuses_to_start(self):
        vrx = os.path.join(ARGS.windows_build, "src", "runner", "vrx.exe")
        with tempfile.TemporaryDirectory(prefix="qv-wine-") as d:
            r = subprocess.run([ARGS.wine_run, vrx, "DEMO"], cwd=d, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 2)
            self.assertEqual(r.stderr, "vrx: standard input and output must be a terminal\n")
            self.assertEqual(os.listdir(d), [])


def skip_reason():
    if not shutil.which("tmux"):
        return "tmux is not installed"
    for path in [os.path.join(ARGS.windows_build, "src", "tools", "menu.exe"),
                 os.path.join(ARGS.windows_build, "src", "runner", "vrx.exe"),
                 os.path.join(ARGS.linux_build, "src", "tools", "vrxset"),
                 os.path.join(ARGS.linux_build, "src", "tools", "menu"),
                 os.path.join(ARGS.linux_build, "demo", "demo", "vrx.dbf")]:
        if not os.path.exists(path):
            return "%s is not built" % path
    try:
        subprocess.run([ARGS.wine_run, "--start"], check=True, capture_output=True, timeout=300)
    except (OSError, subprocess.SubprocessError) as e:
        return "wine cannot start: %s" % e
    return None


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--windows-build", required=True)
    ap.add_argument("--linux-build", required=True)
    ARGS, rest = ap.parse_known_args()
    for name in ("wine_run", "windows_build", "linux_build"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    reason = skip_reason()
    if reason:
        print("SKIP: " + reason)
        return 77
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
