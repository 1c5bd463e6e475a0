#!/usr/bin/python3
"""Starting without a usable terminal, and the terminal taken back after trouble: no terminal
at all, a terminal type that cannot place the cursor, too little memory, an interrupted read of
the terminal description, keys typed while the window is too small, and a stop sent from
outside.

usage: terminal_start_e2e.py CALCMAIN MONSETUP [unittest arguments]
"""
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

from e2e_cases import TerminalTestCase
from pty_term import COLOUR_SCHEME, MONOCHROME_SCHEME, PtyTerm, environment
from temp_folder import temp_folder

CALCMAIN = None
MONSETUP = None

NO_TERMINAL = b"cannot run without a terminal"
NOT_ENOUGH_MEMORY = b"not enough memory"
DEADLINE = 20  # seconds: only a hang or a spin comes near it


def folder_with_scheme(test, scheme=COLOUR_SCHEME):
    folder = temp_folder(test)
    if scheme is not None:
        with open(os.path.join(folder, "INST.DAT"), "wb") as f:
            f.write(scheme)
    return folder


def folder_state(folder):
    state = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            state[name] = f.read()
    return state


class NoTerminalTest(unittest.TestCase):
    """Without a terminal (as from cron: no controlling terminal, standard input not one) the
    programs end at once with a message, and change nothing."""

    def run_without_terminal(self, command, folder):
        # A new session has no controlling terminal, so /dev/tty cannot be opened either.
        process = subprocess.Popen(command, cwd=folder, env=environment(folder), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = process.communicate(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"{command} did not end without a terminal (a spin or a hang)")
        return process.returncode, out, err

    def test_refuses_to_start_without_a_terminal(self):
        cases = [
            ("calcmain, input from /dev/null", [CALCMAIN], "calcmain"),
            ("monsetup, input from /dev/null", [MONSETUP], "monsetup"),
            ("calcmain with an option", [CALCMAIN, "--print-folder=."], "calcmain"),
            ("calcmain, input closed", ["/bin/sh", "-c", 'exec "$0" <&-', CALCMAIN], "calcmain"),
            ("monsetup, input closed, output to a file", ["/bin/sh", "-c", 'exec "$0" <&- >out', MONSETUP], "monsetup"),
        ]
        for name, command, program in cases:
            with self.subTest(name):
                folder = folder_with_scheme(self, MONOCHROME_SCHEME)
                before = folder_state(folder)
                status, out, err = self.run_without_terminal(command, folder)
                self.assertEqual(status, 1, err)
                self.assertIn(program.encode() + b": " + NO_TERMINAL, err)
                self.assertEqual(out, b"")
                after = folder_state(folder)
                after.pop("out", None)
                self.assertEqual(after, before, "the colour file was touched")

    def test_terminal_that_hangs_up_ends_the_program(self):
        """The terminal goes away while the program waits for a key; with the hang-up signal
        ignored only the read itself can tell, and the program must end rather than spin."""
        folder = folder_with_scheme(self)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        process = subprocess.Popen(["/bin/sh", "-c", 'trap "" HUP; exec "$0"', CALCMAIN], cwd=folder,
                                   env=environment(folder), stdin=slave, stdout=slave, stderr=slave,
                                   start_new_session=True)
        os.close(slave)
        try:
            seen = b""
            deadline = time.monotonic() + DEADLINE
            while b"What Number" not in seen:
                self.assertLess(time.monotonic(), deadline, f"no main menu: {seen[-300:]!r}")
                if select.select([master], [], [], 0.1)[0]:
                    seen += os.read(master, 65536)
            time.sleep(0.2)  # into the wait for a key
        finally:
            os.close(master)
        try:
            status = process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail("calcmain kept running on a terminal that hung up")
        self.assertIn(status, (-signal.SIGHUP, 128 + signal.SIGHUP), "not ended as by a hang-up")


class TerminalTypeTest(TerminalTestCase):
    def test_terminal_that_cannot_place_the_cursor_is_refused_and_the_colour_file_kept(self):
        cases = [
            (MONSETUP, "dumb", b'monsetup: cannot use the terminal type "dumb": it cannot place the cursor'),
            (MONSETUP, "nonexistent-term", b'monsetup: cannot use the terminal type "nonexistent-term"; is TERM set'),
            (MONSETUP, None, b"monsetup: cannot use the terminal: TERM is not set"),
            (CALCMAIN, "dumb", b'calcmain: cannot use the terminal type "dumb": it cannot place the cursor'),
        ]
        for program, term, message in cases:
            with self.subTest(program=os.path.basename(program), term=term):
                folder = folder_with_scheme(self, MONOCHROME_SCHEME)
                pty = self.start(program, folder=folder, term=term)
                before = folder_state(folder)
                modes = pty.end_modes(DEADLINE)
                self.assertIsNone(pty.child.signalstatus)
                self.assertEqual(pty.child.exitstatus, 1)
                self.assertIn(message, bytes(pty.output))
                self.assertNotIn(b"\x1b", bytes(pty.output), "escape sequences sent to an unusable terminal")
                self.assertEqual(folder_state(folder), before)
                self.assertEqual(before["INST.DAT"], MONOCHROME_SCHEME)
                self.assertRestored(pty, modes, alternate_screen=False)


class SmallWindowTest(TerminalTestCase):
    def tape_line(self, pty, line, amount):
        prompt = ("%d." % line).ljust(4)
        text = prompt + amount.rjust(14)
        pty.wait_text(line + 1, 2, text, timeout=DEADLINE)

    def test_keys_typed_while_the_window_is_too_small_take_effect_once_it_is_large_enough(self):
        pty = self.start(CALCMAIN)
        self.wait_main_menu(pty)
        pty.send("1\r")
        pty.wait_text(2, 2, "1.  ", timeout=DEADLINE)
        pty.resize(10, 40)
        pty.wait_text(1, 1, "Please enlarge", timeout=DEADLINE)
        typed = "".join(a + "\r" for a in ["1000", "2550", "99", "1"])
        read_before = bytes_read(pty.child.pid)
        pty.send(typed)
        # The program has read every key while the window is still too small.
        deadline = time.monotonic() + DEADLINE
        while bytes_read(pty.child.pid) < read_before + len(typed):
            self.assertLess(time.monotonic(), deadline, "the typed keys were not read")
            time.sleep(0.02)
        self.assertEqual(pty.text(1, 1, 14), "Please enlarge")
        pty.resize(25, 80)
        for line, shown in enumerate(["10.00", "25.50", "0.99", "0.01"], start=1):
            self.tape_line(pty, line, shown)
        pty.wait_text(6, 2, "5.  ", timeout=DEADLINE)
        self.assertEqual(pty.text(6, 6, 14).strip(), "")


class StopFromOutsideTest(TerminalTestCase):
    def stop_and_continue(self, pty):
        """Stops the program from outside, lets the shell use the terminal, continues it and
        waits for the screen it showed, painted anew."""
        shown = list(pty.screen.display)
        cursor_hidden = pty.screen.cursor.hidden
        pid = pty.child.pid
        os.kill(pid, signal.SIGSTOP)
        deadline = time.monotonic() + DEADLINE
        while process_state(pid) != "T":
            self.assertLess(time.monotonic(), deadline, "the program did not stop")
            time.sleep(0.02)
        # Meanwhile the shell has the terminal: its own modes, the normal screen, its output,
        # the cursor shown.
        fd = pty.child.child_fd
        modes = termios.tcgetattr(fd)
        modes[0] |= termios.ICRNL | termios.IXON
        modes[1] |= termios.OPOST | termios.ONLCR
        modes[3] |= termios.ICANON | termios.ECHO
        termios.tcsetattr(fd, termios.TCSANOW, modes)
        pty.feed(b"\x1b[?1049l\r\n$ ls\r\nINST.DAT\r\n$ ")
        pty.screen.reset()
        pty.feed(b"garbage all over")

        os.kill(pid, signal.SIGCONT)
        pty.wait_for(lambda: list(pty.screen.display) == shown and pty.screen.cursor.hidden == cursor_hidden,
                     "the whole screen painted again", timeout=DEADLINE)
        now = termios.tcgetattr(fd)
        self.assertFalse(now[3] & termios.ICANON, "line input left on")
        self.assertFalse(now[3] & termios.ECHO, "echo left on")
        self.assertFalse(now[0] & termios.ICRNL)

    def test_stop_and_continue_from_outside_takes_the_terminal_back_and_repaints(self):
        pty = self.start(CALCMAIN)
        self.wait_main_menu(pty)
        pty.send("4\r")
        pty.wait_text(1, 1, " * ADDITION AND SUBTRACTION", timeout=DEADLINE)
        self.assertTrue(pty.screen.cursor.hidden)
        self.stop_and_continue(pty)  # the instructions hide the cursor
        for key, page in [("x", "*ADD/SUBTRACT CONT'D"), ("\x1b", "*PERCENT")]:  # through the pages
            pty.send(key)
            pty.wait_text(2, 1, page, timeout=DEADLINE)
        pty.send("\x1bOA")
        self.wait_main_menu(pty)
        pty.send("1\r")
        pty.wait_text(2, 2, "1.  ", timeout=DEADLINE)
        pty.send("1000\r")
        pty.wait_text(3, 2, "2.  ", timeout=DEADLINE)
        self.stop_and_continue(pty)
        pty.send("2550\r")
        pty.wait_text(3, 2, "2.  " + "25.50".rjust(14), timeout=DEADLINE)


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as f:
        return int(re.search(r"^rchar: (\d+)$", f.read(), re.M).group(1))


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def strace_lines(test, command, folder, env):
    """The openat calls of one start of command on a pty, as strace shows them."""
    log = os.path.join(folder, "trace.log")
    pty = PtyTerm(shutil.which("strace"), ["-o", log, "-e", "trace=openat", command], cwd=folder, env=env)
    test.addCleanup(pty.close)
    pty.wait_for(lambda: b"What Number" in pty.output, "the main menu under strace", timeout=DEADLINE)
    pty.send("5\r")
    pty.read_to_end(DEADLINE)
    with open(log) as f:
        lines = [l for l in f.read().splitlines() if l.startswith("openat(")]
    os.unlink(log)
    return lines


@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class InterruptedDescriptionTest(TerminalTestCase):
    def test_interrupted_open_of_the_terminal_description_is_tried_again(self):
        folder = folder_with_scheme(self)
        env = environment(folder)
        lines = strace_lines(self, CALCMAIN, folder, env)
        found = [i for i, l in enumerate(lines, start=1) if "terminfo/" in l and not re.search(r"= -1 ", l)]
        self.assertTrue(found, "no terminal description opened:\n" + "\n".join(lines))
        pty = self.start(shutil.which("strace"), "-o", "/dev/null", "-e", f"inject=openat:error=EINTR:when={found[0]}",
                         CALCMAIN)
        self.wait_main_menu(pty)
        self.assertNotIn(b"cannot use the terminal", bytes(pty.output))
        pty.send("5\r")
        modes = pty.end_modes(DEADLINE)
        self.assertEqual(pty.child.exitstatus, 0)
        self.assertRestored(pty, modes)


class LittleMemoryTest(TerminalTestCase):
    """monsetup (and calcmain after it) under address-space limits from too small to load up to
    enough: whatever the limit, a failed start says so plainly, never blames the terminal type
    or aborts, and leaves the terminal's modes as they were."""

    STEP = 50  # KiB

    def run_with_limit(self, limit):
        folder = folder_with_scheme(self)
        script = ('stty -g > .before; (ulimit -c 0; ulimit -v %d; exec "$0"); echo "status=$?"; stty -g > .after'
                  % limit)
        pty = PtyTerm("/bin/sh", ["-c", script, MONSETUP], cwd=folder, env=environment(folder))
        self.addCleanup(pty.close)
        ended = lambda: b"status=" in pty.output
        steps = [(lambda: b"ENTER M FOR" in pty.output, "c\r"),
                 (lambda: b"PRESS ANY KEY" in pty.output, "k"),
                 (lambda: pty.text(21, 15, 11) == "What Number", "5\r")]
        for ready, keys in steps:
            pty.wait_for(lambda: ended() or ready(), "the next screen", timeout=DEADLINE)
            if ended():
                break
            pty.send(keys)
        pty.wait_for(lambda: ended() and os.path.exists(os.path.join(folder, ".after")), "the end", timeout=DEADLINE)
        time.sleep(0.1)
        with open(os.path.join(folder, ".before")) as f:
            before = f.read()
        with open(os.path.join(folder, ".after")) as f:
            after = f.read()
        status = int(re.search(rb"status=(\d+)", pty.output).group(1))
        return status, bytes(pty.output), before, after, pty.screen.cursor.hidden

    def check_limit(self, limit, outcomes):
        """Runs under the limit, checks what holds for every limit; returns the exit status."""
        with self.subTest(limit=limit):
            status, out, before, after, cursor_hidden = self.run_with_limit(limit)
            self.assertNotIn(b"cannot use the terminal", out)
            self.assertNotIn(b"terminate called", out)
            self.assertLess(status, 128, "ended by a signal")
            self.assertEqual(after, before, "the terminal's modes were not put back")
            # calcmain failing on monsetup's screen leaves it too.
            self.assertGreaterEqual(out.rfind(b"\x1b[?1049l"), out.rfind(b"\x1b[?1049h"), "alternate screen left on")
            self.assertFalse(cursor_hidden, "cursor left hidden")
            if NOT_ENOUGH_MEMORY in out:
                outcomes["memory"] += 1
                self.assertEqual(status, 1)
            else:
                # Too little to load at all, or enough to run to the end.
                self.assertIn(status, (0, 127), out[-300:])
            return status

    def test_start_with_little_memory_ends_plainly_with_the_terminal_restored(self):
        outcomes = {"memory": 0}
        # The least limit the programs load under depends on the build and the machine: found
        # first (to within STEP), then every limit from a little below it to well above is tried.
        loads_not, loads = 1024, 262144
        while loads - loads_not > self.STEP:
            middle = (loads_not + loads) // 2
            if self.check_limit(middle, outcomes) == 127:
                loads_not = middle
            else:
                loads = middle
        for limit in range(loads - 4 * self.STEP, loads + 40 * self.STEP, self.STEP):
            self.check_limit(limit, outcomes)
        self.assertGreater(outcomes["memory"], 0, "no limit made the start run out of memory")


if __name__ == "__main__":
    CALCMAIN = os.path.abspath(sys.argv.pop(1))
    MONSETUP = os.path.abspath(sys.argv.pop(1))
    unittest.main()
