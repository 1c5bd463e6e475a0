#!/usr/bin/python3
"""End-to-end tests of the terminal: the programs run on a real pseudo-terminal and their
output is read back through a terminal emulator.

usage: terminal_e2e.py CALCMAIN TERMINAL_DRIVER [unittest arguments]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

from e2e_cases import TerminalTestCase
from pty_term import CP437
from temp_folder import temp_folder

CALCMAIN = None
DRIVER = None


class CalcmainTest(TerminalTestCase):
    def test_menu_colours_instructions_and_quit(self):
        pty = self.start(CALCMAIN)
        self.wait_main_menu(pty)
        # The normal pair is white on blue, the highlighted choices red on light grey.
        for col in range(36, 45):
            self.assertEqual((pty.cell(11, col).fg, pty.cell(11, col).bg), ("brightwhite", "blue"))
        for row, choice in zip(range(14, 19), ["1. ADDING MACHINE", "2. PROFIT MENU", "3. CHECKBOOK",
                                               "4. INSTRUCTIONS", "5. QUIT"]):
            self.assertEqual(pty.text(row, 32, len(choice)), choice)
            for col in range(29, 52):
                self.assertEqual((pty.cell(row, col).fg, pty.cell(row, col).bg), ("red", "white"), (row, col))
        self.assertEqual(pty.text(13, 27, 3), "╔══")
        self.assertEqual(pty.text(19, 53, 1), "╝")
        self.assertEqual(pty.text(25, 23, 9), "(C) Holva")
        self.assertEqual((pty.cell(25, 23).fg, pty.cell(25, 23).bg), ("black", "blue"))
        self.assertEqual(pty.text(21, 15, 12), "What Number ")

        pty.send("4\r")
        pty.wait_text(1, 1, " * ADDITION AND SUBTRACTION")
        self.assertTrue(pty.screen.cursor.hidden)
        pty.send("x")
        pty.wait_text(2, 1, "*ADD/SUBTRACT CONT'D")
        pty.send("\x1b")  # a lone Esc is a key too
        pty.wait_text(2, 1, "*PERCENT")
        pty.send("\x1bOA")  # Up, as the terminal sends it in keypad mode
        self.wait_main_menu(pty)

        pty.send("\x1b[D5\r")  # Left in the other cursor key mode does nothing on an empty line
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)

    def test_window_too_small_asks_for_more_room(self):
        pty = self.start(CALCMAIN)
        self.wait_main_menu(pty)
        pty.resize(20, 70)
        pty.wait_text(1, 1, "Please enlarge the window to at least 80x25")
        pty.resize(30, 100)
        self.wait_main_menu(pty, top=2, left=10)
        self.assertEqual(pty.text(15, 37, 1), "╔")
        self.assertEqual(pty.text(3, 1, 100).strip(), "", "the request is left behind")
        pty.send("5\r")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)

    def test_resuming_after_suspend_repaints_everything(self):
        pty = self.start(CALCMAIN)
        self.wait_main_menu(pty)
        pty.screen.reset()  # forget what is shown: only a full repaint brings the menu back
        # The pty's process group has no job control, so the stop itself is skipped and the
        # program goes straight on to resuming.
        pty.send("\x1a")
        self.wait_main_menu(pty)
        self.assertEqual(pty.text(13, 27, 1), "╔")
        pty.send("5\r")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)

    def test_unknown_terminal_type_ends_with_a_message(self):
        for term, message in [("nonexistent-term", b'calcmain: cannot use the terminal type "nonexistent-term"; '
                                                   b'is TERM set to a known terminal type?'),
                              (None, b"calcmain: cannot use the terminal: TERM is not set")]:
            with self.subTest(term=term):
                pty = self.start(CALCMAIN, term=term)
                modes = pty.end_modes()
                self.assertIsNone(pty.child.signalstatus, "ended by a signal (an abort dumps core)")
                self.assertEqual(pty.child.exitstatus, 1)
                self.assertIn(message, bytes(pty.output))
                self.assertNotIn(b"terminate called", bytes(pty.output))
                self.assertRestored(pty, modes, alternate_screen=False)

    def test_each_frame_reaches_the_terminal_in_one_write(self):
        # Many small writes show a frame piece by piece on a slow line.
        if shutil.which("strace") is None or subprocess.run(
                ["strace", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
            self.skipTest("strace cannot trace here")
        trace = os.path.join(temp_folder(self), "writes")
        pty = self.start("strace", "-y", "-xx", "-s", "1000000", "-e", "trace=write", "-o", trace, CALCMAIN)
        self.wait_main_menu(pty)
        pty.send("4\r")
        pty.wait_text(1, 1, " * ADDITION AND SUBTRACTION")
        pty.send("xxx")  # through the three pages back to the menu
        self.wait_main_menu(pty)
        pty.send("5\r")
        pty.wait_end()
        writes = []  # to the terminal, not to the batch in memory
        unhex = lambda text: bytes.fromhex(text.replace("\\x", ""))
        with open(trace) as f:
            for line in f:
                found = re.match(r'write\(\d+<((?:\\x[0-9a-f]{2})*)>[^,]*, "((?:\\x[0-9a-f]{2})*)"', line)
                if found and unhex(found.group(1)).startswith(b"/dev/pts/"):
                    writes.append(unhex(found.group(2)))
        # The whole menu with the cursor shown after the prompt, and the whole instruction page.
        for first, last in [(b"HOLVARINE SOFTWARE", b"\x1b[?25h"),
                            (b"ADDITION AND SUBTRACTION", b"PRESS ANY KEY TO CONTINUE")]:
            holding = [w for w in writes if first in w]
            self.assertTrue(holding, f"no write holds {first!r}")
            for w in holding:
                self.assertIn(last, w[w.index(first):], f"{first!r} and {last!r} came in separate writes")

    def test_terminal_without_colours_or_unicode(self):
        pty = self.start(CALCMAIN, term="vt100", lang="C")
        self.wait_main_menu(pty)
        # White on blue shows bright, red on light grey reversed, box lines from the line-drawing set.
        self.assertTrue(pty.cell(11, 36).bold)
        self.assertFalse(pty.cell(11, 36).reverse)
        self.assertTrue(pty.cell(14, 32).reverse)
        self.assertEqual(pty.text(13, 27, 3), "┌──")
        self.assertEqual(pty.text(14, 27, 1), "│")
        pty.send("5\r")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes, alternate_screen=False)  # a vt100 has no alternate screen


class TerminalDriverTest(TerminalTestCase):
    def test_hand_over_keeps_the_screen_for_the_next_program(self):
        pty = self.start(DRIVER, "handover")
        pty.wait_text(5, 1, "FIRST PROGRAM")
        pty.send("k")
        pty.wait_for(lambda: pty.text(8, 1, 6) == "MODES ", "the second program")
        # The first program left its modes as it found them and never left the alternate screen.
        self.assertEqual(pty.text(7, 1, 14), "SECOND PROGRAM")
        self.assertEqual(pty.text(8, 1, 14), "MODES RESTORED")
        self.assertEqual(pty.text(5, 1, 13), "FIRST PROGRAM")
        first_exit = bytes(pty.output).find(b"\x1b[?1049l")
        self.assertEqual(first_exit, -1, "the alternate screen was left at the hand-over")
        pty.send("k")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)

    def test_every_code_shows_as_its_glyph(self):
        pty = self.start(DRIVER, "glyphs")
        pty.wait_for(lambda: pty.text(4, 64, 1) == CP437[255] and pty.text(4, 63, 1) == CP437[254], "the codes")
        shown = "".join(pty.text(row, 1, 64) for row in range(1, 5))
        self.assertEqual(shown, CP437)
        self.assertEqual(pty.text(5, 1, 80).strip(), "")
        pty.send("k")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)

    def test_without_unicode_every_code_takes_one_printable_cell(self):
        pty = self.start(DRIVER, "glyphs", term="vt100", lang="C")
        pty.wait_for(lambda: pty.text(4, 63, 1) != " ", "the codes")  # code 255 after it is a blank
        shown = "".join(pty.text(row, 1, 64) for row in range(1, 5))
        self.assertEqual(len(shown), 256)
        self.assertTrue(all(c.isprintable() for c in shown), repr(shown))
        self.assertEqual(shown[32:127], CP437[32:127])
        self.assertEqual(shown[179] + shown[196] + shown[201] + shown[205], "│─┌─")
        self.assertEqual("".join(pty.text(row, 65, 16) for row in range(1, 5)).strip(), "")
        pty.send("k")
        modes = pty.end_modes()
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes, alternate_screen=False)

    def test_scrolled_rows_show_as_scrolled(self):
        for term, lang in [("xterm-256color", "C.UTF-8"), ("vt100", "C")]:
            with self.subTest(term=term):
                pty = self.start(DRIVER, "scroll", term=term, lang=lang)
                pty.wait_text(25, 1, "STATUS")
                for first in range(2, 5):
                    pty.send("k")
                    pty.wait_text(24, 1, f"LINE {first + 23} ")
                    expected = [f"LINE {n}" for n in range(first, first + 24)] + ["STATUS"]
                    self.assertEqual([line.rstrip() for line in pty.screen.display], expected)
                pty.send("k")
                pty.wait_end()
                self.assertEqual(pty.child.exitstatus, 0)

    def test_crash_restores_the_terminal(self):
        pty = self.start(DRIVER, "crash")
        pty.wait_text(5, 1, "ABOUT TO CRASH")
        pty.send("k")
        modes = pty.end_modes()
        self.assertEqual(pty.child.signalstatus, signal.SIGABRT)
        self.assertRestored(pty, modes)


if __name__ == "__main__":
    CALCMAIN, DRIVER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
