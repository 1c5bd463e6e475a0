#!/usr/bin/python3
"""The tape roll end to end: calcmain keeping its tapes (--keep-tapes) on a real pseudo-terminal,
the roll read back beside the screen, and the reading commands --tapes and --tape N run with no
terminal.

1. A tape typed, totalled and printed: the screen as always, the printout filed, and the roll's
   block reprinted by --tape 1 byte for byte as the printout.
2. SIGKILL after 7 amounts: the tape's own file holds exactly those 7; the next start adds it
   to the roll as not totalled and cut short, and numbers its own tape 2.
3. A hang-up, SIGTERM, SIGHUP, SIGINT or SIGQUIT in the middle of a tape: the ending run closes
   its tape itself, not totalled and not cut short.
4. Every write of the tape failing with ENOSPC (strace's fault injection): the tape goes on
   on the screen, and at the end one line on standard error names the file.
5. --tapes and --tape N on a roll whose last block is torn, without a terminal; wrong
   arguments refused with status 2; a missing roll, a link, a FIFO and a folder refused with 1.
6. Two programs keeping into one folder at once: each block whole, the numbers distinct; one
   holding an open tape while the other types, totals and quits; one stopped while the other
   types and is killed: every amount on the disk at each key, and in the roll after the next start.
7. A roll edited by hand (no line end at its end, junk, NUL bytes, a line of 100,000
   characters): blocks start on their own lines, numbers are not reused, every tape is listed
   and printed.
With "root" as its second argument it runs instead the case that needs root: a small tmpfs that
fills up while the tape is typed (exit 77 naming root when not run as root). With "again" and
the printing test's script, it runs that test once more with keeping on, and checks the roll
against what the test typed, printed and saw refused.

usage: tape_roll_e2e.py CALCMAIN [root | again PRINT_E2E | unittest arguments]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm, environment, read_file, write_file
from root_only import skip_unless_root
from temp_folder import TempFolder, temp_folder

CALCMAIN = None
SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"


def roll_name():
    return time.strftime("tapes-%Y-%m.txt")


def entry(text):
    """An amount as the roll keeps it: the tape's picture and a blank."""
    cents = int(text or "0")
    sign = "-" if cents < 0 else ""
    whole, part = divmod(abs(cents), 100)
    return (sign + "{:,}.{:02d}".format(whole, part)).rjust(14) + " "


def start_keeping(folder, extra=(), before=()):
    """calcmain keeping its tapes in folder (its working folder too), at its main menu; strace
    first when given, so that its standard error reaches the pty."""
    write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
    args = list(before) + [CALCMAIN, "--keep-tapes", folder, "--print-folder", folder] + list(extra)
    t = PtyTerm(args[0], args[1:], cwd=folder, env=environment(folder))
    try:
        t.wait_for(lambda: "1. ADDING MACHINE" in t.dump(), "the main menu")
    except BaseException:
        t.close()
        raise
    return t


def open_tape(t):
    t.send("1\r")
    t.wait_text(2, 2, "1.  ")


def type_lines(t, typed, first=1):
    """Types the lines from line first on, each once its prompt is shown."""
    for line, text in enumerate(typed, start=first):
        prompt = ("%d." % line).ljust(4)
        row, col = 2 + (line - 1) % 20, 2 + 20 * ((line - 1) // 20)
        t.wait_text(row, col, prompt)
        t.send(text + "\r")


def at_sub_menu(t):
    return t.text(23, 20, len(SUB_MENU)) == SUB_MENU


def leave_sub_menu(t, answer):
    """Answers the sub menu and waits until the new tape has taken the screen."""
    t.send(answer + "\r")
    t.wait_for(lambda: not at_sub_menu(t), "a new tape after %r" % answer)


def total(t):
    t.send("/\r")
    t.wait_for(lambda: at_sub_menu(t), "the sub menu")


def print_tape(t, label):
    t.send("5\r")
    t.wait_text(23, 5, "LABEL FOR TAPE: ")
    t.send(label + "\r")
    t.wait_for(lambda: t.text(23, 5, 16) != "LABEL FOR TAPE: " and at_sub_menu(t), "the printout")


def quit_from_sub_menu(t):
    t.send("4\r")
    t.wait_for(lambda: "5. QUIT" in t.dump(), "the main menu")
    t.send("5\r")
    return t.wait_end(timeout=20)


def errors(t):
    """What the program and strace wrote to the pty, standard error among it."""
    return bytes(t.output).decode("utf-8", "replace")


def blocks(roll):
    """The roll's blocks as texts, each from its heading."""
    return re.findall(r"^TAPE \d+  BEGUN .*?(?=^TAPE \d+  BEGUN |\Z)", roll, re.M | re.S)


HEADING = r"TAPE %d  BEGUN \d\d-\d\d-\d{4} \d\d:\d\d:\d\d  ID \d+-\d+-\d+\n"
PRINTED = "PRINTED " + time.strftime("%m-%d-%Y") + ": "


def open_tapes(folder):
    """The open tapes' files: their contents by name."""
    where = os.path.join(folder, "open-tapes")
    if not os.path.isdir(where):
        return {}
    return {name: read_file(os.path.join(where, name)).decode("ascii")
            for name in os.listdir(where) if name.endswith(".tape")}


def reading(folder, *args, cwd=None):
    """calcmain's reading command with no terminal at all."""
    return subprocess.run([CALCMAIN] + list(args), cwd=cwd or folder, stdin=subprocess.DEVNULL,
                          capture_output=True, env={"PATH": "/usr/bin:/bin"}, timeout=20, start_new_session=True)


class TapeRollTest(unittest.TestCase):
    def setUp(self):
        self.folder = temp_folder(self, "tape_roll_e2e.")
        self.roll = os.path.join(self.folder, roll_name())

    def start(self, extra=(), before=()):
        t = start_keeping(self.folder, extra, before)
        self.addCleanup(t.close)
        return t

    def kept(self):
        return read_file(self.roll).decode("ascii")

    def test_printed_tape_is_kept_and_reprinted_byte_for_byte(self):
        t = self.start()
        open_tape(t)
        type_lines(t, ["150", "2500", "1234", "", "99"])
        total(t)
        self.assertEqual(t.text(1, 26, 30), "    TOTAL:           52.17    ")
        print_tape(t, "Groceries")
        self.assertEqual(quit_from_sub_menu(t), 0)
        self.assertNotIn("could not be kept", errors(t))
        kept = self.kept()
        self.assertRegex(kept, "^" + HEADING % 1)
        self.assertTrue(kept.endswith(
            "".join(entry(a) for a in ["150", "2500", "1234", "1234", "99"]) + "\n"
            "TOTAL:          $52.17\n" + PRINTED + "Groceries\nEND OF TAPE 1\n"), kept)
        self.assertEqual(open_tapes(self.folder), {})
        printout = read_file(os.path.join(self.folder, "printout-1.txt"))
        again = reading(self.folder, "--tape", "1", "--keep-tapes", self.folder, cwd="/")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout, printout)
        self.assertEqual(os.stat(self.roll).st_mode & 0o777, 0o666 & ~current_umask())

    def seven_amounts(self):
        t = self.start()
        open_tape(t)
        amounts = [str(100 * k + k) for k in range(1, 8)]
        type_lines(t, amounts)
        t.wait_text(9, 2, "8.  ")  # the seventh is taken: the eighth line is asked for
        body = "".join(entry(a) for a in amounts[:5]) + "\n" + "".join(entry(a) for a in amounts[5:])
        return t, amounts, body

    def test_sigkill_after_seven_amounts(self):
        t, amounts, body = self.seven_amounts()
        t.child.kill(signal.SIGKILL)
        t.read_to_end(20)
        t.child.close()
        self.assertEqual(t.child.signalstatus, signal.SIGKILL)
        # Nothing in the roll yet: the tape is in its own file, exactly as typed.
        self.assertFalse(os.path.exists(self.roll) and self.kept())
        files = list(open_tapes(self.folder).values())
        self.assertEqual(len(files), 1)
        self.assertRegex(files[0], r"^OPEN TAPE  BEGUN \S+ \S+\n" + re.escape(body) + "$")
        # Read while its run is gone, with no terminal.
        listing = reading(self.folder, "--tapes", cwd=self.folder)
        self.assertEqual(listing.returncode, 1)  # no roll for the month yet
        self.assertIn("no tapes kept", listing.stderr.decode())
        # The next start adds it at its first amount, keeping every entry.
        t2 = self.start()
        open_tape(t2)
        type_lines(t2, ["5000"])
        t2.wait_text(3, 2, "2.  ")
        kept = self.kept()
        self.assertRegex(kept, "^" + HEADING % 1 + re.escape(body + "\nNOT TOTALLED\nEND OF TAPE 1, CUT SHORT\n") + "$")
        listing = reading(self.folder, "--tapes", cwd=self.folder)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertRegex(listing.stdout.decode(), r"\n   1  \S+ \S+        7     NOT TOTALLED  \(cut short\)\n"
                                                   r"   -  \S+ \S+        1     NOT TOTALLED  \(open\)\n$")
        total(t2)
        self.assertEqual(quit_from_sub_menu(t2), 0)
        self.assertTrue(self.kept().endswith("TOTAL:          $50.00\nEND OF TAPE 2\n"))
        self.assertEqual(open_tapes(self.folder), {})

    def ended_by(self, end):
        """The run ends in the middle of a tape; it closes the tape itself, not totalled."""
        t, amounts, body = self.seven_amounts()
        end(t)
        deadline = time.monotonic() + 20
        while t.child.isalive() and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertFalse(t.child.isalive(), "calcmain outlived its end")
        closed = body + "\nNOT TOTALLED\nEND OF TAPE"
        files = list(open_tapes(self.folder).values())
        if files:  # the roll was not to be had at once: closed in its own file
            self.assertEqual(len(files), 1)
            self.assertTrue(files[0].endswith(closed + "\n"), files[0])
        else:
            self.assertRegex(self.kept(), "^" + HEADING % 1 + re.escape(closed + " 1\n") + "$")
        # The next start adds it, if it is not in yet, closed and not cut short.
        t2 = self.start()
        open_tape(t2)
        type_lines(t2, ["5000"])
        t2.wait_text(3, 2, "2.  ")
        total(t2)
        self.assertEqual(quit_from_sub_menu(t2), 0)
        kept = self.kept()
        self.assertRegex(kept, "^" + HEADING % 1 + re.escape(closed + " 1\n"))
        self.assertNotIn("CUT SHORT", kept)
        self.assertEqual(len(blocks(kept)), 2)

    def test_hang_up_in_the_middle_of_a_tape(self):
        self.ended_by(lambda t: t.child.close(force=False))  # the terminal goes away

    def test_ending_signals_in_the_middle_of_a_tape(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                for name in os.listdir(self.folder):
                    if name.startswith("tapes-"):
                        os.unlink(os.path.join(self.folder, name))
                self.ended_by(lambda t: t.child.kill(sig))

    @unittest.skipUnless(shutil.which("prlimit"), "needs prlimit")
    def test_a_disk_that_takes_nothing_leaves_the_tape_usable(self):
        # No file may grow (RLIMIT_FSIZE 0): every write of the tape fails, the terminal's go on.
        t = self.start(before=["prlimit", "--fsize=0", "--"])
        open_tape(t)
        type_lines(t, ["150", "2500", "1234"])
        total(t)
        self.assertEqual(t.text(1, 26, 30), "    TOTAL:           38.84    ")
        self.assertEqual(t.text(4, 2, 18), "3.           12.34")
        leave_sub_menu(t, "")  # continue: the total carried into a new tape
        t.wait_text(23, 5, "ENTER  /  FOR TOTAL & MENU.")
        type_lines(t, ["100"], first=2)
        total(t)
        self.assertEqual(t.text(1, 26, 30), "    TOTAL:           39.84    ")
        self.assertEqual(quit_from_sub_menu(t), 0)
        said = re.findall(r"calcmain: the tape roll could not be kept in %s/open-tapes/\S+: File too large" %
                          re.escape(self.folder), errors(t))
        self.assertEqual(len(said), 1, errors(t)[-400:])
        self.assertFalse(os.path.exists(self.roll) and self.kept())

    def test_reading_commands_on_a_torn_roll_without_a_terminal(self):
        with open(self.roll, "wb") as f:
            f.write(b"TAPE 1  BEGUN 12-01-2026 08:00:00\n" + entry("1000").encode() + entry("250").encode() +
                    b"\nTOTAL:          $12.50\nPRINTED: Rent\nPRINTED: Rent again\nEND OF TAPE 1\n"
                    b"TAPE 2  BEGUN 12-02-2026 09:30:00\n" + entry("700").encode() + b"       3.")
        month = roll_name()[6:13]
        listing = reading(self.folder, "--tapes", month, "--keep-tapes=" + self.folder, cwd="/")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertEqual(listing.stdout.decode(),
                         "TAPE  BEGUN                ENTRIES            TOTAL  PRINTED AS\n"
                         "   1  12-01-2026 08:00:00        2           $12.50  \"Rent\", \"Rent again\"\n"
                         "   2  12-02-2026 09:30:00        1     NOT TOTALLED  (open or cut short)\n")
        torn = reading(self.folder, "--tape", "2")
        self.assertEqual(torn.returncode, 0, torn.stderr)
        self.assertEqual(torn.stdout.decode().split("\r\n"),
                         ["", "", entry("700")[:-1] + "          0.00" * 4, "",
                          "TOTAL:           $7.00 NOT TOTALLED" + " " * 14 + "DATE: 12-02-2026", "", ""])
        env_folder = subprocess.run([CALCMAIN, "--tape", "1"], cwd="/", capture_output=True, timeout=20,
                                    env={"VORTELLIBUS_KEEP_TAPES": self.folder}, stdin=subprocess.DEVNULL)
        self.assertTrue(env_folder.stdout.startswith(b"Rent again\r\n\r\n"), env_folder.stdout)
        for args, status, words in ((["--tape", "3"], 1, "holds no tape 3"), (["--tape"], 2, "needs the number"),
                                    (["--tape", "x"], 2, "needs the number"), (["--tapes", "2026-13"], 2, "not a month"),
                                    (["--tape", "1", "1999-01"], 1, "no tapes kept"),
                                    (["--tapes", "1999-01"], 1, "no tapes kept")):
            run = reading(self.folder, *args)
            self.assertEqual(run.returncode, status, args)
            self.assertIn(words, run.stderr.decode(), args)
            self.assertEqual(run.stdout, b"", args)

    def test_reading_commands_refuse_what_the_writer_refuses(self):
        target = os.path.join(self.folder, "elsewhere.txt")
        write_file(target, b"TAPE 1  BEGUN 12-01-2026 08:00:00\nEND OF TAPE 1\n")
        cases = (("a link", lambda: os.symlink(target, self.roll), "is a link"),
                 ("a FIFO", lambda: os.mkfifo(self.roll), "is not a regular file"),
                 ("a folder", lambda: os.mkdir(self.roll), "is not a regular file"))
        for what, make, words in cases:
            with self.subTest(what):
                make()
                try:
                    for args in (["--tapes"], ["--tape", "1"]):
                        run = reading(self.folder, *args)
                        self.assertEqual(run.returncode, 1, (what, args))
                        self.assertIn(words, run.stderr.decode(), (what, args))
                        self.assertEqual(run.stdout, b"", (what, args))
                finally:
                    (os.rmdir if os.path.isdir(self.roll) and not os.path.islink(self.roll) else os.unlink)(self.roll)

    def test_a_roll_edited_by_hand(self):
        with open(self.roll, "wb") as f:
            f.write(b"TAPE 1  BEGUN 12-01-2026 08:00:00\n" + entry("1000").encode() + b"\nTOTAL:          $10.00\nEND OF TAPE 1\n"
                    b"TAPE 5 was never typed\ngarbage \x00\x00\x1b[2J TAPE 2  BEGUN 12-01-2026 08:00:00\n" +
                    b"y" * 100000 + b"\nchecked by Ann")
        t = self.start()
        open_tape(t)
        type_lines(t, ["250"])
        total(t)
        leave_sub_menu(t, "1")
        type_lines(t, ["300"])
        total(t)
        self.assertEqual(quit_from_sub_menu(t), 0)
        kept = read_file(self.roll)
        self.assertIn(b"\nchecked by Ann\nTAPE 2  BEGUN ", kept)
        listing = reading(self.folder, "--tapes")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        rows = listing.stdout.decode().splitlines()
        self.assertEqual([row[:4] for row in rows[1:]], ["   1", "   2", "   3"], rows)
        for number, amount in ((1, "1000"), (2, "250"), (3, "300")):
            printed = reading(self.folder, "--tape", str(number))
            self.assertEqual(printed.returncode, 0, printed.stderr)
            self.assertTrue(printed.stdout.decode().startswith("\r\n\r\n" + entry(amount)[:-1]), printed.stdout)

    def test_two_programs_keeping_at_once(self):
        a = self.start()
        b = self.start()
        open_tape(a)
        open_tape(b)
        type_lines(a, ["100", "200"])
        type_lines(b, ["1100", "1200", "1300"])
        type_lines(a, ["300"], first=3)
        total(b)
        leave_sub_menu(b, "1")  # CLR/ADD: B's second tape
        type_lines(b, ["2100"])
        total(a)
        print_tape(a, "A")
        total(b)
        self.assertEqual(quit_from_sub_menu(a), 0)
        self.assertEqual(quit_from_sub_menu(b), 0)
        kept = self.kept()
        found = blocks(kept)
        self.assertEqual(len(found), 3, kept)
        numbers = sorted(int(re.match(r"TAPE (\d+)", block).group(1)) for block in found)
        self.assertEqual(numbers, [1, 2, 3])
        bodies = sorted(block.split("\n", 1)[1] for block in found)
        want = sorted([
            "".join(entry(x) for x in ["100", "200", "300"]) + "\nTOTAL:           $6.00\n" + PRINTED + "A\nEND OF TAPE %d\n",
            "".join(entry(x) for x in ["1100", "1200", "1300"]) + "\nTOTAL:          $36.00\nEND OF TAPE %d\n",
            entry("2100") + "\nTOTAL:          $21.00\nEND OF TAPE %d\n"])
        for body, expected in zip(bodies, want):
            self.assertRegex(body, "^" + re.escape(expected).replace("%d", r"\d") + "$")


    def test_one_program_holds_an_open_tape_while_another_types_totals_and_quits(self):
        a = self.start()
        b = self.start()
        open_tape(a)
        type_lines(a, ["100", "200"])
        open_tape(b)
        for line, amount in enumerate(["1100", "1200", "1300"], start=1):
            type_lines(b, [amount], first=line)
            t_next = "%d.  " % (line + 1)
            b.wait_text(2 + line, 2, t_next)
            self.assert_on_disk(["1100", "1200", "1300"][:line])
        total(b)
        started = time.monotonic()
        self.assertEqual(quit_from_sub_menu(b), 0)
        self.assertLess(time.monotonic() - started, 10)
        self.assertNotIn("could not be kept", errors(b))
        kept = self.kept()
        self.assertRegex(kept, "^" + HEADING % 1 + re.escape(
            "".join(entry(x) for x in ["1100", "1200", "1300"]) + "\nTOTAL:          $36.00\nEND OF TAPE 1\n") + "$")
        total(a)
        self.assertEqual(quit_from_sub_menu(a), 0)
        found = blocks(self.kept())
        self.assertEqual(len(found), 2)
        self.assertRegex(found[1], "^" + HEADING % 2)
        self.assertEqual(open_tapes(self.folder), {})

    def test_one_program_stopped_while_another_types_and_is_killed(self):
        a = self.start()
        b = self.start()
        open_tape(a)
        type_lines(a, ["100"])
        a.wait_text(3, 2, "2.  ")
        os.kill(a.child.pid, signal.SIGSTOP)
        try:
            open_tape(b)
            amounts = ["1100", "1200", "1300", "1400", "1500", "1600"]
            for line, amount in enumerate(amounts, start=1):
                type_lines(b, [amount], first=line)
                b.wait_text(2 + line, 2, "%d.  " % (line + 1))
                self.assert_on_disk(amounts[:line])
            b.child.kill(signal.SIGKILL)
            b.read_to_end(20)
            b.child.close()
            # The next start adds B's tape at its first amount, while A is still stopped.
            c = self.start()
            open_tape(c)
            type_lines(c, ["9000"])
            c.wait_text(3, 2, "2.  ")
            body = "".join(entry(x) for x in amounts[:5]) + "\n" + entry(amounts[5])
            self.assertRegex(self.kept(), "^" + HEADING % 1 + re.escape(body + "\nNOT TOTALLED\nEND OF TAPE 1, CUT SHORT\n") + "$")
            total(c)
            self.assertEqual(quit_from_sub_menu(c), 0)
        finally:
            os.kill(a.child.pid, signal.SIGCONT)
        total(a)
        self.assertEqual(quit_from_sub_menu(a), 0)
        found = blocks(self.kept())
        self.assertEqual([int(re.match(r"TAPE (\d+)", block).group(1)) for block in found], [1, 2, 3])
        self.assertTrue(all(block.rstrip("\n").split("\n")[-1].startswith("END OF TAPE") for block in found))
        self.assertEqual(open_tapes(self.folder), {})

    def assert_on_disk(self, amounts):
        """The amounts are in one open tape's file, in order, each whole."""
        wanted = "".join(entry(x) + ("\n" if i % 5 == 4 else "") for i, x in enumerate(amounts))
        bodies = [text.split("\n", 1)[1] for text in open_tapes(self.folder).values()]
        self.assertIn(wanted, bodies)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def full_tmpfs():
    """The roll on a small tmpfs that fills up while the tape is typed (needs root)."""
    with TempFolder("tape_roll_e2e_root.") as temp:
        folder = temp.path
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k,mode=0755", "tmpfs", folder], check=True)
        try:
            # The colour file takes a page, the filler one, an earlier roll of some 4000 bytes
            # one, and the tape's own file the last: the roll runs out of room in the middle of
            # the tape's block.
            write_file(os.path.join(folder, "filler"), b"x" * 4096)
            earlier = b"TAPE 1  BEGUN 12-01-2026 08:00:00\n" + (entry("100") * 5 + "\n").encode() * 50
            write_file(os.path.join(folder, roll_name()), earlier + b"TOTAL:        $250.00\nEND OF TAPE 1\n")
            t = start_keeping(folder)
            try:
                open_tape(t)
                amounts = [str(k * 111) for k in range(1, 41)]
                type_lines(t, amounts)
                total(t)
                if t.text(21, 22, 18) != "40.          44.40":
                    raise AssertionError("the tape is not on the screen:\n" + t.dump())
                if quit_from_sub_menu(t) != 0:
                    raise AssertionError("calcmain did not end well")
                # What fitted of the tape is on the disk: in its own file, or added to the roll.
                kept = read_file(os.path.join(folder, roll_name()))
                if not kept.startswith(earlier):
                    raise AssertionError("the earlier roll was changed: %r" % kept[:200])
                typed = len(kept) - len(earlier) + sum(len(text) for text in open_tapes(folder).values())
                if typed < 100:
                    raise AssertionError("the tape was not kept as far as it fitted: %r" % open_tapes(folder))
                said = errors(t).count("could not be kept in %s/" % folder)
                if said != 1:
                    raise AssertionError("the exit message was said %d times: %r" % (said, errors(t)[-400:]))
            finally:
                t.close()
        finally:
            subprocess.run(["umount", folder], check=False)
    print("full tmpfs: ok")


def printing_again(script):
    """The printing test with keeping on: the tape it types, with the two printouts the queue
    took and not the two it refused, is one block of the roll."""
    with TempFolder("tape_roll_e2e_again.") as temp:
        folder = temp.path
        run = subprocess.run([sys.executable, script, CALCMAIN], env=dict(os.environ, VORTELLIBUS_KEEP_TAPES=folder),
                             timeout=240)
        if run.returncode != 0:
            sys.exit(run.returncode)
        kept = read_file(os.path.join(folder, roll_name())).decode("ascii")
        body = "".join(entry(a) for a in ("1000", "2550", "123456")) + \
            "\nTOTAL:       $1,270.06\n" + PRINTED + "SHOP, MAY\n" + PRINTED + "AGAIN\nEND OF TAPE 1\n"
        if not re.fullmatch(HEADING % 1 + re.escape(body), kept):
            raise AssertionError("the roll holds %r" % kept)
    print("printing again with keeping on: ok")


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "root":
        skip_unless_root("the full tmpfs case mounts a file system")
        full_tmpfs()
        sys.exit(0)
    if len(sys.argv) > 3 and sys.argv[2] == "again":
        printing_again(sys.argv[3])
        sys.exit(0)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
