#!/usr/bin/python3
"""The run command (scripts/run.sh) on a machine without a printer: calcmain files each tape in
the working folder itself, and nothing runs beside the program.

Usage: run_command_e2e.py SOURCE_DIR PROGRAM_DIR [root]

The run command is copied into a folder of its own, with the text pages, monsetup and calcmain
from PROGRAM_DIR, and stand-ins for the package set-up and the build (each leaves a mark when
it runs). The print client finds no print server, so the machine has no default destination.

Without "root", as any user:
1. Nothing lost at the end: 50 printouts each followed by MAIN MENU and QUIT as soon as the sub
   menu is back, and 50 each followed by a hang-up of the terminal at the same moment, give 100
   whole files, each there when the program has ended; the program says on standard error how
   many it filed and where.
2. An earlier printout-1.txt and a planted link printout-2.txt: the tape lands as
   printout-3.txt, the file and the link and its target untouched.
3. calcmain told to print into a missing folder, then into a folder it may not write (as a
   normal user): the printer message, nothing filed; once the folder is there, the same tape
   prints as printout-1.txt. A misspelt option is refused with status 2 before the terminal
   is touched. monsetup given the option hands it on to calcmain, and the folder wins over
   the environment's folder and over PRINTER and LPDEST.
4. SIGTERM to the run command while calcmain runs ends it within a second, the terminal given
   back; no process of the program's and no folder of its own is left. calcmain that printed
   twice into a folder (and, the second time, could not keep its roll), ended by SIGTERM and
   by SIGHUP: after the terminal is given back it says once where the roll could not be kept
   and that it filed 2 printouts in the folder.
5. A working folder writable by others, one that is a link, and HOME unset with no usable
   XDG_DATA_HOME: refused with a message before anything is built, the folder untouched.

With "root" (ends with status 77 when not run as root):
6. A full folder (a small tmpfs): the printer message, no file and no temporary file; after
   room is made, the same tape prints as printout-1.txt. The tmpfs mounted read-only: the
   printer message.
7. A working folder that another user (uid 4242, through setpriv) owns, one under a parent
   that user owns and that is not sticky, and one that user made 0777 in a shared sticky
   XDG_DATA_HOME: each refused with the message and left untouched.
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time

from e2e_cases import cmdline, fail, processes, run_checks
from pty_term import COLOUR_SCHEME, PtyTerm, read_file
from root_only import skip_unless_root
from temp_folder import TempFolder

SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
NOT_READY = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"
OTHER = 4242
PAGES = ("profasc", "CHARTASC", "EVALASC")


def expected_printout(label, date):
    amounts = "".join(amount.rjust(14) for amount in ("10.00", "25.50", "0.00", "0.00", "0.00"))
    total = "TOTAL: " + "$35.50".rjust(15) + " " * 27 + "DATE: " + date
    return (label + "\r\n" + "\r\n" + amounts + "\r\n" + "\r\n" + total + "\r\n" + "\r\n").encode("ascii")


def is_printout(data, label):
    return data in {expected_printout(label, time.strftime("%m-%d-%Y", time.localtime(time.time() + d)))
                    for d in (-60, 0)}


def printouts(folder):
    return sorted((name for name in os.listdir(folder) if name.startswith("printout-")),
                  key=lambda n: int(n[len("printout-"):-len(".txt")]) if n[9:-4].isdigit() else -1)


class Tree:
    """A copy of the run command with stand-ins for the set-up and the build."""

    def __init__(self, root, source, programs):
        self.root = root
        self.path = os.path.join(root, "src")
        self.marks = os.path.join(root, "marks")
        for folder in ("scripts", "profit/pages", "build", "bin"):
            os.makedirs(os.path.join(self.path, folder))
        shutil.copy(os.path.join(source, "scripts", "run.sh"), os.path.join(self.path, "scripts", "run.sh"))
        for page in PAGES:
            shutil.copy(os.path.join(source, "profit", "pages", page), os.path.join(self.path, "profit", "pages", page))
        for program in ("monsetup", "calcmain"):
            os.symlink(os.path.join(programs, program), os.path.join(self.path, "build", program))
        for name, script in (("scripts/setup.sh", 'echo setup >>"%s"\n' % self.marks),
                             ("bin/cmake", 'echo cmake >>"%s"\n' % self.marks)):
            with open(os.path.join(self.path, name), "w") as f:
                f.write("#!/bin/sh\n" + script)
            os.chmod(os.path.join(self.path, name), 0o755)
        self.run = os.path.join(self.path, "scripts", "run.sh")
        self.home = os.path.join(root, "home")
        os.makedirs(self.home, mode=0o700)
        os.makedirs(os.path.join(root, "client"))

    def env(self, **extra):
        env = dict(os.environ, HOME=self.home, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   PATH=os.path.join(self.path, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                   CUPS_SERVERROOT=os.path.join(self.root, "client"),
                   CUPS_SERVER=os.path.join(self.root, "no-scheduler.sock"), TMPDIR=os.path.join(self.root, "tmp"))
        for name in ("LPDEST", "PRINTER", "CUPS_USER", "XDG_DATA_HOME", "VORTELLIBUS_PRINT_FOLDER",
                     "VORTELLIBUS_KEEP_TAPES"):
            env.pop(name, None)
        os.makedirs(env["TMPDIR"], exist_ok=True)
        env.update(extra)
        return {k: v for k, v in env.items() if v is not None}

    def work(self):
        return os.path.join(self.home, ".local", "share", "vortellibus")

    def marked(self):
        return os.path.exists(self.marks) and os.path.getsize(self.marks) > 0


def start(program, args, cwd, env):
    return PtyTerm(program, args, cwd=cwd, env=env, rows=25, cols=80)


def at_sub_menu(t):
    return t.text(23, 4, 12) == "WHAT NUMBER " and t.text(23, 20, len(SUB_MENU)) == SUB_MENU


def at_main_menu(t):
    return t.text(21, 15, 11) == "What Number"


def start_through_monsetup(t):
    t.wait_for(lambda: t.text(10, 10, 39) == "ENTER M FOR MONOCHROME OR C FOR COLOR ?", "the monitor question")
    t.send("c\r")
    t.wait_for(lambda: "PRESS ANY KEY" in t.text(10, 16, 13), "the start message")
    t.send(" ")
    t.wait_for(lambda: at_main_menu(t), "the main menu")


def total_tape(t):
    t.send("1\r")
    for line, typed in enumerate(("1000", "2550", "/"), start=1):
        prompt = ("%d." % line).ljust(4)
        t.wait_for(lambda: t.text(line + 1, 2, 4) == prompt, "the prompt of tape line %d" % line)
        t.send(typed + "\r")
    t.wait_for(lambda: at_sub_menu(t), "the sub menu after the total")


def choose_print(t, label):
    t.send("5\r")
    t.wait_for(lambda: t.text(23, 5, 16) == "LABEL FOR TAPE: ", "the label question")
    t.send(label + "\r")
    # The label's prompt leaves the row; the sub menu or the message comes back.
    t.wait_for(lambda: t.text(23, 5, 16) != "LABEL FOR TAPE: ", "the end of the printout", timeout=30)


def print_tape(t, label, after="the sub menu after printing"):
    choose_print(t, label)
    t.wait_for(lambda: at_sub_menu(t), after)


def quit_from_sub_menu(t, what):
    """MAIN MENU and QUIT: the program (or the run) ends well, else what is said."""
    t.child.send("4\r5\r")
    if t.wait_end(timeout=30) != 0:
        fail(what)


def holds_one_printout(folder, label):
    """Whether the folder holds the first printout alone, printed with the label."""
    return os.listdir(folder) == ["printout-1.txt"] and is_printout(read_file(os.path.join(folder, "printout-1.txt")), label)


def not_ready(t, label):
    choose_print(t, label)
    t.wait_for(lambda: t.text(23, 15, len(NOT_READY)) == NOT_READY, "the printer message after " + label)
    t.send("k")
    t.wait_for(lambda: at_sub_menu(t), "the sub menu after the printer message")


def stderr_text(t):
    return bytes(t.output).decode("utf-8", "replace")


# 1. ------------------------------------------------------------------------------------

def nothing_lost_at_the_end(tree):
    work = tree.work()
    env = tree.env()
    for n in range(1, 101):
        t = start(tree.run, [], tree.root, env)
        try:
            start_through_monsetup(t)
            total_tape(t)
            label = "TAPE %d" % n
            choose_print(t, label)
            t.wait_for(lambda: at_sub_menu(t), "the sub menu after printing " + label)
            if n <= 50:
                t.child.send("4\r5\r")
                status = t.wait_end(timeout=30)
                if status != 0:
                    fail("run %d ended with status %r after QUIT" % (n, status))
                if "calcmain: 1 printout filed in %s\r\n" % work not in stderr_text(t):
                    fail("run %d did not say where it filed the printout: %r" % (n, stderr_text(t)[-300:]))
            else:
                t.child.close(force=False)  # the terminal hangs up
                deadline = time.monotonic() + 30
                while t.child.isalive() and time.monotonic() < deadline:
                    time.sleep(0.01)
                if t.child.isalive():
                    fail("run %d outlived the hang-up" % n)
        finally:
            t.close()
        name = "printout-%d.txt" % n
        if printouts(work)[-1:] != [name] or not is_printout(read_file(os.path.join(work, name)), label):
            fail("after run %d the folder holds %r" % (n, printouts(work)[-3:]))
    if len(printouts(work)) != 100:
        fail("100 runs left %d printouts" % len(printouts(work)))
    rolls = sorted(name for name in os.listdir(work) if re.fullmatch(r"tapes-\d{4}-\d{2}\.txt", name))
    leftovers = [name for name in os.listdir(work) if not name.startswith("printout-")
                 and name not in PAGES + ("INST.DAT", "open-tapes") + tuple(rolls)]
    if leftovers:
        fail("the working folder holds %r" % leftovers)
    # The run command keeps every tape: one block a run, with its label, each one closed by its
    # own run (a hang-up too); the last one may still wait in its own file for the next run.
    kept = "".join(read_file(os.path.join(work, name)).decode("ascii", "replace") for name in rolls)
    waiting_folder = os.path.join(work, "open-tapes")
    waiting = [read_file(os.path.join(waiting_folder, name)).decode("ascii", "replace")
               for name in (os.listdir(waiting_folder) if os.path.isdir(waiting_folder) else [])]
    if len(waiting) > 1 or any(not text.endswith("END OF TAPE\n") for text in waiting):
        fail("tapes left out of the roll: %r" % waiting)
    labels = re.findall(r"^PRINTED(?: \d\d-\d\d-\d{4})?: (.*)$", kept + "".join(waiting), re.M)
    if labels != ["TAPE %d" % n for n in range(1, 101)]:
        fail("the roll holds the labels %r" % labels[-5:])
    blocks = len(re.findall(r"^TAPE \d+  BEGUN ", kept, re.M))
    if blocks + len(waiting) != 100 or kept.count("\nEND OF TAPE ") != blocks or ", CUT SHORT\n" in kept:
        fail("the roll's blocks are not closed as they should be: %r" % kept[-400:])
    st = os.stat(work)
    if stat.S_IMODE(st.st_mode) != 0o700:
        fail("the new working folder is %o" % st.st_mode)
    print("nothing lost at the end: ok")


# 2. ------------------------------------------------------------------------------------

def earlier_files_and_links_kept(tree):
    work = tree.work()
    os.makedirs(work, mode=0o700, exist_ok=True)
    for name in os.listdir(work):
        if name.startswith("printout-"):
            os.unlink(os.path.join(work, name))
    earlier = os.path.join(work, "printout-1.txt")
    with open(earlier, "wb") as f:
        f.write(b"EARLIER\r\n")
    victim = os.path.join(tree.root, "victim")
    with open(victim, "wb") as f:
        f.write(b"VICTIM\r\n")
    os.symlink(victim, os.path.join(work, "printout-2.txt"))
    os.symlink(os.path.join(tree.root, "absent"), os.path.join(work, "printout-4.txt"))
    t = start(tree.run, [], tree.root, tree.env())
    try:
        start_through_monsetup(t)
        total_tape(t)
        print_tape(t, "FIRST")
        print_tape(t, "SECOND", "the sub menu after printing again")
        quit_from_sub_menu(t, "the run did not end well")
    finally:
        t.close()
    if printouts(work) != ["printout-%d.txt" % n for n in range(1, 6)]:
        fail("printouts: %r" % printouts(work))
    if read_file(earlier) != b"EARLIER\r\n" or read_file(victim) != b"VICTIM\r\n" or \
            os.path.exists(os.path.join(tree.root, "absent")):
        fail("an earlier file or a link's target was changed")
    if os.readlink(os.path.join(work, "printout-2.txt")) != victim:
        fail("the planted link was changed")
    if not is_printout(read_file(os.path.join(work, "printout-3.txt")), "FIRST") or \
            not is_printout(read_file(os.path.join(work, "printout-5.txt")), "SECOND"):
        fail("the printouts are not the tapes")
    print("earlier files and links kept: ok")


# 3. ------------------------------------------------------------------------------------

def calcmain_in(tree, folder, args, env):
    work = os.path.join(tree.root, "calcmain-work")
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "INST.DAT"), "wb") as f:
        f.write(COLOUR_SCHEME)
    t = start(os.path.join(tree.path, "build", "calcmain"), args, work, env)
    t.wait_for(lambda: at_main_menu(t), "the main menu")
    total_tape(t)
    return t


def folder_not_ready(tree):
    out = os.path.join(tree.root, "later")
    env = tree.env(VORTELLIBUS_PRINT_FOLDER=os.path.join(tree.root, "elsewhere"))
    # The option wins over the environment.
    t = calcmain_in(tree, out, ["--print-folder", out], env)
    try:
        not_ready(t, "MISSING")
        os.mkdir(out)
        if os.geteuid() != 0:
            os.chmod(out, 0o500)
            not_ready(t, "NOT WRITABLE")
            if os.listdir(out):
                fail("a printout was filed in a folder that may not be written")
            os.chmod(out, 0o700)
        print_tape(t, "THERE")
        quit_from_sub_menu(t, "calcmain did not end well")
    finally:
        t.close()
    if not holds_one_printout(out, "THERE"):
        fail("the folder holds %r" % os.listdir(out))
    if os.path.exists(os.path.join(tree.root, "elsewhere")):
        fail("the environment's folder was used over the option")

    for program in ("calcmain", "monsetup"):
        result = subprocess.run([os.path.join(tree.path, "build", program), "--print-fodler=" + out],
                                env=env, capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
        if result.returncode != 2 or b"Usage: %s" % program.encode() not in result.stderr or result.stdout:
            fail("%s took a misspelt option: %r" % (program, result))
    print("folder not ready, then ready: ok")


def monsetup_hands_the_folder_on(tree):
    """The option given to monsetup reaches calcmain, and a folder wins over a CUPS destination."""
    out = os.path.join(tree.root, "handed on")
    os.mkdir(out)
    work = os.path.join(tree.root, "monsetup-work")
    os.mkdir(work)
    env = tree.env(PRINTER="tape", LPDEST="tape", VORTELLIBUS_PRINT_FOLDER=os.path.join(tree.root, "elsewhere"))
    t = start(os.path.join(tree.path, "build", "monsetup"), ["--print-folder", out], work, env)
    try:
        start_through_monsetup(t)
        total_tape(t)
        print_tape(t, "HANDED ON")
        quit_from_sub_menu(t, "the run did not end well")
    finally:
        t.close()
    if not holds_one_printout(out, "HANDED ON"):
        fail("the folder handed on holds %r" % os.listdir(out))
    if "calcmain: 1 printout filed in %s\r\n" % out not in stderr_text(t):
        fail("calcmain did not say where it filed the printout")
    print("monsetup hands the folder on: ok")


# 4. ------------------------------------------------------------------------------------

def program_processes(tree):
    return processes(lambda pid: os.readlink("/proc/%s/cwd" % pid).startswith(tree.root) or
                     tree.path.encode() in cmdline(pid))


def sigterm_ends_it(tree):
    env = tree.env()
    tmp_before = set(os.listdir(env["TMPDIR"]))
    t = start(tree.run, [], tree.root, env)
    try:
        start_through_monsetup(t)
        total_tape(t)
        started = time.monotonic()
        t.child.kill(signal.SIGTERM)
        t.read_to_end(timeout=5)
        t.child.close()
        took = time.monotonic() - started
    finally:
        t.close()
    if t.child.signalstatus != signal.SIGTERM:
        fail("the run command did not end by the signal")
    if took > 1.0:
        fail("SIGTERM took %.2f s" % took)
    out = bytes(t.output)
    if out.rfind(b"\x1b[?1049l") < out.rfind(b"\x1b[?1049h"):
        fail("the terminal was not given back")
    time.sleep(0.2)
    if program_processes(tree):
        fail("processes left: %r" % program_processes(tree))
    if set(os.listdir(env["TMPDIR"])) != tmp_before:
        fail("left behind in TMPDIR: %r" % (set(os.listdir(env["TMPDIR"])) - tmp_before))
    print("SIGTERM ends the program: ok (%.2f s)" % took)


def signal_still_says_what_was_filed(tree):
    for sig, roll in ((signal.SIGTERM, None), (signal.SIGHUP, os.path.join(tree.root, "no roll here"))):
        out = os.path.join(tree.root, "filed before %s" % sig.name)
        os.mkdir(out)
        args = ["--print-folder", out] + (["--keep-tapes=" + roll] if roll else [])
        t = calcmain_in(tree, out, args, tree.env())
        try:
            print_tape(t, "FIRST")
            print_tape(t, "SECOND", "the sub menu after printing again")
            t.child.kill(sig)
            t.read_to_end(timeout=5)
            t.child.close()
        finally:
            t.close()
        if t.child.signalstatus != sig:
            fail("%s did not end calcmain by the signal: %r" % (sig.name, t.child.signalstatus))
        if printouts(out) != ["printout-1.txt", "printout-2.txt"]:
            fail("the folder holds %r after %s" % (os.listdir(out), sig.name))
        said = bytes(t.output)
        given_back = said.rfind(b"\x1b[?1049l")
        if given_back < said.rfind(b"\x1b[?1049h"):
            fail("the terminal was not given back after %s" % sig.name)
        after = said[given_back:].decode("utf-8", "replace")
        note = "calcmain: 2 printouts filed in %s\r\n" % out
        roll_note = "calcmain: the tape roll could not be kept in %s/" % roll if roll else "tape roll"
        if after.count(note) != 1 or stderr_text(t).count(note) != 1:
            fail("after %s calcmain said %r" % (sig.name, after[-400:]))
        if roll and (after.count(roll_note) != 1 or after.find(roll_note) > after.find(note)):
            fail("after %s calcmain did not say first where the roll could not be kept: %r" % (sig.name, after[-400:]))
        if not roll and roll_note in after:
            fail("calcmain spoke of a roll it did not keep: %r" % after[-400:])
    print("a signal still says what was filed: ok")


# 5. ------------------------------------------------------------------------------------

def snapshot(folder):
    state = {}
    for base, dirs, files in os.walk(folder):
        for name in [base] + [os.path.join(base, f) for f in files + dirs]:
            st = os.lstat(name)
            state[name] = (st.st_mode, st.st_uid, os.readlink(name) if stat.S_ISLNK(st.st_mode) else None)
    return state


def refused(tree, env, folder, words, what):
    """The run command stops before setting up or building anything, names the folder and why."""
    if os.path.exists(tree.marks):
        os.unlink(tree.marks)
    before = snapshot(folder) if folder else None
    result = subprocess.run([tree.run], env=env, capture_output=True, text=True, timeout=60,
                            stdin=subprocess.DEVNULL, cwd=tree.root)
    if result.returncode == 0:
        fail("%s: the run command went on" % what)
    if tree.marked():
        fail("%s: something was set up or built before the refusal" % what)
    if folder and (folder not in result.stderr or before != snapshot(folder)):
        fail("%s: the message does not name %s, or the folder was touched: %r" % (what, folder, result.stderr))
    if words not in result.stderr:
        fail("%s: the message does not say %r: %r" % (what, words, result.stderr))


def working_folder_refused(tree):
    work = tree.work()
    os.chmod(work, 0o777)
    refused(tree, tree.env(), work, "others may write it", "a working folder writable by others")
    os.chmod(work, 0o720)
    refused(tree, tree.env(), work, "others may write it", "a working folder writable by the group")
    os.chmod(work, 0o700)

    data = os.path.join(tree.root, "data")
    os.makedirs(os.path.join(data, "real"))
    os.symlink(os.path.join(data, "real"), os.path.join(data, "vortellibus"))
    refused(tree, tree.env(XDG_DATA_HOME=data), os.path.join(data, "vortellibus"), "symbolic link",
            "a working folder that is a link")

    open_parent = os.path.join(tree.root, "open")
    os.makedirs(open_parent)
    os.chmod(open_parent, 0o777)
    refused(tree, tree.env(XDG_DATA_HOME=os.path.join(open_parent, "data")),
            os.path.join(open_parent, "data", "vortellibus"), "others may write the folder above it",
            "a parent that others may write")

    refused(tree, tree.env(HOME=None), None, "HOME is not set", "no HOME")
    refused(tree, tree.env(HOME=None, XDG_DATA_HOME="relative/data"), None, "HOME is not set",
            "no HOME and a relative XDG_DATA_HOME")
    print("working folders refused: ok")


# 6. and 7. (root) ------------------------------------------------------------------------

def full_and_read_only_folder(tree):
    mount = os.path.join(tree.root, "small")
    os.mkdir(mount)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", mount], check=True)
    try:
        filler = os.path.join(mount, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while True:
                os.write(fd, b"x" * 512)
        except OSError:
            pass
        finally:
            os.close(fd)
        t = calcmain_in(tree, mount, ["--print-folder=" + mount], tree.env())
        try:
            not_ready(t, "FULL")
            if sorted(os.listdir(mount)) != ["filler"]:
                fail("a full folder holds %r" % os.listdir(mount))
            # Room for the printout, but not for anything much bigger: written before it is named.
            os.truncate(filler, max(os.path.getsize(filler) - 8192, 0))
            print_tape(t, "ROOM")
            if sorted(os.listdir(mount)) != ["filler", "printout-1.txt"] or \
                    not is_printout(read_file(os.path.join(mount, "printout-1.txt")), "ROOM"):
                fail("after room was made the folder holds %r" % os.listdir(mount))
            subprocess.run(["mount", "-o", "remount,ro", mount], check=True)
            not_ready(t, "READ ONLY")
            t.child.send("4\r5\r")
            t.wait_end(timeout=30)
        finally:
            t.close()
    finally:
        subprocess.run(["umount", "-l", mount])
    print("full and read-only folder: ok")


def as_other(command):
    subprocess.run(["setpriv", "--reuid=%d" % OTHER, "--regid=%d" % OTHER, "--clear-groups"] + command,
                   check=True, timeout=30)


def other_users_folders_refused(tree):
    shared = os.path.join(tree.root, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    os.chmod(tree.root, 0o755)
    # Planted beforehand in a shared sticky XDG_DATA_HOME, open to everyone.
    as_other(["mkdir", "-m", "0777", os.path.join(shared, "vortellibus")])
    os.chmod(os.path.join(shared, "vortellibus"), 0o777)
    refused(tree, tree.env(XDG_DATA_HOME=shared), os.path.join(shared, "vortellibus"),
            "belongs to another user (uid %d)" % OTHER, "a folder another user planted in a sticky folder")
    # The other user's own folder, private to it.
    theirs = os.path.join(tree.root, "theirs")
    os.mkdir(theirs)
    os.chmod(theirs, 0o1777)
    as_other(["mkdir", "-m", "0700", os.path.join(theirs, "vortellibus")])
    refused(tree, tree.env(XDG_DATA_HOME=theirs), os.path.join(theirs, "vortellibus"),
            "belongs to another user (uid %d)" % OTHER, "a folder another user owns")
    # A non-sticky parent the other user owns: the folder could be swapped between runs.
    swap = os.path.join(tree.root, "swap")
    os.mkdir(swap)
    os.chown(swap, OTHER, OTHER)
    os.chmod(swap, 0o755)
    os.makedirs(os.path.join(swap, "vortellibus"), mode=0o700)
    refused(tree, tree.env(XDG_DATA_HOME=swap), os.path.join(swap, "vortellibus"),
            "the folder above it", "a parent another user owns")
    print("other users' folders refused: ok")


def main():
    source, programs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    as_root = len(sys.argv) > 3 and sys.argv[3] == "root"
    if as_root:
        skip_unless_root("mounting a small file system and acting as another user")
    tests = ((("full and read-only folder", full_and_read_only_folder),
              ("other users' folders refused", other_users_folders_refused)) if as_root else
             (("nothing lost at the end", nothing_lost_at_the_end),
              ("earlier files and links kept", earlier_files_and_links_kept),
              ("folder not ready", folder_not_ready),
              ("monsetup hands the folder on", monsetup_hands_the_folder_on),
              ("SIGTERM ends the program", sigterm_ends_it),
              ("a signal still says what was filed", signal_still_says_what_was_filed),
              ("working folders refused", working_folder_refused)))
    with TempFolder("calc-run.", "/tmp") as folder:
        tree = Tree(folder.path, source, programs)
        os.makedirs(tree.work(), mode=0o700, exist_ok=True) if as_root else None
        run_checks([(name, lambda test=test: test(tree)) for name, test in tests], "run command e2e")


if __name__ == "__main__":
    main()
