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
2. An earlier printout-1.txt, a planted link printout-2.txt and a dangling one printout-4.txt:
   the tapes land as printout-5.txt and printout-6.txt, after the highest number, the file and
   the links and their targets untouched.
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
6. The reading commands: "run.sh --tapes" and "--tape N" read the working folder's roll, or that
   of VORTELLIBUS_KEEP_TAPES, with no screen, saying what calcmain itself says there, with a
   roll and without one; they build only when nothing is built; a keeping folder that is
   missing or others may write is refused.
7. The first line names where printouts go, for --print-folder=DIR, --print-folder DIR (made
   full from where the command started), VORTELLIBUS_PRINT_FOLDER, a print destination and the
   working folder, and says when a folder named does not exist.
8. The print and keeping folders renamed and replaced by a link to another folder while calcmain
   runs: the next printout and the next tape go into the folders it opened at first.

With "root" (ends with status 77 when not run as root):
9. A full folder (a small tmpfs): the printer message, no file and no temporary file; after
   room is made, the same tape prints as printout-1.txt. The tmpfs mounted read-only: the
   printer message.
10. A working folder that another user (uid 4242, through setpriv) owns, one under a parent
   that user owns and that is not sticky, and one that user made 0777 in a shared sticky
   XDG_DATA_HOME: each refused with the message and left untouched. A folder above it that a
   group with another member may write, and a path through a link to a folder that user owns,
   refused; one that only the user's private group may write, accepted.

With "fat" (root, and a machine that can make and mount a FAT image; status 77 otherwise,
saying why): a printout filed whole in a folder on a FAT file system, no temporary left.
"""
import grp
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import sys
import time

from e2e_cases import cmdline, fail, processes, run_checks
from pty_term import COLOUR_SCHEME, PtyTerm, read_file
from root_only import SKIPPED, skip_unless_root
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
        self.programs = programs
        # The build's stand-in makes calcmain when it is missing; the print client's stand-in
        # names a default destination when DEFAULT_DESTINATION is set.
        build = os.path.join(self.path, "build", "calcmain")
        for name, script in (("scripts/setup.sh", 'echo setup >>"%s"\n' % self.marks),
                             ("bin/cmake", 'echo cmake >>"%s"\n[ -e "%s" ] || ln -s "%s" "%s"\n'
                              % (self.marks, build, os.path.join(programs, "calcmain"), build)),
                             ("bin/lpstat", '[ -n "${DEFAULT_DESTINATION:-}" ] || exit 1\n'
                              'echo "system default destination: $DEFAULT_DESTINATION"\n')):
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
                     "VORTELLIBUS_KEEP_TAPES", "DEFAULT_DESTINATION"):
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
    # The numbers go on after the highest in the folder, the dangling link's.
    if printouts(work) != ["printout-%d.txt" % n for n in (1, 2, 4, 5, 6)]:
        fail("printouts: %r" % printouts(work))
    if read_file(earlier) != b"EARLIER\r\n" or read_file(victim) != b"VICTIM\r\n" or \
            os.path.exists(os.path.join(tree.root, "absent")):
        fail("an earlier file or a link's target was changed")
    if os.readlink(os.path.join(work, "printout-2.txt")) != victim:
        fail("the planted link was changed")
    if not is_printout(read_file(os.path.join(work, "printout-5.txt")), "FIRST") or \
            not is_printout(read_file(os.path.join(work, "printout-6.txt")), "SECOND"):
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


def refused(tree, env, folder, words, what, before_run=()):
    """The run command (started through before_run) stops before setting up or building
    anything, names the folder and why."""
    if os.path.exists(tree.marks):
        os.unlink(tree.marks)
    before = snapshot(folder) if folder else None
    result = subprocess.run(list(before_run) + [tree.run], env=env, capture_output=True, text=True, timeout=60,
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


# 6. ------------------------------------------------------------------------------------

def reading(tree, args, env, cwd=None):
    return subprocess.run([tree.run] + args, env=env, capture_output=True, timeout=60,
                          stdin=subprocess.DEVNULL, cwd=cwd or tree.root)


def calcmain_reads(tree, args, folder):
    """What calcmain itself says reading the roll of the folder it runs in."""
    return subprocess.run([os.path.join(tree.programs, "calcmain")] + args, env=tree.env(), capture_output=True,
                          timeout=60, stdin=subprocess.DEVNULL, cwd=folder)


def same_as_calcmain(tree, args, folder, env, what):
    got = reading(tree, args, env)
    own = calcmain_reads(tree, args, folder)
    if (got.returncode, got.stdout, got.stderr) != (own.returncode, own.stdout, own.stderr):
        fail("%s: the run command said %r, calcmain there %r" % (what, got, own))
    if b"\x1b" in got.stdout + got.stderr:
        fail("%s: something was drawn: %r" % (what, got.stdout[:200]))
    return got


def reading_commands(tree):
    work = tree.work()
    if os.path.exists(tree.marks):
        os.unlink(tree.marks)
    listed = same_as_calcmain(tree, ["--tapes"], work, tree.env(), "--tapes with a roll")
    if listed.returncode != 0 or b"TAPE 100" not in listed.stdout:
        fail("--tapes did not list the working folder's tapes: %r" % listed.stdout[-300:])
    one = same_as_calcmain(tree, ["--tape", "7"], work, tree.env(), "--tape 7 with a roll")
    if one.returncode != 0 or not one.stdout.startswith(b"TAPE 7\r\n") or b"$35.50" not in one.stdout:
        fail("--tape 7 did not give tape 7's printout: %r" % one.stdout)
    month = time.strftime("%Y-%m")
    same_as_calcmain(tree, ["--tape", "7", month], work, tree.env(), "--tape 7 with its month")
    if tree.marked():
        fail("the reading commands set up or built with a program built")
    # Without a roll: an empty keeping folder, named by the environment.
    empty = os.path.join(tree.root, "no roll")
    os.mkdir(empty, 0o700)
    for args in (["--tapes"], ["--tape", "1"]):
        same_as_calcmain(tree, args, empty, tree.env(VORTELLIBUS_KEEP_TAPES=empty), "%s without a roll" % args)
    if os.listdir(empty):
        fail("reading left %r in the keeping folder" % os.listdir(empty))
    # Nothing built yet: built first.
    os.unlink(os.path.join(tree.path, "build", "calcmain"))
    same_as_calcmain(tree, ["--tapes"], work, tree.env(), "--tapes with nothing built")
    if not tree.marked():
        fail("the reading commands did not build with nothing built")
    # A keeping folder that is missing, or that others may write, is refused.
    missing = os.path.join(tree.root, "missing")
    result = reading(tree, ["--tapes"], tree.env(VORTELLIBUS_KEEP_TAPES=missing))
    if result.returncode != 1 or b"does not exist" not in result.stderr or os.path.exists(missing):
        fail("a missing keeping folder: %r" % result)
    os.chmod(empty, 0o777)
    result = reading(tree, ["--tapes"], tree.env(VORTELLIBUS_KEEP_TAPES=empty))
    os.chmod(empty, 0o700)
    if result.returncode != 1 or b"others may write it" not in result.stderr or result.stdout:
        fail("a keeping folder others may write: %r" % result)
    print("reading commands: ok")


# 7. ------------------------------------------------------------------------------------

def first_line(tree, args, env, cwd=None):
    """The first line the run command says; monsetup then ends at once on a dumb terminal."""
    result = subprocess.run([tree.run] + args, env=dict(env, TERM="dumb"), capture_output=True, text=True,
                            timeout=60, stdin=subprocess.DEVNULL, cwd=cwd or tree.root)
    return result.stderr.splitlines()[0] if result.stderr else ""


def first_line_names_the_print_folder(tree):
    there = os.path.join(tree.root, "printouts")
    os.makedirs(there, exist_ok=True)
    missing = os.path.join(tree.root, "not yet")
    env = tree.env()
    cases = (
        (["--print-folder=" + there], env, None, "run: printed tapes are filed in %s" % there),
        (["--print-folder", there], env, None, "run: printed tapes are filed in %s" % there),
        (["--print-folder", "printouts"], env, tree.root, "run: printed tapes are filed in %s" % there),
        ([], tree.env(VORTELLIBUS_PRINT_FOLDER=there), None, "run: printed tapes are filed in %s" % there),
        # The option wins over the environment and over a print destination.
        (["--print-folder=" + there], tree.env(VORTELLIBUS_PRINT_FOLDER=missing, DEFAULT_DESTINATION="desk"), None,
         "run: printed tapes are filed in %s" % there),
        (["--print-folder=" + missing], env, None,
         "run: printed tapes are to be filed in %s, which does not exist:" % missing.replace(" ", "\\ ")),
        ([], tree.env(VORTELLIBUS_PRINT_FOLDER=missing), None,
         "run: printed tapes are to be filed in %s, which does not exist:" % missing.replace(" ", "\\ ")),
        ([], tree.env(DEFAULT_DESTINATION="desk"), None, "run: printed tapes go to the print destination desk"),
        ([], tree.env(DEFAULT_DESTINATION="desk", PRINTER="tape"), None,
         "run: printed tapes go to the print destination tape"),
        ([], env, None, "run: no default printer; printed tapes are filed in %s" % tree.work()),
    )
    for args, case_env, cwd, said in cases:
        line = first_line(tree, args, case_env, cwd)
        if not line.startswith(said):
            fail("with %r the first line is %r, not %r" % (args, line, said))
    if os.path.exists(missing):
        fail("the missing print folder was made")
    # The option without its folder is handed on as it is, for monsetup to refuse.
    result = subprocess.run([tree.run, "--print-folder"], env=dict(env, TERM="dumb"), capture_output=True, text=True,
                            timeout=60, stdin=subprocess.DEVNULL, cwd=tree.root)
    if result.returncode != 2 or "--print-folder needs a value" not in result.stderr:
        fail("--print-folder without a folder: %r" % result)
    print("the first line names where printouts go: ok")


# 8. ------------------------------------------------------------------------------------

def folders_held(tree):
    """calcmain's print and keeping folder renamed and replaced by a link to another folder."""
    top = os.path.join(tree.root, "held")
    named, moved, theirs = (os.path.join(top, n) for n in ("named", "moved", "theirs"))
    os.makedirs(named)
    os.makedirs(theirs)
    t = calcmain_in(tree, named, ["--print-folder=" + named, "--keep-tapes=" + named], tree.env())
    try:
        print_tape(t, "BEFORE")
        os.rename(named, moved)
        os.symlink(theirs, named)
        print_tape(t, "AFTER", "the sub menu after printing again")
        # A new tape: its block is begun at its first amount.
        t.send("1\r")
        t.wait_for(lambda: t.text(2, 2, 20).rstrip() == "1." and not at_sub_menu(t), "the new tape")
        t.send("4200\r")
        t.wait_for(lambda: t.text(3, 2, 4) == "2.  ", "the new tape's second line")
        t.send("/\r")
        t.wait_for(lambda: at_sub_menu(t) and "42.00" in t.text(1, 0, 80), "the sub menu after the new tape's total")
        quit_from_sub_menu(t, "calcmain did not end well")
    finally:
        t.close()
    if os.listdir(theirs):
        fail("the link's target holds %r" % os.listdir(theirs))
    if printouts(moved) != ["printout-1.txt", "printout-2.txt"] or \
            not is_printout(read_file(os.path.join(moved, "printout-2.txt")), "AFTER"):
        fail("the folder held holds %r" % os.listdir(moved))
    rolls = [n for n in os.listdir(moved) if n.startswith("tapes-")]
    kept = read_file(os.path.join(moved, rolls[0])).decode("ascii", "replace") if len(rolls) == 1 else ""
    if not re.search(r"PRINTED \d\d-\d\d-\d{4}: AFTER\n", kept) or "TAPE 2 " not in kept or "42.00" not in kept:
        fail("the roll held does not hold the new tape: %r" % kept[-300:])
    if "calcmain: 2 printouts filed in %s\r\n" % moved not in stderr_text(t):
        fail("the closing note does not name the folder held: %r" % stderr_text(t)[-300:])
    print("folders held: ok")


# 9. and 10. (root) -----------------------------------------------------------------------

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


def group_and_link_folders(tree):
    """A folder above the working folder that a group with another member may write, one that
    only the user's private group may write, and a path through a link to another user's folder."""
    me = os.getuid()
    # A group with another member: the other user's.
    team = os.path.join(tree.root, "team")
    os.makedirs(os.path.join(team, "vortellibus"), mode=0o700)
    os.chown(team, 0, OTHER)
    os.chmod(team, 0o2775)
    refused(tree, tree.env(XDG_DATA_HOME=team), os.path.join(team, "vortellibus"),
            "the group %d, not yours alone, may write the folder above it" % OTHER, "a folder a team may write")
    # The user's private group: accepted, when this user's primary group has no other member.
    gid = os.getgid()
    shared_gid = any(u.pw_gid == gid and u.pw_uid != me for u in pwd.getpwall()) or \
        any(m != pwd.getpwuid(me).pw_name for m in grp.getgrgid(gid).gr_mem)
    if shared_gid:
        print("a private group: not tried, group %d has other members here" % gid)
    else:
        private = os.path.join(tree.root, "private")
        os.makedirs(private)
        os.chown(private, me, gid)
        os.chmod(private, 0o775)
        if os.path.exists(tree.marks):
            os.unlink(tree.marks)
        result = subprocess.run([tree.run], env=dict(tree.env(XDG_DATA_HOME=private), TERM="dumb"),
                                capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL, cwd=tree.root)
        if "cannot be used" in result.stderr or not tree.marked() or \
                stat.S_IMODE(os.stat(os.path.join(private, "vortellibus")).st_mode) != 0o700:
            fail("a folder only the user's private group may write was refused: %r" % result.stderr)
        # The same group with another member (named in a group file of a mount namespace's own).
        groups = os.path.join(tree.root, "group")
        with open("/etc/group") as f, open(groups, "w") as out:
            for line in f:
                fields = line.rstrip("\n").split(":")
                if len(fields) == 4 and fields[2] == str(gid):
                    fields[3] = ",".join([m for m in fields[3].split(",") if m] + ["teammate"])
                out.write(":".join(fields) + "\n")
        shutil.rmtree(os.path.join(private, "vortellibus"))
        refused(tree, tree.env(XDG_DATA_HOME=private), os.path.join(private, "vortellibus"),
                "the group %d, not yours alone, may write the folder above it" % gid,
                "a folder of the user's primary group with another member",
                ["unshare", "-m", "--propagation", "private", "sh", "-c",
                 'mount --bind "$0" /etc/group && exec "$@"', groups])
    # A link in the path, to a folder another user owns (who may re-point what is in it).
    elsewhere = os.path.join(tree.root, "elsewhere")
    os.mkdir(elsewhere)
    os.chown(elsewhere, OTHER, OTHER)
    os.chmod(elsewhere, 0o755)
    os.makedirs(os.path.join(elsewhere, "vortellibus"), mode=0o700)
    link = os.path.join(tree.root, "link")
    os.symlink(elsewhere, link)
    refused(tree, tree.env(XDG_DATA_HOME=link), os.path.join(link, "vortellibus"),
            "the folder above it, %s, belongs to another user (uid %d)" % (elsewhere, OTHER),
            "a path through a link to another user's folder")
    print("group-writable and linked folders: ok")


def fat_folder(tree):
    """A printout filed in a folder on a FAT file system: no unnamed files and no links there."""
    if os.geteuid() != 0:
        skip_unless_root("mounting a FAT file system")
    mkfs = shutil.which("mkfs.vfat") or shutil.which("mkfs.vfat", path="/usr/sbin:/sbin")
    if not mkfs:
        print("SKIPPED: mkfs.vfat (dosfstools) is not installed", flush=True)
        sys.exit(SKIPPED)
    image = os.path.join(tree.root, "fat.img")
    with open(image, "wb") as f:
        f.truncate(8 << 20)
    subprocess.run([mkfs, "-n", "PRINTOUTS", image], check=True, capture_output=True, timeout=60)
    mount = os.path.join(tree.root, "fat")
    os.mkdir(mount)
    mounted = subprocess.run(["mount", "-o", "loop,uid=%d,gid=%d,umask=077" % (os.getuid(), os.getgid()),
                              image, mount], capture_output=True, text=True, timeout=60)
    if mounted.returncode != 0:
        print("SKIPPED: this machine cannot mount a FAT image: %s" % mounted.stderr.strip(), flush=True)
        sys.exit(SKIPPED)
    try:
        t = calcmain_in(tree, mount, ["--print-folder=" + mount], tree.env())
        try:
            print_tape(t, "ON FAT")
            print_tape(t, "AGAIN", "the sub menu after printing again")
            quit_from_sub_menu(t, "calcmain did not end well")
        finally:
            t.close()
        names = sorted(os.listdir(mount))
        if names != ["printout-1.txt", "printout-2.txt"] or \
                not is_printout(read_file(os.path.join(mount, "printout-2.txt")), "AGAIN"):
            fail("the FAT folder holds %r" % names)
    finally:
        subprocess.run(["umount", mount], timeout=60)
    print("printing into a FAT folder: ok")


def main():
    source, programs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    mode = sys.argv[3] if len(sys.argv) > 3 else ""
    as_root = mode == "root"
    if as_root:
        skip_unless_root("mounting a small file system and acting as another user")
    if mode == "fat":
        skip_unless_root("mounting a FAT file system image")
    tests = ((("full and read-only folder", full_and_read_only_folder),
              ("other users' folders refused", other_users_folders_refused),
              ("group-writable and linked folders", group_and_link_folders)) if as_root else
             (("printing into a FAT folder", fat_folder),) if mode == "fat" else
             (("nothing lost at the end", nothing_lost_at_the_end),
              ("earlier files and links kept", earlier_files_and_links_kept),
              ("folder not ready", folder_not_ready),
              ("monsetup hands the folder on", monsetup_hands_the_folder_on),
              ("SIGTERM ends the program", sigterm_ends_it),
              ("a signal still says what was filed", signal_still_says_what_was_filed),
              ("reading commands", reading_commands),
              ("the first line", first_line_names_the_print_folder),
              ("folders held", folders_held),
              ("working folders refused", working_folder_refused)))
    with TempFolder("calc-run.", "/tmp") as folder:
        tree = Tree(folder.path, source, programs)
        os.makedirs(tree.work(), mode=0o700, exist_ok=True) if mode else None
        run_checks([(name, lambda test=test: test(tree)) for name, test in tests], "run command e2e")


if __name__ == "__main__":
    main()
