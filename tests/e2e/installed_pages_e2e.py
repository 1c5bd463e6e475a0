#!/usr/bin/python3
"""Installed programs started from an empty folder, through a real pseudo-terminal.

Usage: installed_pages_e2e.py BIN_DIR PAGES_SOURCE

monsetup from BIN_DIR is started in a new empty folder: it writes INST.DAT there, and
calcmain shows the three text pages on the profit screens, found in the installation's
share/vortellibus folder (BIN_DIR/../share/vortellibus); their lines are those of the pages
in PAGES_SOURCE. The handler's "PRINTER NOT READY!" never shows.
"""
import os
import sys

from pty_term import COLOUR_SCHEME, PtyTerm
from temp_folder import TempFolder

HANDLER_MESSAGE = "PRINTER NOT READY!"
# (profit menu answer, page, column of its lines)
PAGES = [("3", "CHARTASC", 2), ("1", "profasc", 13), ("2", "EVALASC", 2)]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def page_lines(source, name):
    with open(os.path.join(source, name), "rb") as f:
        return [line.decode("ascii") for line in f.read().split(b"\r\n")[:-1]]


def main():
    bindir, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = TempFolder("installed_pages_e2e.")
    work = folder.path
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    t = PtyTerm(os.path.join(bindir, "monsetup"), cwd=work, env=env)
    try:
        t.wait_for(lambda: t.text(10, 10, 39) == "ENTER M FOR MONOCHROME OR C FOR COLOR ?", "the monitor question")
        t.send("c\r")
        t.wait_for(lambda: "PRESS ANY KEY" in t.text(10, 16, 13), "the start message")
        t.send(" ")
        t.wait_for(lambda: t.text(11, 36, 9) == "Main Menu" and "What Number" in t.text(21, 15, 12), "the main menu")
        with open(os.path.join(work, "INST.DAT"), "rb") as f:
            check(f.read() == COLOUR_SCHEME,
                  "INST.DAT is written in the current folder")
        check(sorted(os.listdir(work)) == ["INST.DAT"], "the folder holds only INST.DAT: %s" % os.listdir(work))

        for answer, name, column in PAGES:
            lines = page_lines(source, name)
            t.send("2\r")
            t.wait_text(6, 34, "PROFIT MENU")
            t.send(answer + "\r")
            # The page's first three lines land in rows 1-3 from the page's column.
            want = [line[:80 - column + 1] for line in lines[:3]]
            try:
                t.wait_for(lambda: [t.text(r, column, len(want[r - 1])) for r in (1, 2, 3)] == want, f"{name} shown")
            except AssertionError as e:
                check(False, str(e))
                break
            check(HANDLER_MESSAGE not in "\n".join(t.screen.display), f"{name}: the handler's message shown")
            # Back to the main menu.
            if name == "CHARTASC":
                t.send("k")
                t.wait_text(6, 34, "PROFIT MENU")
                t.send("4\r")
            elif name == "profasc":
                t.send("\r")
                t.wait_text(22, 20, "1. CHECK ANOTHER ITEM")
                t.send("3\r")
            else:
                t.send("\r")
                t.wait_for(lambda: (t.screen.cursor.y, t.screen.cursor.x) == (10, 30), "the second column")
                t.send("\r")
                t.wait_text(23, 25, "1. START OVER")
                t.send("3\r")
            t.wait_for(lambda: t.text(11, 36, 9) == "Main Menu", f"the main menu after {name}")

        t.send("5\r")
        status = t.wait_end()
        check(status == 0, "calcmain ended with status %r after QUIT" % status)
    finally:
        t.close()
        folder.remove()
    if failures:
        sys.exit(1)
    print("installed pages e2e: ok")


if __name__ == "__main__":
    main()
