#!/usr/bin/python3
"""Files as a hostile or busy machine gives them, on a real pseudo-terminal:

1. A FIFO (with or without a writer), a link to /dev/zero, a folder or a sparse 2 GiB file as
   a text page or as "INST.DAT": calcmain never hangs; it takes the path of a missing or
   short file (the handler's message, then keys are answered) or reads the bounded start.
2. "INST.DAT" planted by another user in a folder the user cannot add to (a link to the
   user's own file, a FIFO, a second name of the user's file), also while that user flips
   the folder between writable and not: monsetup, run as a second unprivileged user, never
   writes through it.
3. SIGTERM, SIGINT or SIGHUP while monsetup writes the colour file: no temporary file left.
4. EINTR on every other openat, read, close, fsync and rename of the colour file, its
   temporary file and the pages, and EAGAIN on every other write: nothing the user sees
   changes.

usage: hostile_files_e2e.py CALCMAIN MONSETUP [unittest arguments]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import termios
import threading

from e2e_cases import MOST_MEMORY_KB, PAGE_LIST, PAGE_NAMES, BadFileCase, start_in
from pty_term import COLOUR_SCHEME
from root_only import run_tests
from temp_folder import TempFolder

OTHER_USER = 4242


def plant(path, kind, keep):
    """Puts a file that is no regular file (or a huge one) at path; keep collects descriptors
    to close at the end."""
    if kind.startswith("fifo"):
        os.mkfifo(path, 0o666)
        if kind == "fifo with a silent writer":
            keep.append(os.open(path, os.O_RDWR | os.O_NONBLOCK))
    elif kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
    elif kind == "folder":
        os.mkdir(path)
    elif kind == "sparse 2 GiB":
        with open(path, "wb") as f:
            f.truncate(2 << 30)
    else:
        raise ValueError(kind)


NOT_REGULAR = ["fifo", "fifo with a silent writer", "link to /dev/zero", "folder"]


class NotRegularFileTest(BadFileCase):
    def hostile_folder(self, name, kind):
        folder = self.folder({})
        os.remove(os.path.join(folder, name))
        keep = []
        plant(os.path.join(folder, name), kind, keep)
        for fd in keep:
            self.addCleanup(os.close, fd)
        return folder

    def test_pages_take_the_missing_or_short_path_and_keys_are_answered(self):
        # The 2 GiB of zeros hold no line end: one line up to the bound, then the page is short.
        for page in PAGE_LIST:
            for kind in NOT_REGULAR + ["sparse 2 GiB"]:
                what = f"{page.name} as a {kind}"
                with self.subTest(what):
                    t = self.start(self.hostile_folder(page.name, kind))
                    self.wait_main_menu(t, what)
                    t.send("2\r")
                    t.wait_text(6, 34, "PROFIT MENU")
                    t.send(page.answer + "\r")
                    self.wait_handler(t, what)
                    self.assertTrue(t.blank_but(23), f"{what}: more than the message\n{t.dump()}")
                    self.assertLess(t.peak_memory_kib(), MOST_MEMORY_KB, what)
                    t.send("k")
                    self.wait_main_menu(t, what)
                    self.quit(t, what)
                self.doCleanups()
                self.setUp()

    def test_colour_file_takes_the_missing_path(self):
        for kind in NOT_REGULAR:
            what = f"INST.DAT as a {kind}"
            with self.subTest(what):
                t = self.start(self.hostile_folder("INST.DAT", kind))
                self.wait_handler(t, what)
                self.assertTrue(t.blank_but(23), what)
                t.send("k")
                self.wait_main_menu(t, what)
                self.quit(t, what)
            self.doCleanups()
            self.setUp()

    def test_a_sparse_colour_file_reads_as_zeros(self):
        # Eight texts of zero bytes that are no numbers: every pair black on black.
        t = self.start(self.hostile_folder("INST.DAT", "sparse 2 GiB"))
        self.wait_main_menu(t, "sparse INST.DAT", visible=False)
        self.quit(t, "sparse INST.DAT")


def is_root():
    return os.geteuid() == 0


class LauncherRun:
    """monsetup and calcmain copied to a folder of their own, where any user may run them."""

    def __init__(self, base):
        self.bindir = os.path.join(base, "bin")
        os.makedirs(self.bindir)
        for program in (BadFileCase.monsetup, BadFileCase.calcmain):
            shutil.copy2(program, self.bindir)
        os.chmod(self.bindir, 0o755)
        self.monsetup = os.path.join(self.bindir, "monsetup")


class PlantedColourFileTest(BadFileCase):
    """A folder owned by another user (root here), which the user (uid 4242) cannot add to,
    holding the user's own private file elsewhere."""

    def setUp(self):
        super().setUp()
        if not is_root():
            self.skipTest("needs root to act as two users")
        base = self.tmp
        os.chmod(base, 0o755)
        self.run_from = LauncherRun(base)
        self.shared = os.path.join(base, "shared")
        os.mkdir(self.shared, 0o755)
        self.home = os.path.join(base, "home")
        os.mkdir(self.home, 0o700)
        self.private = os.path.join(self.home, "private")
        with open(self.private, "wb") as f:
            f.write(b"private")
        for path in (self.home, self.private):
            os.chown(path, OTHER_USER, OTHER_USER)
        self.target = os.path.join(self.shared, "INST.DAT")

    def monsetup_as_user(self):
        t = start_in("setpriv", self.shared, [f"--reuid={OTHER_USER}", f"--regid={OTHER_USER}", "--clear-groups",
                                              self.run_from.monsetup])
        self.addCleanup(t.close)
        return t

    def private_bytes(self):
        with open(self.private, "rb") as f:
            return f.read()

    def test_a_planted_link_fifo_or_second_name_is_never_written(self):
        keep = []
        self.addCleanup(lambda: [os.close(fd) for fd in keep])

        def fifo_read():
            os.mkfifo(self.target, 0o666)
            os.chmod(self.target, 0o666)
            keep.append(os.open(self.target, os.O_RDONLY | os.O_NONBLOCK))

        def fifo():
            os.mkfifo(self.target, 0o666)
            os.chmod(self.target, 0o666)

        for what, make in [("a link to the user's file", lambda: os.symlink(self.private, self.target)),
                           ("a FIFO", fifo), ("a FIFO someone reads", fifo_read),
                           ("a second name of the user's file", lambda: os.link(self.private, self.target))]:
            with self.subTest(what):
                if os.path.lexists(self.target):
                    os.remove(self.target)
                make()
                t = self.monsetup_as_user()
                modes = t.end_modes(timeout=30)
                self.assertEqual(t.child.exitstatus, 1, what)
                self.assertIn("Error 70  at pgm-ctr:", t.dump(), what)
                self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON, what)
                self.assertEqual(self.private_bytes(), b"private", what)
                self.assertEqual(os.listdir(self.shared), ["INST.DAT"], what)

    def test_a_link_kept_while_the_folder_flips_is_never_written_through(self):
        os.symlink(self.private, self.target)
        done = threading.Event()

        def flip():
            # The folder's owner flips it between writable and not and puts the link back.
            mode = 0o777
            while not done.is_set():
                os.chmod(self.shared, mode)
                mode = 0o755 if mode == 0o777 else 0o777
                if not os.path.islink(self.target):
                    try:  # the launcher may put its file in between
                        os.remove(self.target)
                        os.symlink(self.private, self.target)
                    except OSError:
                        pass

        flipper = threading.Thread(target=flip)
        flipper.start()
        try:
            for run in range(10):
                t = self.monsetup_as_user()
                # Either the launcher ends with its report, or it asks and is answered.
                t.wait_for(lambda: not t.child.isalive() or "COLOR ?" in t.text(10, 10, 39), f"run {run}")
                if t.child.isalive():
                    t.send("m\r")
                    t.wait_for(lambda: not t.child.isalive() or "PRESS ANY KEY" in t.dump(), f"run {run}")
                t.close()
                self.assertEqual(self.private_bytes(), b"private", f"run {run}")
        finally:
            done.set()
            flipper.join()
        self.assertEqual(self.private_bytes(), b"private")


def strace_available():
    return shutil.which("strace") is not None and subprocess.run(
        ["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True).returncode == 0


class WritingFolderCase(BadFileCase):
    def launcher_folder(self, colour_file=b"old"):
        run_from = LauncherRun(TempFolder(parent=self.tmp).path)
        folder = self.folder({})
        if colour_file is None:
            os.remove(os.path.join(folder, "INST.DAT"))
        else:
            with open(os.path.join(folder, "INST.DAT"), "wb") as f:
                f.write(colour_file)
        return run_from, folder


class EndingSignalTest(WritingFolderCase):
    def test_no_temporary_file_is_left(self):
        if not strace_available():
            self.skipTest("strace cannot trace here")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            what = sig.name
            with self.subTest(what):
                run_from, folder = self.launcher_folder()
                # The signal comes while the default set's temporary file is made durable.
                t = start_in("strace", folder, ["-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                                                "-e", f"inject=fsync:signal={sig.name[3:]}:when=1", run_from.monsetup])
                self.addCleanup(t.close)
                modes = t.end_modes(timeout=30)
                self.assertEqual(t.child.signalstatus, sig, what)
                self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON, what)
                self.assertEqual(sorted(os.listdir(folder)), sorted(["INST.DAT"] + list(PAGE_NAMES)), what)
                with open(os.path.join(folder, "INST.DAT"), "rb") as f:
                    self.assertEqual(f.read(), b"old", what)
            self.doCleanups()
            self.setUp()


class InterruptedCallTest(WritingFolderCase):
    """The whole road, monsetup to the three pages, once plainly and once with failures
    injected into the file calls only (strace -P, in a PID namespace so that monsetup's
    temporary file has a known name)."""

    def walk(self, folder, prefix):
        run_from = LauncherRun(TempFolder(parent=self.tmp).path)
        t = start_in(prefix[0], folder, prefix[1:] + [run_from.monsetup])
        self.addCleanup(t.close)
        screens = []
        t.wait_for(lambda: "COLOR ?" in t.text(10, 10, 39), "the question", timeout=30)
        t.send("c\r")
        t.wait_for(lambda: "PRESS ANY KEY" in t.dump(), "the start message", timeout=30)
        t.send(" ")
        self.wait_main_menu(t, "main menu")
        screens.append(t.cells())
        t.send("2\r")
        t.wait_text(6, 34, "PROFIT MENU")
        for page in PAGE_LIST:
            t.send(page.answer + "\r")
            t.wait_for(lambda: page.open_shown(t), page.name, timeout=30)
            screens.append(t.cells())
            page.leave(t)
            self.wait_main_menu(t, page.name)
            t.send("2\r")
            t.wait_text(6, 34, "PROFIT MENU")
        t.send("4\r")
        self.wait_main_menu(t, "main menu again")
        self.quit(t, "the road")
        with open(os.path.join(folder, "INST.DAT"), "rb") as f:
            colour_file = f.read()
        return screens, colour_file, sorted(os.listdir(folder))

    def test_interrupted_file_calls_change_nothing_seen(self):
        if not strace_available() or subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "true"],
                                                    capture_output=True).returncode != 0:
            self.skipTest("needs strace and a PID namespace of its own")
        plain = self.walk(self.launcher_folder(colour_file=None)[1], ["/bin/sh", "-c", 'exec "$0"'])
        folder = self.launcher_folder(colour_file=None)[1]
        log = os.path.join(self.tmp, "strace.log")
        namespace = ["unshare", "--pid", "--fork", "--mount-proc", "strace", "-f", "-qq"]
        # The traced program's process number in a new namespace is the same each time.
        pid = int(subprocess.run(namespace + ["-o", "/dev/null", "sh", "-c", "echo $$"], capture_output=True,
                                 check=True, timeout=60).stdout)
        paths = []
        for name in ("INST.DAT", f"INST.DAT.{pid}.0.tmp") + PAGE_NAMES:
            paths += ["-P", name, "-P", "./" + name, "-P", os.path.join(folder, name)]
        strace = namespace + ["-o", log, *paths,
                  "-e", "trace=openat,read,write,close,fsync,rename",
                  "-e", "inject=openat,read,close,fsync,rename:error=EINTR:when=1+2",
                  "-e", "inject=write:error=EAGAIN:when=1+2"]
        injected = self.walk(folder, strace)
        self.assertEqual(injected, plain)
        self.assertEqual(plain[1], COLOUR_SCHEME)
        self.assertEqual(plain[2], sorted(("INST.DAT",) + PAGE_NAMES))
        with open(log) as f:
            failed = re.findall(r"^\d+ +(\w+)\(.*\(INJECTED\)$", f.read(), re.M)
        for call in ("openat", "read", "close", "fsync", "rename", "write"):
            self.assertIn(call, failed, f"no {call} failed: the injection missed its files")


if __name__ == "__main__":
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    BadFileCase.calcmain, BadFileCase.monsetup = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    run_tests(sys.argv[3:], [PlantedColourFileTest], "acting as a second user through setpriv")
