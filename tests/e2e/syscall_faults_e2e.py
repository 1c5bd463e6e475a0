#!/usr/bin/python3
"""Single failed system calls and resource limits on the terminal side: calcmain and monsetup
on a real pseudo-terminal under a file-size limit and under strace's fault injection. Whole
screens must still be drawn, the right total shown, and the line settings given back as they
were before the run.

usage: syscall_faults_e2e.py CALCMAIN MONSETUP FAIL_RESTORE [unittest arguments]
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from pty_term import COLOUR_SCHEME, PtyTerm, comparable, environment, modes_from_stty, write_file
from temp_folder import temp_folder

CALCMAIN = None
MONSETUP = None
FAIL_RESTORE = None

# The tape of 1.50, 25.00, 12.34, 12.34 (Enter repeats) and 0.99, then its total.
TAPE = [("150", "1.50"), ("2500", "25.00"), ("1234", "12.34"), ("", "12.34"), ("99", "0.99")]
TOTAL = "52.17"


def strace_works():
    return shutil.which("strace") is not None and subprocess.run(
        ["strace", "-o", os.devnull, "true"], capture_output=True).returncode == 0


def start_run(folder, command, limits="", extra_env=None):
    """A program started through a shell that records the line settings (a few of them not the
    pty's defaults) in .modes, applies the limits and then becomes the command."""
    write_file(os.path.join(folder, "INST.DAT"), COLOUR_SCHEME)
    script = f'ulimit -c 0; stty ixany erase ^H && stty -g > .modes && {limits} exec "$@"'
    env = dict(environment(folder), **(extra_env or {}))
    return PtyTerm("/bin/bash", ["-c", script, "run"] + command, cwd=folder, env=env)


class FaultTestCase(unittest.TestCase):
    def setUp(self):
        self.tmp = temp_folder(self)
        self.runs = 0
        self.folders = {}

    def start(self, command, limits="", extra_env=None):
        self.runs += 1
        folder = os.path.join(self.tmp, str(self.runs))
        os.mkdir(folder)
        run = start_run(folder, command, limits, extra_env)
        self.addCleanup(run.close)
        self.folders[run] = folder
        return run

    def modes_before(self, run):
        with open(os.path.join(self.folders[run], ".modes")) as f:
            return modes_from_stty(f.read())

    def end(self, run, timeout=20):
        """Reads to the end; the line settings left behind, comparable with modes_before."""
        return comparable(run.end_modes(timeout))

    def traced(self, program, *options):
        """strace's command line for the program, its log kept in the test's folder."""
        log = os.path.join(self.tmp, f"trace.{self.runs + 1}")
        return ["strace", "-f", "-o", log] + list(options) + [program], log

    def answer_monsetup(self, run):
        run.wait_for(lambda: run.text(10, 10, 39) == "ENTER M FOR MONOCHROME OR C FOR COLOR ?",
                     "the monitor question")
        run.send("c\r")
        run.wait_for(lambda: "PRESS ANY KEY TO START" in run.text(10, 1, 80), "the start message")
        run.send(" ")

    def assertMainMenu(self, run, what):
        # Complete when the cursor shows after the prompt; every row of the frame is checked.
        run.wait_for(lambda: run.text(11, 36, 9) == "Main Menu" and not run.screen.cursor.hidden
                     and (run.screen.cursor.y, run.screen.cursor.x) == (20, 26), f"{what}: the main menu")
        for row, col, text in [(11, 36, "Main Menu"), (13, 27, "╔══"), (14, 32, "1. ADDING MACHINE"),
                               (16, 32, "3. CHECKBOOK"), (18, 32, "5. QUIT"), (19, 53, "╝"),
                               (21, 15, "What Number "), (25, 23, "(C) Holvarine Software  Version 1.00")]:
            self.assertEqual(run.text(row, col, len(text)), text, f"{what}: row {row}\n{run.dump()}")
        self.assertEqual((run.cell(1, 1).bg, run.cell(24, 80).bg), ("blue", "blue"), what)

    def assertTape(self, run, what):
        """Types the tape and its total; the whole tape and the total must show."""
        run.send("1\r")
        for line, (typed, _) in enumerate(TAPE + [("/", "")], start=1):
            prompt = f"{line}.".ljust(4)
            run.wait_for(lambda: run.text(line + 1, 2, 4) == prompt, f"{what}: the prompt of tape line {line}")
            run.send(typed + "\r")
        run.wait_for(lambda: run.text(23, 4, 11) == "WHAT NUMBER", f"{what}: the sub menu after the total")
        self.assertEqual(run.text(1, 30, 6), "TOTAL:", f"{what}\n{run.dump()}")
        self.assertEqual(run.text(1, 36, 17).strip(), TOTAL, f"{what}\n{run.dump()}")
        for line, (_, shown) in enumerate(TAPE, start=1):
            self.assertEqual(run.text(line + 1, 2, 18), f"{line}." + shown.rjust(16), f"{what}\n{run.dump()}")
        run.send("4\r")

    def assertEndsRestored(self, run, what, status=0):
        after = self.end(run)
        before = self.modes_before(run)
        self.assertEqual(run.child.exitstatus, status, f"{what}\n{run.dump()}")
        self.assertEqual(after, before, f"{what}: line settings not as before the run")


class FileSizeLimitTest(FaultTestCase):
    def test_whole_screens_under_a_file_size_limit(self):
        # Blocks of 1 KiB: no file at all may grow, or none past 1 KiB (monsetup, which must
        # write its colour file, only under the second).
        for limit, through_monsetup in ((0, False), (1, False), (1, True)):
            what = f"ulimit -f {limit}" + (" through monsetup" if through_monsetup else "")
            run = self.start([MONSETUP if through_monsetup else CALCMAIN], limits=f"ulimit -f {limit};")
            if through_monsetup:
                self.answer_monsetup(run)
            self.assertMainMenu(run, what)
            self.assertTape(run, what)
            self.assertMainMenu(run, what + ", back from the tape")
            run.send("5\r")
            self.assertEndsRestored(run, what)


class StuckTerminalTest(FaultTestCase):
    def test_a_terminal_that_never_takes_output_ends_the_program_as_a_hang_up(self):
        run = self.start([CALCMAIN])
        self.assertMainMenu(run, "before the terminal stops")
        # Nothing is read from here on: the pages asked for fill the terminal and stay there.
        run.send("4\rxxx" * 40)
        deadline = time.monotonic() + 120  # the program's patience is half a minute
        while run.child.isalive() and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertFalse(run.child.isalive(), "still waiting for a terminal that takes nothing")
        after = self.end(run)
        self.assertEqual(run.child.signalstatus, signal.SIGHUP)
        self.assertEqual(after, self.modes_before(run), "line settings not as before the run")


@unittest.skipUnless(strace_works(), "strace cannot trace here")
class InjectedFaultTest(FaultTestCase):
    def test_would_block_on_every_other_write_still_shows_the_right_total(self):
        command, _ = self.traced(CALCMAIN, "-e", "trace=write", "-e", "inject=write:error=EAGAIN:when=2+2")
        run = self.start(command)
        self.assertMainMenu(run, "EAGAIN on every other write")
        self.assertTape(run, "EAGAIN on every other write")
        self.assertMainMenu(run, "EAGAIN on every other write, back from the tape")
        run.send("5\r")
        self.assertEndsRestored(run, "EAGAIN on every other write")

    def test_interrupted_every_other_write_still_shows_the_right_total(self):
        command, _ = self.traced(CALCMAIN, "-e", "trace=write", "-e", "inject=write:error=EINTR:when=2+2")
        run = self.start(command)
        self.assertMainMenu(run, "EINTR on every other write")
        self.assertTape(run, "EINTR on every other write")
        run.send("5\r")
        self.assertEndsRestored(run, "EINTR on every other write")

    def test_input_output_error_on_a_frame_ends_as_a_hang_up(self):
        # The second write to the terminal is the first frame (the first one is the library's start).
        log = os.path.join(self.tmp, "eio.log")
        run = self.start(["bash", "-c", 'exec strace -f -P "$(tty)" -o "$0" -e trace=write "$@"', log,
                          "-einject=write:error=EIO:when=2", CALCMAIN])
        after = self.end(run)
        before = self.modes_before(run)
        with open(log) as f:
            self.assertIn("EIO (Input/output error) (INJECTED)", f.read())
        self.assertEqual(run.child.signalstatus, signal.SIGHUP, run.dump())
        self.assertEqual(after, before, "line settings not as before the run")

    def test_a_frame_cut_short_is_painted_again_whole(self):
        # The first frame's write fails for want of room; the main menu must still show whole.
        log = os.path.join(self.tmp, "enospc.log")
        run = self.start(["bash", "-c", 'exec strace -f -P "$(tty)" -o "$0" -e trace=write "$@"', log,
                          "-einject=write:error=ENOSPC:when=2", CALCMAIN])
        self.assertMainMenu(run, "a frame cut short")
        run.send("5\r")
        self.assertEndsRestored(run, "a frame cut short")
        with open(log) as f:
            self.assertIn("ENOSPC (No space left on device) (INJECTED)", f.read())

    def check_failing_restore(self, program, steps, faults):
        """Runs the program with its first restores of the terminal failing (the stand-in for
        tcsetattr counts them); the line settings must still end as they were."""
        for fault, count in faults:
            what = f"{fault} on {count} restores of {os.path.basename(program)}"
            log = os.path.join(self.tmp, f"{fault}.{count}.log")
            run = self.start([program], extra_env={
                "LD_PRELOAD": FAIL_RESTORE,
                "CALC_FAIL": f"{os.path.basename(program)}:restore:1:{count}:{fault}",
                "CALC_FAIL_LOG": log})
            steps(run)
            self.assertEndsRestored(run, what)
            with open(log) as f:
                failed = len(f.readlines())
            self.assertGreaterEqual(failed, 1, f"{what}: no restore failed")

    def test_a_failing_restore_ioctl_still_gives_the_line_settings_back(self):
        def steps(run):
            self.assertMainMenu(run, "calcmain")
            run.send("5\r")
        # The restore fails a few times (busy), or once (input/output error).
        self.check_failing_restore(CALCMAIN, steps, (("EAGAIN", 5), ("EIO", 1)))

    def test_the_hand_over_keeps_the_settings_found_before_monsetup_changed_them(self):
        # The first restore is monsetup's, at the hand-over: calcmain must not take the
        # settings it then finds for the shell's own.
        def steps(run):
            self.answer_monsetup(run)
            self.assertMainMenu(run, "calcmain through monsetup")
            run.send("5\r")
        # monsetup's restore fails for good: the library's call and every one of its own tries.
        self.check_failing_restore(MONSETUP, steps, (("EIO", 1000000), ("EAGAIN", 1000000)))


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv[1])
    MONSETUP = os.path.abspath(sys.argv[2])
    FAIL_RESTORE = os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
