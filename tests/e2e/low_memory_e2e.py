#!/usr/bin/python3
"""calcmain when memory runs out, and when the environment's LINES and COLUMNS do not match the
window.

1. With a stand-in allocator (FAIL_ALLOC, loaded with LD_PRELOAD) that fails the N-th allocation
   and every later one, calcmain runs start-up, a tape, a printout and QUIT for N stepped across
   the whole run: no run ends by a signal, every run leaves the terminal's modes, the normal
   screen, the keypad mode and the cursor as they were, and every run that ends early says
   "not enough memory" with status 1 (a printout that fails is a printer error, and the run
   goes on).
2. LINES and COLUMNS of 24/80, 30000/30000 and non-numbers on an 80x25 window: the main menu is
   drawn at once and the peak memory stays under 10 MB. A window that reports no size takes the
   terminal description's.

usage: low_memory_e2e.py CALCMAIN FAIL_ALLOC [unittest arguments]
"""
import os
import re
import sys
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm
from temp_folder import temp_folder

CALCMAIN = None
FAIL_ALLOC = None

NOT_READY = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"
SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
DEADLINE = 20  # seconds: only a hang comes near it


def environment(folder, **extra):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder, "LANG": "C.UTF-8",
           "LC_ALL": "C.UTF-8", "TERM": "xterm-256color",
           # No print server: a printout ends in the printer's message, quickly.
           "CUPS_SERVER": os.path.join(folder, "no-server.sock"),
           "CUPS_SERVERROOT": os.path.join(folder, "client")}
    env.update(extra)
    return env


def new_folder(test):
    folder = temp_folder(test)
    with open(os.path.join(folder, "INST.DAT"), "wb") as f:
        f.write(COLOUR_SCHEME)
    os.mkdir(os.path.join(folder, "client"))
    return folder


def at_main_menu(pty):
    return pty.text(21, 15, 11) == "What Number"


def at_sub_menu(pty):
    return pty.text(23, 20, len(SUB_MENU)) == SUB_MENU


# The run: each step waits for its screen, then types its keys.
SESSION = [
    (at_main_menu, "1\r", "main menu"),
    (lambda pty: pty.text(2, 2, 4) == "1.  ", "1000\r", "tape line 1"),
    (lambda pty: pty.text(3, 2, 4) == "2.  ", "/\r", "tape line 2"),
    (at_sub_menu, "5\r", "sub menu"),
    (lambda pty: pty.text(23, 5, 16) == "LABEL FOR TAPE: ", "SHOP\r", "label"),
    (lambda pty: pty.text(23, 15, len(NOT_READY)) == NOT_READY, "k", "printer message"),
    (at_sub_menu, "4\r", "sub menu again"),
    (at_main_menu, "5\r", "main menu again"),
]


class Run:
    def __init__(self, status, output, before, after, cursor_hidden, reached):
        self.status = status
        self.output = output
        self.before = before
        self.after = after
        self.cursor_hidden = cursor_hidden
        self.reached = reached  # the steps whose screen was shown


def whole_line(path):
    """The line stty wrote to path once it is whole, else None."""
    try:
        with open(path) as f:
            text = f.read()
    except FileNotFoundError:
        return None
    return text if text.endswith("\n") else None


def run_session(test, fail_from, count_file=None):
    """calcmain through SESSION with allocations failing from the fail_from-th on (0: none)."""
    folder = new_folder(test)
    env = environment(folder, LD_PRELOAD=FAIL_ALLOC, CALC_FAIL="calcmain:alloc:%d:all:ENOMEM" % fail_from)
    if count_file is not None:
        env["CALC_FAIL_COUNT"] = count_file
    script = 'stty -g > .before; (ulimit -c 0; exec "$0"); echo "status=$?"; stty -g > .after'
    pty = PtyTerm("/bin/sh", ["-c", script, CALCMAIN], cwd=folder, env=env)
    test.addCleanup(pty.close)
    ended = lambda: b"status=" in pty.output
    reached = 0
    for ready, keys, what in SESSION:
        pty.wait_for(lambda: ended() or ready(pty), what, timeout=DEADLINE)
        if ended():
            break
        reached += 1
        pty.send(keys)
    pty.wait_for(lambda: ended() and whole_line(os.path.join(folder, ".after")), "the end", timeout=DEADLINE)
    before = whole_line(os.path.join(folder, ".before"))
    after = whole_line(os.path.join(folder, ".after"))
    status = int(re.search(rb"status=(\d+)", pty.output).group(1))
    output = bytes(pty.output)
    pty.close()
    return Run(status, output, before, after, pty.screen.cursor.hidden, reached)


class OutOfMemoryTest(unittest.TestCase):
    def test_memory_running_out_anywhere_ends_plainly_with_the_terminal_given_back(self):
        count_file = os.path.join(new_folder(self), "count")
        whole = run_session(self, 0, count_file)
        self.assertEqual((whole.status, whole.reached), (0, len(SESSION)), whole.output[-500:])
        with open(count_file) as f:
            total = int(f.read())
        # Every allocation of the start (where the libraries set up, and most of the first
        # hundreds are), then a step that keeps the sweep to about two hundred runs.
        step = max(1, total // 150)
        points = list(range(1, 101)) + list(range(101, total + step, step))
        outcomes = {"start": 0, "session": 0, "whole": 0}
        for n in points:
            with self.subTest(fail_from=n):
                run = run_session(self, n)
                out = run.output
                self.assertLess(run.status, 128, "ended by a signal: %r" % out[-300:])
                self.assertNotIn(b"terminate called", out)
                self.assertNotIn(b"cannot use the terminal", out)
                self.assertEqual(run.after, run.before, "the terminal's modes were not given back")
                self.assertGreaterEqual(out.rfind(b"\x1b[?1049l"), out.rfind(b"\x1b[?1049h"), "alternate screen left on")
                self.assertGreaterEqual(out.rfind(b"\x1b[?1l"), out.rfind(b"\x1b[?1h"), "keypad mode left on")
                self.assertFalse(run.cursor_hidden, "cursor left hidden")
                if run.status == 0:
                    self.assertEqual(run.reached, len(SESSION), "ended early without a word")
                    outcomes["whole"] += 1
                elif run.status == 127 and run.reached == len(SESSION):
                    # After QUIT, the terminal already given back, a library's clean-up at the
                    # exit can meet the dynamic loader's own end for want of memory, which says so.
                    self.assertIn(b"cannot allocate memory", out)
                    outcomes["whole"] += 1
                else:
                    self.assertEqual(run.status, 1)
                    self.assertIn(b"calcmain: not enough memory", out)
                    outcomes["start" if run.reached == 0 else "session"] += 1
        self.assertGreater(outcomes["start"], 0, outcomes)
        self.assertGreater(outcomes["session"], 0, outcomes)


class WindowSizeTest(unittest.TestCase):
    def start(self, rows=25, cols=80, **extra):
        folder = new_folder(self)
        pty = PtyTerm(CALCMAIN, cwd=folder, env=environment(folder, **extra), rows=rows, cols=cols)
        self.addCleanup(pty.close)
        return pty

    def test_the_environment_never_sets_the_window_size(self):
        cases = [("24", "80"), ("30000", "30000"), ("many", "wide"), ("", "-5"), ("25x", "0")]
        for lines, columns in cases:
            with self.subTest(LINES=lines, COLUMNS=columns):
                pty = self.start(LINES=lines, COLUMNS=columns)
                pty.wait_for(lambda: at_main_menu(pty), "the main menu", timeout=DEADLINE)
                self.assertNotIn(b"Please enlarge", bytes(pty.output))
                self.assertLess(pty.peak_memory_kib(), 10 * 1024)
                pty.send("5\r")
                self.assertEqual(pty.wait_end(DEADLINE), 0)

    def test_a_window_without_a_size_takes_the_description_size(self):
        # cons25 describes 25 rows of 80 columns, xterm 24 rows; LINES says otherwise each time.
        pty = self.start(rows=0, cols=0, TERM="cons25", LINES="24", COLUMNS="40")
        pty.wait_for(lambda: at_main_menu(pty), "the main menu", timeout=DEADLINE)
        pty.send("5\r")
        self.assertEqual(pty.wait_end(DEADLINE), 0)
        pty = self.start(rows=0, cols=0, LINES="25", COLUMNS="80")
        pty.wait_for(lambda: pty.text(1, 1, 14) == "Please enlarge", "the request for a larger window", timeout=DEADLINE)
        self.assertFalse(at_main_menu(pty))


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv.pop(1))
    FAIL_ALLOC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
