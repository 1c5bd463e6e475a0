#!/usr/bin/python3
"""The traps of drawing for oneself over the terminal's description, each on a real
pseudo-terminal:

1. The window's lower-right cell: a terminal with automatic margins that wraps at once (as this
   emulator is made to) scrolls the whole screen up a row when it is written plainly. xterm and
   vt100 turn the margins off for it, linux writes it in insert mode, ansi inserts a character.
2. The margins of a larger window stay in the terminal's default colours after a resize from
   80x25 with colours in use, on terminals that erase in the colours set (xterm-256color, linux)
   and one that does not (screen).
3. Nothing grows with the window: the margins are cleared at once, never row by row (the first
   main menu of a 1000x1000 window costs a few bytes more than that of 100x30), and the peak
   memory at the main menu of a 1000x1000 and a 9999x9999 window is within 1 MB of 80x25.
4. On a terminal without an alternate screen (linux), QUIT leaves the screen cleared.

(The cursor keys of both cursor-key modes on every terminal type are in the golden screens.)

usage: terminal_traps_e2e.py CALCMAIN [unittest arguments]
"""
import os
import sys
import time
import unittest

import pexpect
import pyte
from pyte import modes

from e2e_cases import TerminalTestCase
from pty_term import COLOUR_SCHEME, Screen, environment, peak_memory_kib, write_file
from temp_folder import temp_folder

CALCMAIN = None
DEADLINE = 20  # seconds: only a hang comes near it
MENU_END = b"5. QUIT"


class WrapAtOnce(Screen):
    """A terminal with automatic margins that wraps as soon as the last column is written (no
    deferred wrap), as some do."""

    def draw(self, data):
        for ch in data:
            super().draw(ch)
            if self.cursor.x >= self.columns and modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()


def menu_shown(pty, top=0, left=0):
    return pty.text(top + 11, left + 36, 9) == "Main Menu" and pty.cursor_at(top + 21, left + 27) \
        and not pty.screen.cursor.hidden


class RawRun:
    """calcmain on a pty of any size, its output only counted (an emulator of 9999x9999 cells
    would take too long)."""

    def __init__(self, test, rows, cols):
        folder = temp_folder(test)
        write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
        self.child = pexpect.spawn(CALCMAIN, cwd=folder, env=environment(folder), dimensions=(rows, cols))
        test.addCleanup(lambda: self.child.terminate(force=True) if self.child.isalive() else None)
        self.output = bytearray()

    def read_menu(self):
        """Reads until the main menu is whole and nothing more comes; its bytes."""
        deadline = time.monotonic() + DEADLINE
        while MENU_END not in self.output or not self.output.endswith(b"\x1b[?25h"):
            if time.monotonic() > deadline:
                raise AssertionError("no main menu: %r" % bytes(self.output[-300:]))
            try:
                self.output.extend(self.child.read_nonblocking(1 << 20, timeout=0.2))
            except pexpect.TIMEOUT:
                pass
        return bytes(self.output)

    def quit(self):
        self.child.send("5\r")
        self.child.expect(pexpect.EOF, timeout=DEADLINE)
        self.child.close()
        return self.child.exitstatus


class LowerRightCellTest(TerminalTestCase):
    def test_the_last_cell_scrolls_nothing(self):
        for term in ("xterm-256color", "vt100", "linux", "ansi"):
            with self.subTest(term=term):
                pty = self.start(CALCMAIN, term=term)
                pty.screen = WrapAtOnce(80, 25)
                pty.stream = pyte.ByteStream(pty.screen)
                pty.wait_for(lambda: menu_shown(pty), f"the main menu on {term}")
                self.assertEqual(pty.text(3, 32, 18), "HOLVARINE SOFTWARE", pty.dump())
                self.assertEqual(pty.text(25, 23, 9), "(C) Holva", pty.dump())
                if term != "vt100":  # a terminal without colours shows the blank plainly
                    self.assertEqual(pty.colours(25, 80)[1], "blue", "the last cell is drawn")
                pty.send("5\r")
                self.assertEqual(pty.wait_end(), 0)


class MarginTest(TerminalTestCase):
    def test_margins_stay_in_the_default_colours_after_a_resize(self):
        for term in ("xterm-256color", "linux", "screen"):
            with self.subTest(term=term):
                pty = self.start(CALCMAIN, term=term)
                self.wait_main_menu(pty)
                pty.resize(30, 100)
                pty.wait_for(lambda: menu_shown(pty, 2, 10), f"the centred main menu on {term}")
                stray = [(y, x) for y in range(30) for x in range(100)
                         if not (2 <= y < 27 and 10 <= x < 90)
                         and (pty.screen.buffer[y][x].bg, pty.screen.buffer[y][x].data) != ("default", " ")]
                self.assertEqual(stray, [], f"cells of the margin not blank in the default colours on {term}")
                self.assertEqual(pty.colours(3, 11)[1], "blue")
                pty.send("5\r")
                self.assertEqual(pty.wait_end(), 0)


class WindowSizeTest(unittest.TestCase):
    def test_the_margins_are_cleared_at_once(self):
        sizes = {}
        for rows, cols in ((30, 100), (1000, 1000)):
            run = RawRun(self, rows, cols)
            sizes[rows] = len(run.read_menu())
            self.assertEqual(run.quit(), 0)
        # A few digits more in each cursor address; row by row would be a thousand rows' worth.
        self.assertLess(sizes[1000] - sizes[30], 1000, sizes)

    def test_memory_does_not_grow_with_the_window(self):
        peaks = {}
        for rows, cols in ((25, 80), (1000, 1000), (9999, 9999)):
            run = RawRun(self, rows, cols)
            run.read_menu()
            peaks[(rows, cols)] = peak_memory_kib(run.child.pid)
            self.assertEqual(run.quit(), 0)
        for size in ((1000, 1000), (9999, 9999)):
            self.assertLessEqual(peaks[size], peaks[(25, 80)] + 1024, peaks)


class NoAlternateScreenTest(TerminalTestCase):
    def test_quit_leaves_the_screen_cleared(self):
        pty = self.start(CALCMAIN, term="linux")
        self.wait_main_menu(pty)
        pty.send("5\r")
        modes_after = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertTrue(pty.blank_but(), pty.dump())
        self.assertRestored(pty, modes_after, alternate_screen=False)


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
