"""A program on a fresh pseudo-terminal, for the stress harnesses.

Pty(argv) starts the program as the session leader of a new 25 x 80 pty
(TERM=xterm-256color, UTF-8). The parent keeps the slave side open, so that
after the program ends the terminal modes it left can still be read and
compared with the modes it found. Everything the program wrote is kept in
`out`, so the final state of the private modes (cursor, mouse and paste
reporting) can be read from the escape sequences.
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time

ROWS, COLS = 25, 80

# Private modes that must be off at the end (mouse reporting of every kind,
# bracketed paste, the alternate screen) and the one that must be on (the
# cursor, 25).
MODES_OFF = (9, 1000, 1001, 1002, 1003, 1005, 1006, 1015, 2004, 1049, 47, 1047)
_MODE_RE = re.compile(rb"\x1b\[\?([0-9;]+)([hl])")


def set_winsize(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def final_modes(out):
    """Each private mode's last setting in `out`: {mode: True (set) / False}."""
    state = {}
    for m in _MODE_RE.finditer(out):
        for n in m.group(1).split(b";"):
            if n:
                state[int(n)] = m.group(2) == b"h"
    return state


def terminal_faults(out, before, after):
    """What the program left wrong on the terminal: a list of texts."""
    faults = []
    modes = final_modes(out)
    if modes.get(25) is False:
        faults.append("cursor left hidden")
    for m in MODES_OFF:
        if modes.get(m):
            faults.append("private mode %d left on" % m)
    for i, name in ((0, "iflag"), (1, "oflag"), (3, "lflag")):
        if before[i] != after[i]:
            faults.append("termios %s 0x%x, was 0x%x" % (name, after[i], before[i]))
    if before[6][termios.VMIN] != after[6][termios.VMIN]:
        faults.append("termios VMIN changed")
    return faults


class Pty:
    def __init__(self, argv, env=None, cwd=None, rows=ROWS, cols=COLS, preexec=None):
        self.master, self.slave = pty.openpty()
        set_winsize(self.master, rows, cols)
        self.modes_before = termios.tcgetattr(self.slave)
        self.out = bytearray()
        self.status = None
        full_env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        full_env.pop("NO_COLOR", None)
        if env:
            full_env.update(env)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.close(self.master)
                if self.slave > 2:
                    os.close(self.slave)
                # A harness started under nohup (or any ignoring parent)
                # must not hand its ignored signals on to the program.
                for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM,
                            signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGPIPE):
                    signal.signal(sig, signal.SIG_DFL)
                if cwd:
                    os.chdir(cwd)
                if preexec:
                    preexec()
                os.execvpe(argv[0], argv, full_env)
            except BaseException:
                os._exit(127)
        os.set_blocking(self.master, False)

    def pump(self, seconds):
        """Reads what the program writes for `seconds` (or until it ends)."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.master], [], [], min(left, 0.05))
            if r:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                if data:
                    self.out += data
                    continue
            if self.poll() is not None and not r:
                return

    def wait_for(self, needle, timeout=5.0, start=0):
        """Reads until `needle` (bytes) appears after `start`; True when it did."""
        end = time.monotonic() + timeout
        while needle not in self.out[start:]:
            if time.monotonic() > end or (self.poll() is not None and not self._drain()):
                return needle in self.out[start:]
            self.pump(0.05)
        return True

    def quiet(self, gap=0.15, timeout=5.0):
        """Reads until the output has been quiet for `gap` seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            n = len(self.out)
            self.pump(gap)
            if len(self.out) == n:
                return True
        return False

    def _drain(self):
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.out += data
        return bool(data)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        try:
            os.write(self.master, data)
        except OSError:
            pass

    def signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except ProcessLookupError:
            pass

    def kill_session(self, timeout=5.0):
        """SIGKILL to every process of the program's session (it leads its
        own process group), then waits until none is left: a driver killed
        alone leaves its runner holding the tables for a moment."""
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            return
        self.wait(timeout)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                os.killpg(self.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.01)

    def resize(self, rows, cols):
        set_winsize(self.master, rows, cols)
        self.signal(signal.SIGWINCH)

    def poll(self):
        if self.status is None:
            pid, st = os.waitpid(self.pid, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
            if pid and (os.WIFEXITED(st) or os.WIFSIGNALED(st)):
                self.status = st
        return self.status

    def wait(self, timeout=10.0):
        """The wait status once the program ended, None when it did not in time."""
        end = time.monotonic() + timeout
        while self.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        self.pump(0.05)
        return self.status

    def exit_text(self):
        st = self.status
        if st is None:
            return "running"
        if os.WIFEXITED(st):
            return "exit %d" % os.WEXITSTATUS(st)
        return "signal %d" % os.WTERMSIG(st)

    def faults(self):
        return terminal_faults(bytes(self.out), self.modes_before, termios.tcgetattr(self.slave))

    def close(self):
        self.kill_session(2.0)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def snapshot(root):
    """{relative path: bytes} of every file under root."""
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            with open(p, "rb") as f:
                files[os.path.relpath(p, root)] = f.read()
    return files


def run_steps(argv, steps, cwd, env=None, settle=(0.1, 2), kill_after=None, end_wait=15):
    """Runs argv on a fresh pty and types the keys of each step in turn.

    A step is (needle, fresh, keys): it waits up to 5 s for `needle` in the
    output (None: no wait; fresh: only in the output since the step before),
    then for the output to go quiet (`settle`: the gap and the longest wait),
    then types `keys`. With `kill_after` the whole session is killed that
    many seconds after the start (no further key is typed after it).
    Returns the exit text and everything the program wrote."""
    p = Pty(argv, cwd=cwd, env=env)
    start = time.monotonic()
    try:
        sent_at = 0
        for needle, fresh, keys in steps:
            if needle and not p.wait_for(needle, 5, start=sent_at if fresh else 0):
                break
            sent_at = len(p.out)
            p.quiet(*settle)
            if kill_after is not None and time.monotonic() - start >= kill_after:
                break
            p.send(keys)
        if kill_after is not None:
            left = kill_after - (time.monotonic() - start)
            if left > 0:
                p.pump(left)
            p.kill_session()
        p.wait(end_wait)
        return p.exit_text(), bytes(p.out)
    finally:
        p.close()
