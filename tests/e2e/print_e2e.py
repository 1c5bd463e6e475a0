#!/usr/bin/python3
"""Printing the tape from the real calcmain, through a private print scheduler.

Usage: print_e2e.py CALCMAIN

The scheduler (tests/cups/private-cupsd.sh) runs in a folder of its own with one queue that
files each printout as a text file; the machine's own printer settings are kept out.

1. Main menu 1, three amounts, "/", sub menu 5 and a label: the printout holds exactly the
   label, an empty line, the amount line, an empty line and the total line with today's
   date, each ended by CR LF, and the screen is back at the sub menu.
2. The queue stopped, then rejecting jobs: each time 5 and a label show "PRINTER NOT
   READY!     PRESS ANY KEY WHEN READY", nothing is printed, and a key returns to the sub
   menu. With the queue put right, 5 prints again.
"""
import os
import subprocess
import sys
import time

from e2e_cases import fail
from private_scheduler import QUEUE, Scheduler, client_env
from pty_term import COLOUR_SCHEME, PtyTerm, read_file
from temp_folder import TempFolder

ROWS, COLS = 25, 80

SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
HINT = "  OR PRESS <ENTER> TO CONTINUE."
NOT_READY = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"


def at_sub_menu(t):
    return (t.text(23, 4, 12) == "WHAT NUMBER " and t.text(23, 20, len(SUB_MENU)) == SUB_MENU
            and t.text(24, 20, len(HINT)) == HINT)


def queue_command(env, *command):
    result = subprocess.run(list(command) + [QUEUE], env=env, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        fail("%s failed: %s" % (" ".join(command), result.stderr))


def printouts(out):
    return sorted(name for name in os.listdir(out) if name.endswith(".txt"))


def expected_printout(label, date):
    amounts = "".join(amount.rjust(14) for amount in ("10.00", "25.50", "1,234.56", "0.00", "0.00"))
    total = "TOTAL: " + "$1,270.06".rjust(15) + " " * 27 + "DATE: " + date
    return (label + "\r\n" + "\r\n" + amounts + "\r\n" + "\r\n" + total + "\r\n" + "\r\n").encode("ascii")


def today():
    return time.strftime("%m-%d-%Y")


def choose_print(t, label):
    """Sub menu 5 and the label; returns the dates before and after, for a run across midnight."""
    t.child.send("5\r")
    t.wait_for(lambda: t.text(23, 5, 16) == "LABEL FOR TAPE: ", "the label question")
    before = today()
    t.child.send(label + "\r")
    return before


def print_new_printout(t, out, label, known):
    """Prints with the label and returns the bytes of the one new printout."""
    before = choose_print(t, label)
    t.wait_for(lambda: len(printouts(out)) > len(known), "the printout of " + label)
    new = [name for name in printouts(out) if name not in known]
    if len(new) != 1:
        fail("expected one new printout, found %r" % new)
    data = read_file(os.path.join(out, new[0]))
    dates = {before, today()}
    if data not in {expected_printout(label, date) for date in dates}:
        fail("printout of %s:\n%r\nexpected:\n%r" % (label, data, expected_printout(label, today())))
    return new[0]


def printer_not_ready(t, out, label):
    known = printouts(out)
    choose_print(t, label)
    t.wait_for(lambda: t.text(23, 15, len(NOT_READY)) == NOT_READY, "the printer message after " + label)
    if t.text(23, 2, 13).strip() or t.text(23, 15 + len(NOT_READY), 79 - 14 - len(NOT_READY)).strip():
        fail("row 23 holds more than the message: %r" % t.text(23, 1, 80))
    t.child.send("k")
    t.wait_for(lambda: at_sub_menu(t), "the sub menu after the printer message")
    if printouts(out) != known:
        fail("a printout was filed although the printer was not ready: %r" % printouts(out))


def run(calcmain, root):
    out = os.path.join(root, "out")
    work = os.path.join(root, "work")
    os.makedirs(out)
    os.makedirs(work)
    with open(os.path.join(work, "INST.DAT"), "wb") as f:
        f.write(COLOUR_SCHEME)
    env = client_env(root)
    t = None
    scheduler = None
    try:
        scheduler = Scheduler(os.path.join(root, "scheduler"), out, env)
        t = PtyTerm(calcmain, cwd=work, env=dict(env, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8"),
                    rows=ROWS, cols=COLS)
        t.wait_for(lambda: t.text(21, 15, 11) == "What Number", "the main menu")
        t.child.send("1\r")
        for line, typed in enumerate(("1000", "2550", "123456", "/"), start=1):
            prompt = ("%d." % line).ljust(4)
            t.wait_for(lambda: t.text(line + 1, 2, 4) == prompt, "the prompt of tape line %d" % line)
            t.child.send(typed + "\r")
        t.wait_for(lambda: at_sub_menu(t), "the sub menu after the total")

        # A ready queue: the printout is filed byte for byte and the sub menu comes back.
        first = print_new_printout(t, out, "SHOP, MAY", [])
        t.wait_for(lambda: at_sub_menu(t), "the sub menu after printing")
        if t.text(2, 2, 18) != "1.           10.00" or "TOTAL:" not in t.text(1, 26, 30):
            fail("the totalled tape is no longer on the screen:\n" + t.dump())

        # A stopped queue, then one that rejects jobs: the message, a key, the sub menu.
        queue_command(env, "cupsdisable")
        printer_not_ready(t, out, "STOPPED")
        queue_command(env, "cupsenable")
        queue_command(env, "cupsreject")
        printer_not_ready(t, out, "REJECTING")

        # Put right, the same sub menu prints again.
        queue_command(env, "cupsaccept")
        print_new_printout(t, out, "AGAIN", [first])
        t.wait_for(lambda: at_sub_menu(t), "the sub menu after printing again")

        t.child.send("4\r")
        t.wait_for(lambda: t.text(21, 15, 11) == "What Number", "the main menu after the sub menu")
        t.child.send("5\r")
        status = t.wait_end()
        if status != 0:
            fail("calcmain ended with status %r after QUIT" % status)
    finally:
        if t is not None and t.child.isalive():
            t.child.close(force=True)
        if scheduler is not None:
            scheduler.stop()


def main():
    calcmain = os.path.abspath(sys.argv[1])
    # Short: the scheduler's socket lies inside this folder.
    folder = TempFolder("calc-print.", "/tmp")
    try:
        run(calcmain, folder.path)
    except AssertionError as e:
        print("FAIL:", e)
        sys.exit(1)
    finally:
        folder.remove()
    print("print e2e: ok")


if __name__ == "__main__":
    main()
