"""The Windows ZIP, made with cpack from the windows build tree: what it
holds, and the README's section "On Windows" followed literally under wine
in a fresh folder with the ZIP (its first bat block, line by line in one
batch run by wine's cmd; a line that starts the menus runs in an 80 x 25
tmux pane, shows the set's top menu, and leaves on Esc with the farewell).
Status 77 (skipped) when wine cannot start a program here.

    windows_zip_test.py BUILD_DIR WINE_RUN PROGRAM,PROGRAM...
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

BUILD, WINE_RUN, PROGRAMS = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
SET_FILES = ["settings.dat", "vrx.dbf", "vrx.dbt", "vrx.ntx", "vrxtitle.dbf", "vrxtitle.ntx"]
# Programs a user runs in the console window: left to the end-to-end tests.
INTERACTIVE = {"menu.exe", "vrx.exe", "vrxedit.exe"}
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def make_zip(dest):
    subprocess.run(["cpack", "-G", "ZIP", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", dest], check=True, capture_output=True, text=True)
    (name,) = [n for n in os.listdir(dest) if n.endswith(".zip")]
    return os.path.join(dest, name)


def check_listing(path):
    top = os.path.basename(path)[:-len(".zip")]
    if not re.fullmatch(r"quorvane-\d+\.\d+(\.\d+)?-win64", top):
        fail(f"the ZIP is named {top}.zip")
    names = set(zipfile.ZipFile(path).namelist())
    want = [f"bin/{p}.exe" for p in PROGRAMS] + [f"demo/{f}" for f in SET_FILES] + [
        "README.md", "COPYRIGHT.txt", "docs/team-use.md", "examples/demo.toml"]
    for rel in want:
        if f"{top}/{rel}" not in names:
            fail(f"{rel} is not in the ZIP")
    for n in names:
        if not n.startswith(top + "/"):
            fail(f"{n} is outside the folder {top}")
        if n.startswith(f"{top}/bin/") and n.endswith(".exe") and \
                n[len(top) + 5:-4] not in PROGRAMS:
            fail(f"{n} is a program this build does not make")
        if "/." in n:
            fail(f"{n}: a hidden name (a lock or a version left by the demo's build)")
    return top


def readme_commands(readme):
    section = readme.split("\n## On Windows\n", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"```bat\n(.*?)```", section, re.S).group(1)
    return [line for line in block.splitlines() if line.strip()]


def follow_readme(zip_path, top):
    with tempfile.TemporaryDirectory() as fresh:
        # The unpacking ("Extract all").
        zipfile.ZipFile(zip_path).extractall(fresh)
        with open(os.path.join(fresh, top, "README.md"), encoding="utf-8") as f:
            lines = readme_commands(f.read())
        batch, menus, cwd = ["@echo off"], [], fresh
        for n, line in enumerate(lines, 1):
            words = line.split()
            program = os.path.basename(words[0].replace("\\", "/")).lower()
            if words[0].lower() == "cd" and len(words) == 2:
                cwd = os.path.join(cwd, words[1].replace("\\", "/"))
            if program in INTERACTIVE:
                if os.path.exists(os.path.join(cwd, words[0].replace("\\", "/"))):
                    menus.append((n, line, cwd))
                else:
                    print(f"not run: line {n}, {line!r}: {program} is not in this ZIP")
                continue
            batch += [line, f"if errorlevel 1 (echo README line {n} failed& exit /b 1)"]
        batch.append("echo README done")
        with open(os.path.join(fresh, "readme.bat"), "w", newline="\r\n") as f:
            f.write("\n".join(batch) + "\n")
        run = subprocess.run([WINE_RUN, "cmd", "/c", "readme.bat"], cwd=fresh,
                             capture_output=True, text=True, timeout=120)
        print(run.stdout, run.stderr, sep="")
        if run.returncode != 0 or "README done" not in run.stdout:
            fail(f"the README's commands under wine's cmd ended with {run.returncode}")
        for n, line, where in menus:
            show_menus(n, line, where)
        mine = os.path.join(fresh, top, "mine")
        for f in SET_FILES:
            if not os.path.exists(os.path.join(mine, f)):
                fail(f"the README's own set has no {f}")


def show_menus(n, line, cwd):
    """Runs the README's line that starts the menus in a tmux pane: the set's
    top menu appears, and Esc leaves it with the farewell."""
    if not shutil.which("tmux"):
        print(f"not run: line {n}, {line!r}: no tmux to show the menus in")
        return
    socket = f"qv-readme-{os.getpid()}"
    tmux = lambda *a: subprocess.run(["tmux", "-L", socket, *a], capture_output=True, text=True)
    set_name = line.split()[-1].upper()
    script = f"{WINE_RUN} cmd /c '{line}'; echo README-EXIT=$?; sleep 30"
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd, script)
    try:
        def screen_shows(text, seconds=20):
            end = time.time() + seconds
            while time.time() < end:
                if text in tmux("capture-pane", "-p").stdout:
                    return True
                time.sleep(0.2)
            return False
        if not screen_shows(f" {set_name} ═╝"):
            fail(f"README line {n}: no menu of {set_name}:\n" + tmux("capture-pane", "-p").stdout)
            return
        tmux("send-keys", "Escape")
        if not screen_shows(f"Type MENU {set_name} to redisplay") or \
                not screen_shows("README-EXIT=0"):
            fail(f"README line {n}: Esc did not end with the farewell:\n" +
                 tmux("capture-pane", "-p").stdout)
    finally:
        tmux("kill-server")


def main():
    probe = subprocess.run([WINE_RUN, "cmd", "/c", "exit 0"], capture_output=True)
    if probe.returncode != 0:
        print("SKIP: wine cannot start a program here")
        return 77
    dest = tempfile.mkdtemp()
    try:
        zip_path = make_zip(dest)
        top = check_listing(zip_path)
        follow_readme(zip_path, top)
    finally:
        shutil.rmtree(dest, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
