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
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm, comparable, environment, modes_from_stty, write_file
from temp_folder import temp_folder

CALCMAIN = None
TRIALS = 20

ALTERNATE = 1049 << 5  # how pyte keeps a private mode
ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"
ESCAPE_SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])")
PROMPT = "SHELL> "


def start_calcmain(folder):
    """calcmain on its own pty, started through a shell that records the line settings it
    hands over (a few of them not the pty's defaults) in .modes and then becomes calcmain."""
    write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
    script = 'ulimit -c 0; stty ixany erase ^H && stty -g > .modes && exec "$0"'
    return PtyTerm("/bin/sh", ["-c", script, CALCMAIN], cwd=folder, env=environment(folder))


def modes_before(folder):
    with open(os.path.join(folder, ".modes")) as f:
        return modes_from_stty(f.read())


def wait_main_menu(pty):
    # The frame is complete when the cursor shows after the prompt.
    pty.wait_for(lambda: pty.text(11, 36, 9) == "Main Menu" and not pty.screen.cursor.hidden
                 and pty.cursor_at(21, 27), "the main menu")


def start_shell(folder):
    """An interactive bash with job control on the pty."""
    env = environment(folder, PS1=PROMPT, HISTFILE="/dev/null")
    return PtyTerm("/bin/bash", ["--norc", "--noprofile", "-i"], cwd=folder, env=env)


def at_prompt(sh):
    y, x = sh.screen.cursor.y, sh.screen.cursor.x
    return x == len(PROMPT) and sh.screen.display[y].startswith(PROMPT)


def wait_prompt(sh, prompts_before):
    """Waits for a prompt after the prompts_before ones already shown."""
    sh.wait_for(lambda: sh.output.count(PROMPT.encode()) > prompts_before and at_prompt(sh), "the shell prompt")


def run_at_prompt(sh, command):
    """Types a command at the prompt and waits for the next prompt."""
    prompts = sh.output.count(PROMPT.encode())
    sh.send(command + "\r")
    wait_prompt(sh, prompts)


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
        self.tmp = temp_folder(self)

    def trial(self, sig, n):
        folder = os.path.join(self.tmp, f"{sig.name}.{n}")
        os.mkdir(folder)
        pty = start_calcmain(folder)
        self.addCleanup(pty.close)
        wait_main_menu(pty)
        before = modes_before(folder)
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
        after = comparable(pty.end_modes())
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


class SuspendTest(RestoreChecks):
    def test_stop_and_fg_under_a_job_control_shell(self):
        folder = temp_folder(self)

        def saved(name):
            with open(os.path.join(folder, name)) as f:
                return f.read()

        write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
        sh = start_shell(folder)
        self.addCleanup(sh.close)
        wait_prompt(sh, 0)
        run_at_prompt(sh, "stty -g > before")
        sh.send(f"{CALCMAIN}\r")
        menu = lambda: sh.text(11, 36, 9) == "Main Menu" and sh.cursor_at(21, 27)

        def leave_tape():  # the sub menu empties the type-ahead before its prompt
            sh.send("/\r")
            sh.wait_text(23, 4, "WHAT NUMBER")
            sh.send("4\r")

        # Each screen to stop on: the keys that lead there from the one before, and a test of its frame.
        screens = [
            ("main menu", leave_tape, menu),
            ("instruction page", lambda: sh.send("4\r"), lambda: sh.text(23, 2, 25) == "PRESS ANY KEY TO CONTINUE"),
            ("tape with an amount", lambda: sh.send("xxx1\r150\r"),
             lambda: sh.text(2, 2, 18) == "1.            1.50" and sh.cursor_at(3, 6)),
        ]
        for turn in (1, 2, 3):
            for name, keys, shown in screens:
                what = f"{name}, round {turn}"
                if turn > 1 or name != "main menu":
                    keys()
                sh.wait_for(shown, what)
                cursor = (sh.screen.cursor.x, sh.screen.cursor.y, sh.screen.cursor.hidden)
                drawn = sh.cells()
                start, prompts = len(sh.output), sh.output.count(PROMPT.encode())
                sh.send("\x1a")
                wait_prompt(sh, prompts)
                # What calcmain wrote ends where the shell's job report begins.
                report = sh.output.find(b"[1]+  Stopped", start)
                self.assertGreater(report, start, what)
                self.assertPutBack(bytes(sh.output[:report]), sh.screen, what, since=start)
                run_at_prompt(sh, "stty -g > stopped")
                self.assertEqual(saved("stopped"), saved("before"), f"{what}: line settings while stopped")
                sh.screen.reset()  # forget what is shown: only a full repaint brings it back
                sh.send("fg\r")
                sh.wait_for(lambda: sh.cells() == drawn, f"{what}: the whole screen repainted")
                self.assertEqual((sh.screen.cursor.x, sh.screen.cursor.y, sh.screen.cursor.hidden), cursor, what)
        leave_tape()
        sh.wait_for(menu, "the main menu")
        prompts = sh.output.count(PROMPT.encode())
        sh.send("5\r")
        wait_prompt(sh, prompts)
        run_at_prompt(sh, "echo status $? && stty -g > after")
        self.assertIn("status 0", "".join(sh.screen.display))
        self.assertEqual(saved("after"), saved("before"), "line settings after the end")


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
