#!/usr/bin/python3
"""monsetup and calcmain through a real pseudo-terminal.

Usage: launcher_e2e.py BUILD_DIR

1. monsetup, "c", a key: calcmain's main menu appears in white on blue, and between the
   start message and the menu the terminal never shows a blank screen or leaves the
   alternate screen.
2. monsetup without a calcmain beside it: after the key the terminal is restored and
   "Error 53" follows, with a non-zero exit status.
"""
import os
import re
import shutil
import sys

from pty_term import COLOUR_SCHEME, PtyTerm
from temp_folder import TempFolder

ROWS, COLS = 25, 80
# Sequences that switch between the normal and the alternate screen.
SCREEN_SWITCH = re.compile(rb"\x1b\[\?(1049|1047|47)[hl]")
LEAVE_ALTERNATE = re.compile(rb"\x1b\[\?(1049|1047|47)l")


def start(program, cwd):
    """monsetup on a pseudo-terminal."""
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return PtyTerm(program, cwd=cwd, env=env, rows=ROWS, cols=COLS)


def is_blue(colour):
    return colour in ("blue", "0000ee", "0000ff", "000080", "5c5cff")


def is_white(colour, bold):
    return colour in ("white", "brightwhite", "ffffff", "e5e5e5") and (bold or colour != "white")


failures = []


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def colour_answer_reaches_main_menu(build):
    folder = TempFolder("launcher_e2e.")
    work = folder.path
    try:
        t = start(os.path.join(build, "monsetup"), work)
        t.wait_for(lambda: t.text(10, 10, 39) == "ENTER M FOR MONOCHROME OR C FOR COLOR ?", "the monitor question")
        check(t.text(8, 10, 15) == "TYPE OF MONITOR", "question at row 8:\n" + t.dump())
        t.child.send("c\r")
        message = "PRESS ANY KEY TO START THE VORTELLIBUS ADDING MACHINE"
        t.wait_for(lambda: t.text(10, 16, len(message)) == message and is_blue(t.colours(1, 1)[1]), "the start message in white on blue")
        fg, bg = t.colours(10, 16)
        check(is_blue(bg) and is_white(fg, t.screen.buffer[9][15].bold), "start message colours %s on %s" % (fg, bg))

        before = len(t.output)
        blank_seen = []
        t.watch = lambda: blank_seen.append(True) if t.blank_but() else None
        t.child.send(" ")
        t.wait_for(lambda: t.text(11, 36, 9) == "Main Menu" and "What Number" in t.text(21, 15, 12), "the main menu")
        t.watch = None
        handover = t.output[before:]
        check(not blank_seen, "a blank screen was shown between the start message and the main menu")
        check(SCREEN_SWITCH.search(handover) is None, "the terminal switched screens during the hand-over")
        fg, bg = t.colours(21, 15)
        check(is_blue(bg) and is_white(fg, t.screen.buffer[20][14].bold), "main menu prompt colours %s on %s" % (fg, bg))
        check(is_blue(t.colours(1, 1)[1]) and is_blue(t.colours(24, 80)[1]), "main menu background is blue: %s %s" % (t.colours(1, 1), t.colours(24, 80)))

        with open(os.path.join(work, "INST.DAT"), "rb") as f:
            check(f.read() == COLOUR_SCHEME, "INST.DAT holds the colour set")
        t.child.send("5\r")
        status = t.wait_end()
        check(status == 0, "calcmain ended with status %r after QUIT" % status)
    finally:
        folder.remove()


def missing_calcmain_reports_error_53(build):
    folder = TempFolder("launcher_e2e.")
    root = folder.path
    try:
        bindir, work = os.path.join(root, "bin"), os.path.join(root, "work")
        os.makedirs(bindir)
        os.makedirs(work)
        shutil.copy2(os.path.join(build, "monsetup"), bindir)
        # A calcmain in the current folder must not be started instead.
        shutil.copy2(os.path.join(build, "calcmain"), work)
        t = start(os.path.join(bindir, "monsetup"), work)
        t.wait_for(lambda: "ENTER M FOR MONOCHROME OR C FOR COLOR ?" in t.text(10, 10, 39), "the monitor question")
        t.child.send("c\r")
        t.wait_for(lambda: "PRESS ANY KEY" in t.text(10, 16, 13), "the start message")
        t.child.send("x")
        status = t.wait_end()
        check(status not in (0, None), "exit status %r is not an error" % status)
        leaves = list(LEAVE_ALTERNATE.finditer(t.output))
        check(leaves, "the terminal was not restored")
        after = t.output[leaves[-1].end():] if leaves else t.output
        check(re.search(rb"Error 53  at pgm-ctr: \d+", after) is not None,
              "no 'Error 53' after the terminal was restored: %r" % after[-200:])
    finally:
        folder.remove()


def main():
    build = os.path.abspath(sys.argv[1])
    colour_answer_reaches_main_menu(build)
    missing_calcmain_reports_error_53(build)
    if failures:
        sys.exit(1)
    print("launcher e2e: ok")


if __name__ == "__main__":
    main()
