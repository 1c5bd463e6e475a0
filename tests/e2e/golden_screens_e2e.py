#!/usr/bin/python3
"""The same screens on every terminal type: calcmain is driven through one key script on a
pseudo-terminal for each terminal type and locale below, every screen of the script is read
back through the terminal emulator (text, colours, bold, reverse, blink, the cursor), and the
screens must match the golden file of that case in tests/e2e/goldens/ cell for cell. Larger
windows are read whole, so their margins count too.

The key script walks the main menu, the instruction pages (the arrow keys in both cursor-key
modes and a lone Escape among the keys), a totalled tape, the printer's message (no print server:
the message blinks on the colour monitor), the sub menu and the profit menu; QUIT is typed but
the screen after it is not compared.

usage: golden_screens_e2e.py CALCMAIN [--rebuild] [unittest arguments]

With --rebuild the golden files are written anew from the calcmain given instead of compared;
read the difference (git diff tests/e2e/goldens) before committing them.
"""
import os
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from pty_term import COLOUR_SCHEME, PtyTerm, blinks, environment, write_file
from temp_folder import temp_folder

CALCMAIN = None
REBUILD = False
GOLDENS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "goldens")
DEADLINE = 20  # seconds: only a hang comes near it
# The cases run side by side, each its own calcmain on its own pseudo-terminal: most of a case's
# time is spent waiting for each frame to settle.
SIDE_BY_SIDE = 6

# The colour monitor's scheme with its first pair (the copyright line's) blinking in cyan.
BLINKING_SCHEME = b" 19 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n"

# (terminal type, locale, rows, columns, colour scheme)
CASES = [(term, "C.UTF-8", 25, 80, COLOUR_SCHEME) for term in
         ("xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "vt220", "ansi")]
CASES += [(term, "C", 25, 80, COLOUR_SCHEME) for term in ("xterm", "linux", "vt100", "vt220")]
CASES += [(term, "C.UTF-8", 30, 100, COLOUR_SCHEME) for term in ("xterm-256color", "screen", "linux")]
CASES += [(term, "C.UTF-8", 25, 80, BLINKING_SCHEME) for term in ("xterm-256color", "linux", "vt220")]

SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
NOT_READY = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"


def main_menu(at):
    return at(11, 36, 9) == "Main Menu" and at.cursor(21, 27)


# Each step: the screen's name, how to tell it is shown (a function of an accessor of the
# 80x25 screen within the window), and the keys typed once it is.
SCRIPT = [
    ("main menu", main_menu, "4\r"),
    ("instructions 1", lambda at: at(1, 1, 27) == " * ADDITION AND SUBTRACTION", "\x1b[A"),
    ("instructions 2", lambda at: at(2, 1, 20) == "*ADD/SUBTRACT CONT'D", "\x1b"),
    ("instructions 3", lambda at: at(2, 1, 8) == "*PERCENT", "\x1bOA"),
    ("main menu again", main_menu, "1\r"),
    ("empty tape", lambda at: at(2, 2, 4) == "1.  " and at.cursor(2, 6), "150\r2500\r1234\r\r99\r/\r"),
    ("totalled tape", lambda at: at(1, 30, 6) == "TOTAL:" and at(23, 20, len(SUB_MENU)) == SUB_MENU
     and not at.hidden(), "5\r"),
    ("label", lambda at: at(23, 5, 16) == "LABEL FOR TAPE: " and not at.hidden(), "SHOP\r"),
    ("printer message", lambda at: at(23, 15, len(NOT_READY)) == NOT_READY, "k"),
    ("sub menu", lambda at: at(23, 20, len(SUB_MENU)) == SUB_MENU and at(23, 15, 5) != NOT_READY[:5]
     and not at.hidden(), "4\r"),
    ("main menu third", main_menu, "2\r"),
    ("profit menu", lambda at: at(6, 34, 11) == "PROFIT MENU" and not at.hidden(), "4\r"),
    ("main menu last", main_menu, "5\r"),
]

# Letters that name the looks of a golden file's cells.
LOOK_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


class Placed:
    """The 80x25 screen as it stands centred in the window: text and cursor at its own rows and
    columns."""

    def __init__(self, pty, rows, cols):
        self.pty = pty
        self.top, self.left = (rows - 25) // 2, (cols - 80) // 2

    def __call__(self, row, col, n):
        return self.pty.text(self.top + row, self.left + col, n)

    def hidden(self):
        return self.pty.screen.cursor.hidden

    def cursor(self, row, col):
        return not self.hidden() and self.pty.cursor_at(self.top + row, self.left + col)


def look(cell):
    parts = [f"fg={cell.fg}", f"bg={cell.bg}"]
    parts += [name for name in ("bold", "reverse", "underscore") if getattr(cell, name)]
    parts += ["blink"] if blinks(cell) else []
    return " ".join(parts)


def screen_text(pty, name, looks):
    """One screen of the golden file: its name, the cursor, the text of each row and the look of
    each cell (a letter per look, named in looks, which grows as new looks turn up)."""
    screen = pty.screen
    cursor = screen.cursor
    lines = [f"== {name}", f"cursor {cursor.y + 1},{cursor.x + 1} {'hidden' if cursor.hidden else 'shown'}"]
    for y in range(screen.lines):
        row = [screen.buffer[y][x] for x in range(screen.columns)]
        letters = []
        for cell in row:
            key = look(cell)
            if key not in looks:
                looks[key] = LOOK_LETTERS[len(looks)]
            letters.append(looks[key])
        lines.append("|" + "".join(c.data for c in row) + "|")
        lines.append(":" + "".join(letters) + ":")
    return lines


def settle(pty):
    """Reads on until the program has written nothing for a while: the frame is whole."""
    quiet_since = time.monotonic()
    size = len(pty.output)
    while time.monotonic() - quiet_since < 0.3:
        pty.wait_for(lambda: True, "nothing")
        try:
            pty._read(0.05)
        except Exception:  # a timeout, or the end of the output
            pass
        if len(pty.output) != size:
            size, quiet_since = len(pty.output), time.monotonic()


def golden_name(term, lang, rows, cols, scheme):
    blinking = "-blinking" if scheme == BLINKING_SCHEME else ""
    return f"{term}-{'utf8' if lang != 'C' else 'c'}-{cols}x{rows}{blinking}.txt"


class GoldenScreensTest(unittest.TestCase):
    def run_script(self, term, lang, rows, cols, scheme):
        folder = temp_folder(self)
        write_file(os.path.join(folder, "INST.DAT"), scheme)
        os.mkdir(os.path.join(folder, "client"))
        # No print server: a printout ends in the printer's message, quickly.
        env = environment(folder, term=term, lang=lang, CUPS_SERVER=os.path.join(folder, "no-server.sock"),
                          CUPS_SERVERROOT=os.path.join(folder, "client"))
        pty = PtyTerm(CALCMAIN, cwd=folder, env=env, rows=rows, cols=cols)
        self.addCleanup(pty.close)
        at = Placed(pty, rows, cols)
        looks = {}
        lines = []
        for name, shown, keys in SCRIPT:
            pty.wait_for(lambda: shown(at), f"{name} on {term}", timeout=DEADLINE)
            settle(pty)
            self.assertTrue(shown(at), f"{name} on {term} changed after it was shown")
            lines += screen_text(pty, name, looks)
            pty.send(keys)
        self.assertEqual(pty.wait_end(DEADLINE), 0)
        legend = ["== looks"] + [f"{letter} {key}" for key, letter in looks.items()]
        return "\n".join(legend + lines) + "\n"

    def test_every_terminal_type_shows_the_golden_screens(self):
        with ThreadPoolExecutor(SIDE_BY_SIDE) as pool:
            runs = [(case, pool.submit(self.run_script, *case)) for case in CASES]
        for (term, lang, rows, cols, scheme), run in runs:
            path = os.path.join(GOLDENS, golden_name(term, lang, rows, cols, scheme))
            with self.subTest(golden=os.path.basename(path)):
                shown = run.result()
                if REBUILD:
                    os.makedirs(GOLDENS, exist_ok=True)
                    write_file(path, shown.encode("utf-8"))
                    continue
                with open(path, encoding="utf-8") as f:
                    golden = f.read()
                self.assertEqual(shown.splitlines(), golden.splitlines(), f"{path} differs")


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv.pop(1))
    if sys.argv[1:2] == ["--rebuild"]:
        REBUILD = True
        sys.argv.pop(1)
    unittest.main(verbosity=2)
