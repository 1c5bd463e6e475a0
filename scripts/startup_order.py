#!/usr/bin/env python3
"""Writes the start-up order of calcmain's code: the link script cmake/calcmain_startup.ld.

calcmain's code is read from its file page by page, and the kernel maps a whole block of
pages around each one first touched (fault-around, 64 kB). Code run while the program starts
and draws its main menu, scattered over the file, makes nearly every block resident; placed
side by side at the front of the code, it takes one or two. This script finds that code: it
answers monsetup's question (the colour file, as a user has it), runs calcmain under
valgrind's callgrind on an 80x25 pseudo-terminal until the main menu is drawn, and names
each input section of the link (the link map) holding an instruction that ran.

  scripts/startup_order.py BUILD_FOLDER [OUTPUT]

BUILD_FOLDER is an optimised build with the lean link (calcmain.map beside calcmain); OUTPUT
is cmake/calcmain_startup.ld by default. Run it again when the start-up path has changed
much: a function the list no longer names only goes back among the others.
"""
import bisect
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

MENU_MARK = b"5. QUIT"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def on_terminal(argv, folder):
    """Starts argv on a fresh 80x25 pseudo-terminal in folder; returns (pid, master)."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.execvp(argv[0], argv)
    return pid, master


def read_until(master, mark, seconds):
    seen = b""
    end = time.monotonic() + seconds
    while mark not in seen:
        left = end - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            raise RuntimeError(f"no {mark!r} within {seconds} s")
        seen += os.read(master, 65536)


def end(pid, master):
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)


def write_colour_file(monsetup, folder):
    pid, master = on_terminal([monsetup], folder)
    try:
        read_until(master, b"COLOR ?", 10)
        os.write(master, b"C\r")
        read_until(master, b"PRESS ANY KEY", 10)
    finally:
        end(pid, master)
    if not os.path.exists(os.path.join(folder, "INST.DAT")):
        raise RuntimeError("monsetup wrote no colour file")


def profile(calcmain, folder):
    """The callgrind output of calcmain's start-up up to the drawn main menu."""
    out = os.path.join(folder, "callgrind.out")
    pid, master = on_terminal(["valgrind", "--tool=callgrind", "--dump-instr=yes",
                               "--callgrind-out-file=" + out, calcmain], folder)
    try:
        read_until(master, MENU_MARK, 120)
        time.sleep(0.5)
        subprocess.run(["callgrind_control", "--dump", str(pid)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for _ in range(100):
            dumps = [f for f in os.listdir(folder) if f.startswith("callgrind.out.")]
            if dumps:
                time.sleep(0.5)
                return os.path.join(folder, dumps[0])
            time.sleep(0.1)
        raise RuntimeError("callgrind wrote nothing")
    finally:
        end(pid, master)


# Where valgrind loads a position-independent program on x86-64.
VALGRIND_PIE_BASE = 0x108000


def executed_addresses(dump, program):
    """Instruction addresses run in the program's own file (as linked, before relocation).
    callgrind names the program where valgrind reads its code sections; where it does not
    (code in more than one section), the program's code shows as an unnamed object at
    valgrind's load address."""
    names = {}
    current = None
    address = 0
    named, unnamed = set(), set()
    size = os.path.getsize(program)
    for line in open(dump):
        m = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            kind, number, name = m.groups()
            if name:
                names[number] = name
            if kind == "ob":
                current = number
            continue
        if not line or line[0] not in "0123456789+-*":
            continue
        token = line.split()[0]
        if token.startswith("0x"):
            address = int(token, 16)
        elif token[0] in "+-":
            step = int(token[1:], 0)
            address = address + step if token[0] == "+" else address - step
        elif token != "*":
            continue
        name = names.get(current, "")
        if name == "???" and VALGRIND_PIE_BASE <= address < VALGRIND_PIE_BASE + size:
            unnamed.add(address - VALGRIND_PIE_BASE)
        elif name and os.path.realpath(name) == program:
            named.add(address)
    return named | unnamed


def map_sections(map_file):
    """(start, size, section, object) of each input section placed in calcmain's code."""
    placed = []
    pending = None
    in_code = False
    for line in open(map_file):
        if re.match(r"^\.text\S*\s", line) or line.startswith(".text"):
            in_code = True
        elif re.match(r"^\.\S", line):
            in_code = False
        if not in_code:
            continue
        m = re.match(r"^ (\.text\S*)\s*$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^ (\.text\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)\s*$", line)
        if m:
            section = m.group(1) or pending
            pending = None
            if section:
                placed.append((int(m.group(2), 16), int(m.group(3), 16), section, m.group(4)))
    return sorted(placed)


def pattern(section, obj):
    """The link script's pattern for one input section: by name where the section is one
    function's, by file (archive:member) where a file keeps all its code in one section."""
    if section not in (".text", ".text.unlikely", ".text.hot", ".text.startup"):
        return f"*({section})"
    m = re.match(r"^(.*/)?([^/()]+)\(([^()]+)\)$", obj)
    if m:
        return f"*{m.group(2)}:{m.group(3)}({section})"
    return f"*{os.path.basename(obj)}({section})"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    output = sys.argv[2] if len(sys.argv) == 3 else os.path.join(SOURCE, "cmake", "calcmain_startup.ld")
    calcmain = os.path.realpath(os.path.join(build, "calcmain"))
    monsetup = os.path.join(build, "monsetup")
    sections = map_sections(os.path.join(build, "calcmain.map"))
    with tempfile.TemporaryDirectory(prefix="calc-order") as folder:
        write_colour_file(monsetup, folder)
        ran = executed_addresses(profile(calcmain, folder), calcmain)
    hits = sorted(ran)
    main_start = [start for start, _, section, _ in sections if section.endswith(".main")]
    if not main_start or main_start[0] not in ran:
        sys.exit("startup_order.py: the run does not match the map (main never ran)")
    chosen = []
    for start, size, section, obj in sections:
        i = bisect.bisect_left(hits, start)
        if i < len(hits) and hits[i] < start + size:
            p = pattern(section, obj)
            if p not in chosen:
                chosen.append(p)
    lines = [
        "/* calcmain's start-up code side by side at the front of its code, so that the pages",
        "   read while it starts and draws the main menu are few (written by",
        "   scripts/startup_order.py from a run to the main menu; a name that no longer matches",
        "   anything only leaves its code among the rest). The rest follows as the linker's",
        "   own script places it, so that this section takes all the code and the default one,",
        "   left empty, is dropped: the program keeps one .text. */",
        "SECTIONS",
        "{",
        "  .text :",
        "  {",
    ]
    lines += [f"    {p}" for p in chosen]
    lines += [
        "    *(.text.unlikely .text.*_unlikely .text.unlikely.*)",
        "    *(.text.exit .text.exit.*)",
        "    *(.text.startup .text.startup.*)",
        "    *(.text.hot .text.hot.*)",
        "    *(SORT(.text.sorted.*))",
        "    *(.text .stub .text.* .gnu.linkonce.t.*)",
        "    *(.gnu.warning)",
        "  }",
        "}",
        "INSERT BEFORE .text;",
        "",
    ]
    with open(output, "w") as f:
        f.write("\n".join(lines))
    print(f"{output}: {len(chosen)} input sections", file=sys.stderr)


if __name__ == "__main__":
    main()
