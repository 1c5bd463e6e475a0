#!/usr/bin/python3
"""Bad files on a real pseudo-terminal: the colour file and each text page missing, empty,
short, binary, one line of 100 MB, without a final line end, with CR-only line ends, with
NUL bytes and with terminal escape sequences; and a colour file that monsetup cannot write.
Each takes its own path to the main menu (or to monsetup's error report) without a crash,
and no byte of a file reaches the terminal raw.

usage: bad_files_e2e.py CALCMAIN MONSETUP [unittest arguments]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import termios

from e2e_cases import (HANDLER_MESSAGE, MARKERS, MOST_MEMORY_KB, PAGE_LIST, READ_LIMIT, BadFileCase, garbage,
                       page_lines, start_in)
from pty_term import COLOUR_SCHEME, CP437
from root_only import run_tests
from temp_folder import TempFolder

HUNDRED_MB = 100 * 1024 * 1024
# Two lines of the markers, each short enough for its row.
ESCAPE_LINES = [b"".join(MARKERS[:5]) + b"RED", b"".join(MARKERS[5:])]


def shown(line):
    """What a line without the control codes that act (bell, tab, line ends, moves) looks like."""
    return "".join(CP437[b] for b in line)


class ColourFileTest(BadFileCase):
    """calcmain started on its own with a bad "INST.DAT"."""

    def check(self, what, data, path, lang="C.UTF-8"):
        t = self.start(self.folder({"INST.DAT": data}), lang=lang,
                       term="xterm-256color" if lang != "C" else "vt100")
        if path == "handler":
            # Raised before any colour pair is set: the message in the colours of the start.
            self.wait_handler(t, what)
            self.assertTrue(t.blank_but(23), what)
            self.assertEqual(t.colours(23, 15), ("white", "black"), what)
            t.send("k")
            self.wait_main_menu(t, what)
        else:
            self.wait_main_menu(t, what, visible=path == "menu")
            self.assertNotIn(HANDLER_MESSAGE, bytes(t.output).decode("utf-8", "replace"), what)
        return t

    def test_missing_empty_and_short_go_through_the_handler(self):
        for what, data in [("missing", None), ("empty", b""), ("only blanks and line ends", b"  \r\n \n"),
                           ("seven numbers", COLOUR_SCHEME[:COLOUR_SCHEME.index(b" 9 \r\n 0")]),
                           ("an end-of-file byte after four", COLOUR_SCHEME[:20] + b"\x1a" + COLOUR_SCHEME[20:])]:
            with self.subTest(what):
                self.quit(self.check(what, data, "handler"), what)

    def test_odd_but_whole_files_give_the_colours(self):
        lines = COLOUR_SCHEME.split(b"\r\n")[:8]
        for what, data in [
            ("no final line end", b"\r\n".join(lines)),
            ("CR-only line ends", b"\r".join(lines) + b"\r"),
            ("NUL bytes after the numbers", b"".join(l.rstrip() + b"\x00 \r\n" for l in lines)),
            ("escape sequences in place of a 0", ESCAPE_LINES[0] + b"\r\n" + b"\r\n".join(lines[1:]) + b"\r\n"),
            ("escape sequences after the numbers", COLOUR_SCHEME + b"".join(ESCAPE_LINES) * 100),
        ]:
            with self.subTest(what):
                self.quit(self.check(what, data, "menu"), what)

    def test_binary_gives_all_zeros(self):
        # No blank, comma, line end, end-of-file byte, digit or sign: eight numbers that are
        # not numbers, each 0, so every pair is black on black.
        data = garbage(8192, 1, exclude=b" ,\r\n\x1a\t0123456789+-.&")
        self.quit(self.check("binary", data, "invisible"), "binary")

    def test_a_long_line_is_read_up_to_the_bound_and_never_held_whole(self):
        numbers = b"0 9 4 7 15 9 19 9\r\n"
        for what, blanks, path in [("a line up to the bound", READ_LIMIT - len(numbers), "menu"),
                                   ("the last number past the bound", READ_LIMIT - len(numbers) + 3, "handler"),
                                   ("100 MB line", HUNDRED_MB, "handler")]:
            with self.subTest(what):
                t = self.check(what, b" " * blanks + numbers, path)
                self.assertLess(t.peak_memory_kib(), MOST_MEMORY_KB, what)
                self.quit(t, what)


class TextPageTest(BadFileCase):
    """Each profit page chosen from the profit menu with a bad file."""

    def open_page(self, page, data, lang="C.UTF-8"):
        t = self.start(self.folder({page.name: data}), lang=lang,
                       term="xterm-256color" if lang != "C" else "vt100")
        self.wait_main_menu(t, page.name)
        t.send("2\r")
        t.wait_text(6, 34, "PROFIT MENU")
        t.send(page.answer + "\r")
        return t

    def test_missing_empty_short_or_cr_only_go_through_the_handler_on_a_blank_screen(self):
        for page in PAGE_LIST:
            lines = page_lines(page.name)
            for what, data in [("missing", None), ("empty", b""),
                               ("a line short", b"\r\n".join(lines[:-1]) + b"\r\n"),
                               ("a line short, no final line end", b"\r\n".join(lines[:-1])),
                               ("CR-only line ends, one line", b"\r".join(lines) + b"\r")]:
                what = f"{page.name} {what}"
                with self.subTest(what):
                    t = self.open_page(page, data)
                    self.wait_handler(t, what)
                    self.assertTrue(t.blank_but(23), f"{what}: more than the message\n{t.dump()}")
                    t.send("k")
                    self.wait_main_menu(t, what)
                    self.quit(t, what)

    def show(self, page, what, data, lang="C.UTF-8"):
        t = self.open_page(page, data, lang)
        t.wait_for(lambda: page.open_shown(t), f"{what}: the page")
        self.assertNotIn(HANDLER_MESSAGE, t.dump(), what)
        return t

    def leave_and_quit(self, t, page, what, lang="C.UTF-8"):
        page.leave(t)
        self.wait_main_menu(t, what)
        self.quit(t, what, lang)

    def test_odd_lines_are_shown_as_glyphs(self):
        for page in PAGE_LIST:
            lines = page_lines(page.name)
            # Rows 3 and 4 of the page carry the odd bytes.
            cases = [
                ("no final line end", b"\r\n".join(lines), None),
                ("NUL bytes", b"\r\n".join(lines[:2] + [b"NUL\x00BYTE\x00", b"\x00"] + lines[4:]) + b"\r\n",
                 ["NUL BYTE ", " "]),
                ("escape sequences", b"\r\n".join(lines[:2] + ESCAPE_LINES + lines[4:]) + b"\r\n",
                 [shown(line.replace(b"\x07", b"")) for line in ESCAPE_LINES]),  # code 7 sounds the bell
            ]
            for what, data, rows in cases:
                for lang in ("C.UTF-8", "C"):
                    what_here = f"{page.name} {what} {lang}"
                    with self.subTest(what_here):
                        t = self.show(page, what_here, data, lang)
                        if rows is None:  # the last line, without its line end, is shown in its row
                            last = lines[-1].decode("ascii")[:20]
                            self.assertEqual(t.text(page.lines, page.column, len(last)), last, what_here)
                        elif lang != "C":
                            for row, expected in zip((3, 4), rows):
                                self.assertEqual(t.text(row, page.column - 1, len(expected) + 1),
                                                 " " + expected, what_here)
                            red = t.cell(3, page.column + rows[0].find("RED"))
                            self.assertNotEqual(red.fg, "red", what_here)
                        self.leave_and_quit(t, page, what_here, lang)

    def test_binary_is_shown_without_a_raw_byte(self):
        for page in PAGE_LIST:
            # Lines of every byte value but the line feed, and one more line than the page reads.
            data = b"\n".join(garbage(70, seed, exclude=b"\n") for seed in range(page.lines + 1))
            for lang in ("C.UTF-8", "C"):
                what = f"{page.name} binary {lang}"
                with self.subTest(what):
                    t = self.show(page, what, data, lang)
                    self.leave_and_quit(t, page, what, lang)

    def test_a_long_first_line_keeps_the_page_small_and_past_the_bound_ends_it(self):
        for page in PAGE_LIST:
            lines = page_lines(page.name)
            rest = b"\r\n" + b"\r\n".join(lines[1:]) + b"\r\n"
            # Up to the bound the lines after the long one are read; past it the page is short.
            for what, size, shown in [("up to the bound", READ_LIMIT - len(rest), True),
                                      ("that puts the last line past the bound",
                                       READ_LIMIT - len(rest) + len(lines[-1]) + 2, False),
                                      ("of 100 MB", HUNDRED_MB, False)]:
                what = f"{page.name} with a first line {what}"
                path = os.path.join(self.tmp, page.name)
                with open(path, "wb") as f:  # written in pieces, never held whole here either
                    piece = b"LONG LINE " * 1024 * 1024
                    for _ in range(size // len(piece)):
                        f.write(piece)
                    f.write(piece[:size % len(piece)] + rest)
                with self.subTest(what):
                    folder = self.folder({})
                    shutil.move(path, os.path.join(folder, page.name))
                    t = self.start(folder)
                    self.wait_main_menu(t, what)
                    t.send("2\r")
                    t.wait_text(6, 34, "PROFIT MENU")
                    t.send(page.answer + "\r")
                    if shown:
                        t.wait_for(lambda: page.open_shown(t), f"{what}: the page", timeout=60)
                        self.assertLess(t.peak_memory_kib(), MOST_MEMORY_KB, what)
                        # The lines after the long one are still in their rows.
                        second = lines[1].decode("ascii").rstrip()
                        if second:
                            self.assertEqual(t.text(2, page.column, len(second)), second, what)
                        self.leave_and_quit(t, page, what)
                    else:
                        self.wait_handler(t, what)
                        self.assertLess(t.peak_memory_kib(), MOST_MEMORY_KB, what)
                        t.send("k")
                        self.wait_main_menu(t, what)
                        self.quit(t, what)
                    shutil.rmtree(folder)


def namespace_available():
    """Whether a private mount namespace with a tmpfs can be had (root, or the right to)."""
    try:
        with TempFolder() as probe:
            done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                                   'mount -t tmpfs -o size=4k tmpfs "$0"', probe.path],
                                  capture_output=True, timeout=30)
        return done.returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


class UnwritableColourFileCase(BadFileCase):
    """monsetup in a folder where "INST.DAT" cannot be written: its error report, shown after
    the terminal is put back, an error status, and no file of its own left behind."""

    def run_monsetup(self, setup, keys="", namespace=True):
        """monsetup, with calcmain beside it, in a folder prepared by the shell lines of setup
        (in a mount namespace of its own). Returns the terminal, its line settings at the end,
        and what the folder held then: its names and the colour file, or None."""
        bindir, work, left = (os.path.join(self.tmp, name) for name in ("bin", "work", "left"))
        for folder in (bindir, work, left):
            os.makedirs(folder)
        for program in (self.monsetup, self.calcmain):
            shutil.copy2(program, bindir)
        script = (f'set -e; cd "$0"; {setup}; cd "$0"; set +e; "$1"; status=$?; '
                  f'ls -A > "$2/names"; cp INST.DAT "$2/" 2>/dev/null; exit $status')
        args = ["-c", script, work, os.path.join(bindir, "monsetup"), left]
        if namespace:
            t = start_in("unshare", work, ["-m", "--propagation", "private", "sh"] + args)
        else:
            t = start_in("/bin/sh", work, args)
        self.addCleanup(t.close)
        if keys:
            t.wait_for(lambda: "ENTER M FOR MONOCHROME OR C FOR COLOR ?" in t.text(10, 10, 39), "the question")
            t.send(keys)
        modes = t.end_modes(timeout=30)
        with open(os.path.join(left, "names")) as f:
            names = f.read().split()
        colour_file = None
        if os.path.exists(os.path.join(left, "INST.DAT")):
            with open(os.path.join(left, "INST.DAT"), "rb") as f:
                colour_file = f.read()
        return t, modes, (names, colour_file)

    def assertReported(self, t, modes, code, what):
        self.assertEqual(t.child.exitstatus, 1, what)
        self.assertIsNone(t.child.signalstatus, what)
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON, f"{what}: line settings")
        out = bytes(t.output)
        # When the question was drawn, the report comes after its screen was left.
        after = 0
        if out.rfind(b"\x1b[?1049h") >= 0:
            after = out.rfind(b"\x1b[?1049l")
            self.assertGreater(after, out.rfind(b"\x1b[?1049h"), what)
        report = re.search(rb"Error %d  at pgm-ctr: \d+ " % code, out[after:])
        self.assertIsNotNone(report, f"{what}: no report after the terminal was put back: {out[-300:]!r}")
        self.assertIn(f"Error {code}  at pgm-ctr:", t.dump(), what)
        self.assertFalse(t.screen.cursor.hidden, what)

    def need_namespace(self):
        if not namespace_available():
            self.skipTest("no private mount namespace here (needs root or user namespaces): "
                          "no read-only or small file system can be made")


class UnwritableColourFileTest(UnwritableColourFileCase):
    def test_file_size_limit(self):
        t, modes, found = self.run_monsetup("ulimit -f 0", namespace=False)
        self.assertReported(t, modes, 61, "file size limit")
        self.assertEqual(found, ([], None))


class MountedColourFileTest(UnwritableColourFileCase):
    """Read-only and full file systems, mounted in a namespace of its own: root only."""

    def test_read_only_folder(self):
        self.need_namespace()
        read_only = 'mount --bind . .; mount -o remount,bind,ro "$0"'
        for what, setup, left in [("read-only folder", read_only, ([], None)),
                                  ("read-only folder with a colour file", f"printf stale > INST.DAT; {read_only}",
                                   (["INST.DAT"], b"stale"))]:
            with self.subTest(what):
                t, modes, found = self.run_monsetup(setup)
                self.assertReported(t, modes, 70, what)
                self.assertEqual(found, left, what)
            self.doCleanups()
            self.setUp()

    def test_full_disk(self):
        self.need_namespace()
        t, modes, found = self.run_monsetup(
            'mount -t tmpfs -o size=16k tmpfs "$0"; cd "$0"; dd if=/dev/zero of=filler bs=4k 2>/dev/null || true')
        self.assertReported(t, modes, 61, "full disk")
        self.assertEqual(found, (["filler"], None))

    def test_disk_too_small_for_the_chosen_set(self):
        # One page of room: the default set is written; the chosen set needs a second page
        # while the first is still there. The default set stays.
        self.need_namespace()
        t, modes, found = self.run_monsetup('mount -t tmpfs -o size=4k tmpfs "$0"', keys="m\r")
        self.assertReported(t, modes, 61, "small disk")
        self.assertEqual(found, (["INST.DAT"], COLOUR_SCHEME))


if __name__ == "__main__":
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)  # as a shell leaves it for the programs it starts
    BadFileCase.calcmain, BadFileCase.monsetup = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    run_tests(sys.argv[3:], [MountedColourFileTest], "mounting read-only and full file systems")
