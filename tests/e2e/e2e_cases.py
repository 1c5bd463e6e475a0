"""Test cases more than one end-to-end script builds on: a program in a folder of its own with
the terminal checked at its end, a working folder with bad files, and the checks of a script
that is not a unittest."""
import os
import random
import re
import shutil
import sys
import termios
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm, environment, read_file, write_file
from temp_folder import TempFolder, temp_folder


PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "profit", "pages")
PAGE_NAMES = ("CHARTASC", "profasc", "EVALASC")
HANDLER_MESSAGE = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"
# The most bytes read from one file; past them the file counts as ended.
READ_LIMIT = 1024 * 1024
# Far below the 100 MB of the longest file: such a file is never held whole.
MOST_MEMORY_KB = 32 * 1024

# Sequences a file might hold to act on the terminal: a window title, a colour, a clear, the
# alternate screen left, the clipboard, a status query, and the 8-bit CSI. Their parameters
# are written as the programs never write theirs, so that any of them seen was the file's.
MARKERS = [b"\x1b]2;PWNED\x07", b"\x1b]0;PWNED\x1b\\", b"\x1b[031;047m", b"\x1b[02J", b"\x1b[?01049l",
           b"\x1b]52;c;UFdORUQ=\x07", b"\x1bP+q544e\x1b\\", b"\x1b[06n", b"\x9b031m"]
# Control codes the terminal library itself sends: bell, backspace, tab, line feed, return, escape.
LIBRARY_CONTROLS = {7, 8, 9, 10, 13, 27}


class TerminalTestCase(unittest.TestCase):
    def start(self, program, *args, folder=None, term="xterm-256color", lang="C.UTF-8", rows=25, cols=80,
              scheme=COLOUR_SCHEME):
        """The program in a folder of its own (or the one given), with the colour file, a terminal
        type and a locale."""
        if folder is None:
            folder = temp_folder(self)
            if scheme is not None:
                write_file(os.path.join(folder, "INST.DAT"), scheme)
        pty = PtyTerm(program, args, cwd=folder, env=environment(folder, term=term, lang=lang), rows=rows, cols=cols)
        self.addCleanup(pty.close)
        return pty

    def assertRestored(self, pty, modes, alternate_screen=True):
        """The terminal is as the shell left it: normal screen, cursor shown, line input and echo."""
        out = bytes(pty.output)
        if alternate_screen:
            self.assertIn(b"\x1b[?1049l", out[-200:], "alternate screen not left at the end")
            self.assertGreater(out.rfind(b"\x1b[?1049l"), out.rfind(b"\x1b[?1049h"))
        self.assertFalse(pty.screen.cursor.hidden, "cursor left hidden")
        self.assertTrue(modes[3] & termios.ECHO, "echo left off")
        self.assertTrue(modes[3] & termios.ICANON, "line input left off")
        self.assertTrue(modes[0] & termios.IXON, "flow control left off")

    def wait_main_menu(self, pty, top=0, left=0):
        # The frame is complete when the cursor shows after the prompt. In a larger window
        # the screen stands top rows down and left columns in.
        pty.wait_for(lambda: pty.text(top + 11, left + 36, 9) == "Main Menu" and not pty.screen.cursor.hidden
                     and (pty.screen.cursor.y, pty.screen.cursor.x) == (top + 20, left + 26), "the main menu")


def fail(message):
    raise AssertionError(message)


def run_checks(checks, what):
    """Runs every (name, check) in turn: a failed one is said and the next one runs; the script
    ends with status 1 if any failed, else says what held."""
    failed = False
    for name, check in checks:
        try:
            check()
        except AssertionError as e:
            print("FAIL: %s: %s" % (name, e))
            failed = True
    if failed:
        sys.exit(1)
    print("%s: ok" % what)


def processes(where):
    """The ids of the processes but this one for which where(pid) holds; one that ends while it
    is looked at is not counted."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            if where(pid):
                found.append(int(pid))
        except OSError:
            pass
    return found


def cmdline(pid):
    return read_file("/proc/%s/cmdline" % pid)


def garbage(size, seed, exclude=b""):
    """Bytes of every value but the excluded ones, the same for the same seed."""
    values = [b for b in range(256) if b not in exclude]
    rng = random.Random(seed)
    return bytes(rng.choice(values) for _ in range(size))


def page_lines(name):
    with open(os.path.join(PAGES, name), "rb") as f:
        return f.read().split(b"\r\n")[:-1]


class Page:
    def __init__(self, name, answer, lines, column, open_shown, leave):
        self.name, self.answer, self.lines, self.column = name, answer, lines, column
        self.open_shown, self.leave = open_shown, leave


def chart_leave(t):
    t.send("k")
    t.wait_text(6, 34, "PROFIT MENU")
    t.send("4\r")


def price_leave(t):
    t.send("\r")
    t.wait_text(22, 20, "1. CHECK ANOTHER ITEM")
    t.send("3\r")


def evaluation_leave(t):
    t.send("\r")
    t.wait_for(lambda: t.cursor_at(11, 31), "the second column")
    t.send("\r")
    t.wait_text(23, 25, "1. START OVER")
    t.send("3\r")


PAGE_LIST = [
    Page("CHARTASC", "3", 24, 2, lambda t: t.text(24, 27, 25) == "PRESS ANY KEY TO CONTINUE", chart_leave),
    Page("profasc", "1", 20, 13, lambda t: t.text(23, 5, 28) == "Cost of Item Limit is 833.00" and t.cursor_at(20, 28),
         price_leave),
    Page("EVALASC", "2", 22, 2, lambda t: t.cursor_at(11, 8) and not t.screen.cursor.hidden, evaluation_leave),
]


def start_in(program, folder, args=(), term="xterm-256color", lang="C.UTF-8"):
    """A program on a pty in the working folder."""
    return PtyTerm(program, args, cwd=folder, env=environment(folder, term=term, lang=lang))


class BadFileCase(unittest.TestCase):
    """calcmain in working folders with the colour file and the shipped pages, some of them bad."""
    calcmain = None
    monsetup = None

    def setUp(self):
        self.tmp = temp_folder(self)

    def folder(self, files):
        """A working folder with the colour file and the shipped pages, changed by files
        (name: bytes, or None for a file that is not there)."""
        folder = TempFolder(parent=self.tmp).path
        for name in ("profasc", "CHARTASC", "EVALASC"):
            shutil.copy(os.path.join(PAGES, name), folder)
        with open(os.path.join(folder, "INST.DAT"), "wb") as f:
            f.write(COLOUR_SCHEME)
        for name, data in files.items():
            path = os.path.join(folder, name)
            if data is None:
                os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        return folder

    def start(self, folder, **kwargs):
        t = start_in(self.calcmain, folder, **kwargs)
        self.addCleanup(t.close)
        return t

    def wait_main_menu(self, t, what, visible=True):
        coloured = t.child.env["TERM"] != "vt100"
        if visible:
            t.wait_for(lambda: t.text(11, 36, 9) == "Main Menu" and t.cursor_at(21, 27) and not t.screen.cursor.hidden,
                       f"{what}: the main menu")
            if coloured:
                self.assertEqual(t.colours(11, 36), ("brightwhite", "blue"), what)
        else:
            t.wait_for(lambda: t.cursor_at(21, 27) and not t.screen.cursor.hidden, f"{what}: the main menu prompt")
            self.assertTrue(t.blank_but(), f"{what}: black on black shows nothing\n{t.dump()}")

    def wait_handler(self, t, what):
        t.wait_for(lambda: t.text(23, 15, len(HANDLER_MESSAGE)) == HANDLER_MESSAGE, f"{what}: the handler's message")

    def quit(self, t, what, lang="C.UTF-8"):
        """QUIT from the main menu: a normal end, the terminal put back, no file byte raw."""
        t.send("5\r")
        modes = t.end_modes(timeout=60)
        self.assertIsNone(t.child.signalstatus, what)
        self.assertEqual(t.child.exitstatus, 0, what)
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON, f"{what}: line settings")
        self.assertFalse(t.screen.cursor.hidden, what)
        self.assertNoFileBytes(bytes(t.output), t, what, lang)

    def assertNoFileBytes(self, out, t, what, lang):
        for marker in MARKERS:
            self.assertFalse(marker in out, f"{what}: {marker!r} sent")
        self.assertNotIn("PWNED", t.screen.title, what)
        controls = {b for b in out if b < 32} - LIBRARY_CONTROLS
        if lang == "C":
            controls -= {14, 15}  # shifts to and from the line-drawing set
            self.assertTrue(all(b < 128 for b in out), f"{what}: 8-bit bytes sent to a 7-bit terminal")
        else:
            text = out.decode("utf-8")  # raises on bytes that are not whole characters
            self.assertFalse([c for c in text if "\x80" <= c <= "\x9f"], f"{what}: C1 controls sent")
        self.assertEqual(controls, set(), f"{what}: control bytes sent")
        # The library's only string sequence puts the colours back (OSC 104).
        for osc in re.finditer(rb"\x1b\]", out):
            self.assertEqual(out[osc.start():osc.start() + 7], b"\x1b]104\x07", what)
