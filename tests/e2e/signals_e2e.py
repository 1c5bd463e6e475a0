#!/usr/bin/python3
"""The terminal put back after signals: calcmain on a real pseudo-terminal is ended by
SIGINT, SIGTERM, SIGHUP, SIGSEGV and SIGABRT at varied moments, many times each, and the
terminal must be as it was every time; Ctrl-Z and fg under a job-control shell.

usage: signals_e2e.py CALCMAIN [unittest arguments]
"""
import os
import re
import signal
import sys
import tempfile
import termios
import unittest

from pty_term import FullErase, PtyTerm
from terminal_e2e import Screen

CALCMAIN = None
TRIALS = 20

COLOUR_SCHEME = b" 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n"

ALTERNATE = 1049 << 5  # how pyte keeps a private mode
ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"
ESCAPE_SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])")


class FullScreen(FullErase, Screen):
    pass


def modes_from_stty(saved):
    """stty -g's hex fields as tcgetattr's flags and control characters."""
    fields = [int(f, 16) for f in saved.strip().split(":")]
    return fields[:4], fields[4:4 + termios.NCCS]


def comparable(modes):
    cc = [c[0] if isinstance(c, bytes) else c for c in modes[6]]
    return modes[:4], cc


def environment(home):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm-256color",
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Calcmain(PtyTerm):
    """calcmain on its own pty, started through a shell that records the line settings it
    hands over (a few of them not the pty's defaults) and then becomes calcmain."""

    def __init__(self, folder):
        self.folder = folder
        write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
        script = 'ulimit -c 0; stty ixany erase ^H && stty -g > .modes && exec "$0"'
        super().__init__("/bin/sh", ["-c", script, CALCMAIN], cwd=folder, env=environment(folder),
                         screen=FullScreen(80, 25))

    def modes_before(self):
        with open(os.path.join(self.folder, ".modes")) as f:
            return modes_from_stty(f.read())

    def wait_main_menu(self):
        # The frame is complete when the cursor shows after the prompt.
        self.wait_for(lambda: self.text(11, 36, 9) == "Main Menu" and not self.screen.cursor.hidden
                      and (self.screen.cursor.y, self.screen.cursor.x) == (20, 26), "the main menu")

    def read_bytes(self, count):
        """Reads until at least count more bytes have come (or the output ends)."""
        goal = len(self.output) + count
        self.wait_for(lambda: len(self.output) >= goal or not self.child.isalive(), f"{count} bytes")


class RestoreChecks(unittest.TestCase):
    def assertPutBack(self, out, screen, what, since=0, typed=b""):
        """The alternate screen left (after the byte since) after the last frame, the cursor shown,
        nothing drawn after. Keys typed just before the end may be echoed by the terminal once
        its line settings are back: the last of the typed bytes may follow."""
        leave = out.rfind(LEAVE_ALTERNATE)
        self.assertGreaterEqual(leave, since, f"{what}: alternate screen not left")
        self.assertGreater(leave, out.rfind(ENTER_ALTERNATE), f"{what}: alternate screen entered again")
        self.assertGreater(out.rfind(SHOW_CURSOR), out.rfind(b"\x1b[?25l"), f"{what}: cursor left hidden")
        flat = lambda text: text.replace(b"\r", b"").replace(b"\n", b"")
        tail = flat(ESCAPE_SEQUENCE.sub(b"", out[leave + len(LEAVE_ALTERNATE):]))
        self.assertTrue(flat(typed).endswith(tail), f"{what}: {tail!r} drawn after the alternate screen was left")
        self.assertNotIn(ALTERNATE, screen.mode, f"{what}: still on the alternate screen")
        self.assertFalse(screen.cursor.hidden, f"{what}: cursor hidden")


class EndingSignalsTest(RestoreChecks):
    """Each signal, TRIALS times, at four kinds of moment; SIGINT half the time typed as Ctrl-C."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def trial(self, sig, n):
        folder = os.path.join(self.tmp.name, f"{sig.name}.{n}")
        os.mkdir(folder)
        pty = Calcmain(folder)
        self.addCleanup(pty.close)
        pty.wait_main_menu()
        before = pty.modes_before()
        moment = n % 4
        typed = ""
        if moment == 1:  # idle on a page with the cursor hidden
            pty.send("4\r")
            pty.wait_text(1, 1, " * ADDITION AND SUBTRACTION")
        elif moment == 2:  # a frame asked for and not yet seen
            typed = "4\r"
            pty.send(typed)
        elif moment == 3:  # amid a stream of frames, some way into their output
            typed = "1\r" + "123456789\r" * 20
            pty.send(typed)
            pty.read_bytes(61 * n)
        # moment 0: idle at the main menu prompt, cursor shown
        if sig == signal.SIGINT and n % 2 == 1:
            pty.send("\x03")
        else:
            pty.child.kill(sig)
        pty.read_to_end()
        after = comparable(termios.tcgetattr(pty.child.child_fd))
        pty.child.close()
        what = f"{sig.name} trial {n} (moment {moment})"
        self.assertEqual(pty.child.signalstatus, sig, what)
        self.assertEqual(after, before, f"{what}: line settings not restored")
        self.assertPutBack(bytes(pty.output), pty.screen, what, typed=typed.encode())

    def test_each_signal_puts_the_terminal_back_every_time(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV, signal.SIGABRT):
            for n in range(TRIALS):
                self.trial(sig, n)
            self.doCleanups()
            self.setUp()


class Shell(PtyTerm):
    """An interactive bash with job control on the pty."""
    PROMPT = "SHELL> "

    def __init__(self, folder):
        env = environment(folder)
        env.update({"PS1": self.PROMPT, "HISTFILE": "/dev/null"})
        super().__init__("/bin/bash", ["--norc", "--noprofile", "-i"], cwd=folder, env=env,
                         screen=FullScreen(80, 25))

    def at_prompt(self):
        y, x = self.screen.cursor.y, self.screen.cursor.x
        return x == len(self.PROMPT) and self.screen.display[y].startswith(self.PROMPT)

    def wait_prompt(self, prompts_before):
        """Waits for a prompt after the prompts_before ones already shown."""
        self.wait_for(lambda: self.output.count(self.PROMPT.encode()) > prompts_before and self.at_prompt(),
                      "the shell prompt")

    def run(self, command):
        """Types a command at the prompt and waits for the next prompt."""
        prompts = self.output.count(self.PROMPT.encode())
        self.send(command + "\r")
        self.wait_prompt(prompts)

    def cells(self):
        return [[(c.data, c.fg, c.bg, c.reverse, c.bold) for c in (self.screen.buffer[y][x] for x in range(80))]
                for y in range(25)]


class SuspendTest(RestoreChecks):
    def test_stop_and_fg_under_a_job_control_shell(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)

        def saved(name):
            with open(os.path.join(folder.name, name)) as f:
                return f.read()

        write_file(os.path.join(folder.name, "INST.DAT"), COLOUR_SCHEME)
        sh = Shell(folder.name)
        self.addCleanup(sh.close)
        sh.wait_prompt(0)
        sh.run("stty -g > before")
        sh.send(f"{CALCMAIN}\r")
        cursor_at = lambda row, col: (sh.screen.cursor.y, sh.screen.cursor.x) == (row - 1, col - 1)
        menu = lambda: sh.text(11, 36, 9) == "Main Menu" and cursor_at(21, 27)

        def leave_tape():  # the sub menu empties the type-ahead before its prompt
            sh.send("/\r")
            sh.wait_text(23, 4, "WHAT NUMBER")
            sh.send("4\r")

        # Each screen to stop on: the keys that lead there from the one before, and a test of its frame.
        screens = [
            ("main menu", leave_tape, menu),
            ("instruction page", lambda: sh.send("4\r"), lambda: sh.text(23, 2, 25) == "PRESS ANY KEY TO CONTINUE"),
            ("tape with an amount", lambda: sh.send("xxx1\r150\r"),
             lambda: sh.text(2, 2, 18) == "1.            1.50" and cursor_at(3, 6)),
        ]
        for turn in (1, 2, 3):
            for name, keys, shown in screens:
                what = f"{name}, round {turn}"
                if turn > 1 or name != "main menu":
                    keys()
                sh.wait_for(shown, what)
                cursor = (sh.screen.cursor.x, sh.screen.cursor.y, sh.screen.cursor.hidden)
                drawn = sh.cells()
                start, prompts = len(sh.output), sh.output.count(Shell.PROMPT.encode())
                sh.send("\x1a")
                sh.wait_prompt(prompts)
                # What calcmain wrote ends where the shell's job report begins.
                report = sh.output.find(b"[1]+  Stopped", start)
                self.assertGreater(report, start, what)
                self.assertPutBack(bytes(sh.output[:report]), sh.screen, what, since=start)
                sh.run("stty -g > stopped")
                self.assertEqual(saved("stopped"), saved("before"), f"{what}: line settings while stopped")
                sh.screen.reset()  # forget what is shown: only a full repaint brings it back
                sh.send("fg\r")
                sh.wait_for(lambda: sh.cells() == drawn, f"{what}: the whole screen repainted")
                self.assertEqual((sh.screen.cursor.x, sh.screen.cursor.y, sh.screen.cursor.hidden), cursor, what)
        leave_tape()
        sh.wait_for(menu, "the main menu")
        prompts = sh.output.count(Shell.PROMPT.encode())
        sh.send("5\r")
        sh.wait_prompt(prompts)
        sh.run("echo status $? && stty -g > after")
        self.assertIn("status 0", "".join(sh.screen.display))
        self.assertEqual(saved("after"), saved("before"), "line settings after the end")


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
