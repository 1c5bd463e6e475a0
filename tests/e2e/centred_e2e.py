#!/usr/bin/python3
"""The 80x25 screen in a larger window: monsetup's question, the hand-over, calcmain's main
menu and a totalled tape stand centred, each of their 25 rows the same cells as in a window of
exactly 80x25, and every cell around them blank in the terminal's default colours. A resize to
a larger window and back leaves nothing behind.

usage: centred_e2e.py BUILD_DIR [unittest arguments]
"""
import os
import sys
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm, environment
from temp_folder import temp_folder

BUILD = None
ROWS, COLS = 25, 80
QUESTION = "ENTER M FOR MONOCHROME OR C FOR COLOR ?"
START = "PRESS ANY KEY TO START THE VORTELLIBUS ADDING MACHINE"
SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
TAPE_KEYS = "1\r150\r2500\r1234\r\r99\r/\r"
FIRST = "1.            1.50"
LARGER = [(40, 120), (30, 100)]


def window_size(w):
    """The window's rows and columns."""
    return w.screen.lines, w.screen.columns


def origin(w):
    """Where the 80x25 screen must stand in the window: its top row and left column, 0-based."""
    rows, cols = window_size(w)
    return (rows - ROWS) // 2, (cols - COLS) // 2


def at(w, row, col, n):
    """Text on the 80x25 screen, at its own row and column."""
    top, left = origin(w)
    return w.text(top + row, left + col, n)


def cursor_at(w, row, col):
    top, left = origin(w)
    return not w.screen.cursor.hidden and w.cursor_at(top + row, left + col)


def cells(w):
    """The 25 rows of the screen, each cell with its look, and the cursor, relative to it."""
    top, left = origin(w)
    c = w.screen.cursor
    return w.cells(top, left, ROWS, COLS), (c.y - top, c.x - left, c.hidden)


def stray_cells(w):
    """Cells outside the screen that are not blank in the default colours."""
    top, left = origin(w)
    rows, cols = window_size(w)
    stray = []
    for y in range(rows):
        line = w.screen.buffer[y]
        for x in range(cols):
            if top <= y < top + ROWS and left <= x < left + COLS:
                continue
            c = line[x]
            if (c.data, c.fg, c.bg, c.reverse) != (" ", "default", "default", False):
                stray.append((y + 1, x + 1, c.data, c.fg, c.bg, c.reverse))
    return stray


def at_question(w):
    return at(w, 10, 10, len(QUESTION)) == QUESTION and not w.screen.cursor.hidden


def at_start(w):
    return at(w, 10, 16, len(START)) == START and w.screen.buffer[origin(w)[0]][origin(w)[1]].bg == "blue"


def at_main_menu(w):
    return at(w, 11, 36, 9) == "Main Menu" and cursor_at(w, 21, 27)


def at_totalled_tape(w):
    return at(w, 1, 30, 6) == "TOTAL:" and at(w, 23, 20, len(SUB_MENU)) == SUB_MENU and not w.screen.cursor.hidden


class CentredTest(unittest.TestCase):
    def setUp(self):
        self.folder = temp_folder(self, "calc-centred.")

    def start(self, program, rows, cols):
        w = PtyTerm(os.path.join(BUILD, program), cwd=self.folder, env=environment(self.folder), rows=rows, cols=cols)
        self.addCleanup(w.close)
        return w

    def look(self, w, condition, what):
        """Waits for a screen, then checks the margin and gives the screen's cells."""
        rows, cols = window_size(w)
        w.wait_for(lambda: condition(w), f"{what} in {cols}x{rows}")
        self.assertEqual(stray_cells(w), [], f"{what} in {cols}x{rows}: cells outside the screen")
        return cells(w)

    def screens(self, rows, cols):
        """monsetup's question and start message, calcmain's main menu and a totalled tape."""
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        w = self.start("monsetup", rows, cols)
        seen = {"question": self.look(w, at_question, "the question")}
        w.send("c\r")
        seen["start"] = self.look(w, at_start, "the start message")
        w.send(" ")
        seen["main menu"] = self.look(w, at_main_menu, "the main menu")
        w.send(TAPE_KEYS)
        seen["tape"] = self.look(w, at_totalled_tape, "the totalled tape")
        self.assertEqual(at(w, 1, 36, 16), "           52.17")
        w.send("4\r")
        w.wait_for(lambda: at_main_menu(w), "the main menu again")
        w.send("5\r")
        self.assertEqual(w.wait_end(), 0)
        return seen

    def test_larger_windows_show_the_same_screens_centred(self):
        plain = self.screens(ROWS, COLS)
        for rows, cols in LARGER:
            with self.subTest(window=f"{cols}x{rows}"):
                centred = self.screens(rows, cols)
                for what, shown in plain.items():
                    self.assertEqual(centred[what], shown, f"{what} in {cols}x{rows}")

    def test_a_resize_to_a_larger_window_and_back_leaves_nothing_behind(self):
        with open(os.path.join(self.folder, "INST.DAT"), "wb") as f:
            f.write(COLOUR_SCHEME)
        w = self.start("calcmain", ROWS, COLS)
        menu = self.look(w, at_main_menu, "the main menu")
        w.resize(40, 120)
        self.assertEqual(self.look(w, at_main_menu, "the main menu"), menu)
        w.send("1\r150\r")
        w.wait_for(lambda: at(w, 2, 2, 18) == FIRST, "the first amount")
        w.resize(ROWS, COLS)
        w.wait_for(lambda: at(w, 2, 2, 18) == FIRST and cursor_at(w, 3, 6), "the tape in 80x25")
        tape = cells(w)
        w.resize(40, 120)
        self.assertEqual(self.look(w, lambda w: at(w, 2, 2, 18) == FIRST and cursor_at(w, 3, 6),
                                   "the tape"), tape)
        w.resize(ROWS, COLS)
        w.send("/\r")
        w.wait_for(lambda: at_totalled_tape(w), "the totalled tape")
        w.send("4\r")
        self.assertEqual(self.look(w, at_main_menu, "the main menu"), menu)
        w.send("5\r")
        self.assertEqual(w.wait_end(), 0)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
