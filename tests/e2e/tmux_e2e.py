#!/usr/bin/env python3
"""End-to-end tests of the installed runner, driver and editor in a real terminal.

Each test starts tmux (a private server, 80 x 25) with a shell, runs the
installed `vrx` or `menu` on a copy of the demo set, types keys with
send-keys and reads the screen with capture-pane: its text, and its colours
from the escape sequences tmux reports. Usage:

    tmux_e2e.py PREFIX DEMO_SET_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PREFIX = None
DEMO = None


class Pane:
    """One tmux server with one 80 x 25 window running a shell."""

    def __init__(self, cwd):
        self.socket = "qv-e2e-%d-%d" % (os.getpid(), time.monotonic_ns() % 100000)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   PS1="$ ", QUORVANE_MOUSE="0")
        env.pop("NO_COLOR", None)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd,
                  "env", "PS1=$ ", "sh", "-i", env=env)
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

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def lines(self):
        text = self.screen().split("\n")
        return (text + [""] * 25)[:25]

    def colours(self):
        return self.tmux("capture-pane", "-p", "-e", "-t", "0")

    def wait_for(self, test, timeout=5.0):
        end = time.monotonic() + timeout
        while True:
            s = self.screen()
            if test(s):
                return s
            if time.monotonic() > end:
                raise AssertionError("screen never matched:\n" + s)
            time.sleep(0.05)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class RunnerInTmux(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qv-e2e-")
        shutil.copytree(DEMO, os.path.join(self.dir, "demo"))
        self.pane = Pane(self.dir)
        self.vrx = os.path.join(PREFIX, "bin", "vrx")

    def tearDown(self):
        self.pane.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_runner(self):
        self.pane.type_line(self.vrx + " demo x; echo EXIT=$?")
        return self.pane.wait_for(lambda s: "Quorvane Demo" in s and "Date and time" in s)

    def file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_frame_date_clock_and_menu_window(self):
        screen = self.start_runner()
        clock = re.compile(r"^ [ 1]\d[: ]\d\d [ap]m $")
        self.pane.wait_for(lambda s: clock.match((s.split("\n") + [""] * 2)[1][67:77]))
        rows = self.pane.lines()
        self.assertTrue(rows[1].startswith(" ╔═ "), rows[1])
        self.assertRegex(rows[1], r"╔═ [A-Z][a-z]+ \d{1,2}, \d{4} ═")
        self.assertTrue(rows[23].startswith(" ╚"), rows[23])
        self.assertIn(" DEMO ═╝", rows[23])
        self.assertEqual(rows[0].strip(), "")
        self.assertEqual(rows[24].strip(), "")
        self.assertIn("║ ", rows[10])
        for item in ("Date and time", "System information", "List a directory",
                     "About this menu set", "How to use the menus", "Administration"):
            self.assertIn(item, screen)
        # The clock runs: its colon blinks once a second.
        first = rows[1][67:77]
        self.pane.wait_for(lambda s: s.split("\n")[1][67:77] != first, timeout=3)
        # Colours as tmux reports them: the date yellow (on the frame's blue),
        # the highlight black on yellow, the shadow grey on black.
        colours = self.pane.colours()
        self.assertRegex(colours, "\x1b\\[93m [A-Z][a-z]+ \\d{1,2}, \\d{4} ")
        self.assertIn("\x1b[30m\x1b[103m Date and time", colours)
        self.assertIn("\x1b[90m\x1b[40m  ", colours)

    def test_submenu_and_back(self):
        self.start_runner()
        self.pane.send("Down")
        self.pane.wait_for(lambda s: "Users, the machine, memory, disks" in s)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "Who is logged in" in s)
        self.pane.send("Escape")
        screen = self.pane.wait_for(lambda s: "Quorvane Demo" in s)
        self.assertIn("Users, the machine, memory, disks", screen)  # item 2's help again

    def test_password_prompt_shows_nothing_typed(self):
        self.start_runner()
        # End moves the highlight by stuffing Down keys behind any key typed
        # already, so wait for it to arrive before pressing Enter.
        self.pane.send("End")
        self.pane.wait_for(lambda s: "Password protected" in s)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "Enter password" in s)
        self.pane.send("-l", "sekret")
        time.sleep(0.3)
        screen = self.pane.screen()
        self.assertNotIn("sekret", screen)
        self.assertNotIn("*", screen)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "Incorrect password" in s)

    def test_command_hand_off_and_terminal_restored(self):
        self.start_runner()
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "EXIT=0" in s)
        self.assertEqual(self.file("choice1.bat"), b"date\r\npause\r\n\x1a")
        self.assertIn(b"XCURRMENU", self.file(os.path.join("demo", "settings.dat")))
        self.pane.type_line("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e -echo")
        screen = self.pane.wait_for(lambda s: re.search(r"^-?icanon$", s, re.M) is not None)
        self.assertRegex(screen, r"(?m)^icanon$")
        self.assertRegex(screen, r"(?m)^echo$")

    def test_driver_runs_the_command_and_comes_back(self):
        menu = os.path.join(PREFIX, "bin", "menu")
        self.pane.type_line(menu + " demo; echo DRIVER=$?")
        self.pane.wait_for(lambda s: "Quorvane Demo" in s)
        self.pane.send("Down", "Down")  # List a directory: an argument prompt
        self.pane.wait_for(lambda s: "Asks which directory, and remembers the answer" in s)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "Directory to list:" in s and "/etc" in s)
        # The first key typed replaces the offered text.
        self.pane.send("-l", os.path.join(self.dir, "demo"))
        self.pane.send("Enter")
        screen = self.pane.wait_for(lambda s: "Press any key to continue . . ." in s)
        self.assertIn("vrxtitle.dbf", screen)  # ls ran on the typed directory
        self.pane.send("x")
        screen = self.pane.wait_for(lambda s: "Quorvane Demo" in s)
        self.assertIn("Asks which directory, and remembers the answer", screen)  # resumed on item 3
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Type MENU DEMO to redisplay the menus..." in s and "DRIVER=0" in s)


class EditorInTmux(unittest.TestCase):
    """The menu editor as a new user meets it, in an empty start directory."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qv-e2e-")
        self.pane = Pane(self.dir)
        self.bin = os.path.join(PREFIX, "bin")

    def tearDown(self):
        self.pane.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def add(self, *keys):
        """Opens the command box and adds an item with these keys."""
        self.pane.send("/", "a")
        self.pane.wait_for(lambda s: "Add an item" in s)
        for k in keys:
            if k in ("Enter", "C-w"):
                self.pane.send(k)
            else:
                self.pane.send("-l", k)

    def test_new_set_two_items_then_the_runner_hands_off(self):
        self.pane.type_line(os.path.join(self.bin, "vrxedit") + " NEW; echo EDIT=$?")
        self.pane.wait_for(lambda s: "Menu set NEW does not exist." in s)
        self.pane.send("Y")
        self.pane.wait_for(lambda s: "Empty menu - Press /A to add an item" in s
                           and "Current menu set: NEW" in s)
        self.add("Hello item", "Enter", "Says hello", "Enter", "1", "Enter", "Enter", "Enter", "Enter")
        self.pane.wait_for(lambda s: "Ctrl-W keeps the text" in s)
        self.pane.send("-l", "echo hello")
        self.pane.send("C-w")
        self.pane.send("C-w")
        self.pane.wait_for(lambda s: "Hello item" in s and "Add an item" not in s)
        self.add("Tools", "Enter", "More tools", "Enter", "2", "C-w")
        self.pane.wait_for(lambda s: "Tools" in s and "Add an item" not in s)
        # A second editor on the same set is refused, naming the holder.
        other = Pane(self.dir)
        try:
            other.type_line(os.path.join(self.bin, "vrxedit") + " NEW; echo OTHER=$?")
            refused = other.wait_for(lambda s: "OTHER=1" in s)
            self.assertRegex(refused, r"vrxedit: NEW: .*\d+")
            # So is a build that would replace the set.
            vrxset = os.path.join(self.bin, "vrxset")
            other.type_line("%s dump NEW > new.toml && %s build --replace new.toml NEW; echo BUILD=$?"
                            % (vrxset, vrxset))
            built = other.wait_for(lambda s: re.search(r"BUILD=\d", s) is not None)
            self.assertNotIn("BUILD=0", built)
            self.assertRegex(built, r"\d{2,}")  # the holder's process
        finally:
            other.close()
        self.pane.send("/", "q")
        self.pane.wait_for(lambda s: "EDIT=0" in s)
        self.assertFalse(os.path.exists(os.path.join(self.dir, ".NEW.edit")))
        self.pane.type_line(os.path.join(self.bin, "vrxset") + " check NEW; echo CHECK=$?")
        self.pane.wait_for(lambda s: "CHECK=0" in s)
        self.pane.type_line(os.path.join(self.bin, "vrx") + " NEW x; echo RUN=$?")
        screen = self.pane.wait_for(lambda s: "Hello item" in s and "Says hello" in s)
        self.assertIn("Tools", screen)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: "RUN=0" in s)
        with open(os.path.join(self.dir, "choice1.bat"), "rb") as f:
            self.assertEqual(f.read(), b"echo hello\x1a")

    def test_the_start_directory_comes_from_quorvane_sets(self):
        sets = os.path.join(self.dir, "sets")
        os.mkdir(sets)
        self.pane.type_line("cd / && QUORVANE_SETS=%s %s OFFICE; echo EDIT=$?"
                            % (sets, os.path.join(self.bin, "vrxedit")))
        self.pane.wait_for(lambda s: "Menu set OFFICE does not exist." in s)
        self.pane.send("Y")
        self.pane.wait_for(lambda s: "Current menu set: OFFICE" in s)
        self.pane.send("/", "q")
        self.pane.wait_for(lambda s: "EDIT=0" in s)
        self.assertTrue(os.path.isfile(os.path.join(sets, "OFFICE", "vrx.dbf")))

    def test_a_set_in_use_by_a_runner_is_edited_and_published(self):
        shutil.copytree(DEMO, os.path.join(self.dir, "demo"))
        self.pane.type_line(os.path.join(self.bin, "vrx") + " demo x; echo RUN=$?")
        self.pane.wait_for(lambda s: "Quorvane Demo" in s)
        editor = Pane(self.dir)
        try:
            editor.type_line(os.path.join(self.bin, "vrxedit") + " demo; echo EDIT=$?")
            editor.wait_for(lambda s: "Current menu set: DEMO" in s and "Quorvane Demo" in s)
            editor.send("/", "a")
            editor.wait_for(lambda s: "Add an item" in s)
            editor.send("-l", "Added while running")
            editor.send("Enter", "Enter", "1", "C-w")
            editor.wait_for(lambda s: "Added while running" in s and "Add an item" not in s)
            editor.send("/", "q")
            editor.wait_for(lambda s: "EDIT=0" in s)
        finally:
            editor.close()
        # The runner kept going on the version it had open; a new one sees the change.
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "RUN=0" in s)
        self.pane.type_line(os.path.join(self.bin, "vrx") + " demo x; echo RUN2=$?")
        self.pane.wait_for(lambda s: "Added while running" in s)
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "RUN2=0" in s)

    def test_help_and_version(self):
        out = subprocess.run([os.path.join(self.bin, "vrxedit"), "--help"], capture_output=True,
                             text=True, check=True).stdout
        self.assertIn("Usage: vrxedit [SET]", out)
        out = subprocess.run([os.path.join(self.bin, "vrxedit"), "--version"], capture_output=True,
                             text=True, check=True).stdout
        self.assertRegex(out, r"^vrxedit \(Quorvane\) \d")


if __name__ == "__main__":
    PREFIX, DEMO = sys.argv[1], sys.argv[2]
    if shutil.which("tmux") is None:
        print("tmux is not installed; skipping")
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v"])
