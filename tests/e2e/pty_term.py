"""The one driver of the end-to-end tests: a program on a pseudo-terminal (pexpect), every byte
it writes fed to a terminal emulator (pyte) that fills cells as a real terminal does.

Every script starts its programs through PtyTerm and reads the screen back through it; what a
script knows of its own screens lives in that script, as functions of a PtyTerm."""
import collections
import os
import re
import termios
import time

import pexpect
import pyte

# The colour scheme for a colour monitor, as the set-up program writes it.
COLOUR_SCHEME = b" 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n"
# And for a monochrome one.
MONOCHROME_SCHEME = b" 7 \r\n 0 \r\n 0 \r\n 7 \r\n 15 \r\n 0 \r\n 31 \r\n 0 \r\n 0 \r\n"

# Code page 437 as the display shows it, the control codes 0-31 and 127 as their glyphs.
CP437 = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" + bytes(range(32, 127)).decode("ascii") + "⌂"
         + bytes(range(128, 256)).decode("cp437"))

ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]

# A cell that also keeps whether it blinks (SGR 5, 25), which pyte's own cells leave out.
BlinkingChar = collections.namedtuple("BlinkingChar", pyte.screens.Char._fields + ("blink",))


def blinks(cell):
    return getattr(cell, "blink", False)


class Screen(pyte.Screen):
    """pyte's screen as a terminal shows it: the bright colours (SGR 90-97, 100-107) kept apart
    from bold, blinking kept (see blinks), and every cell erased in the current background (pyte erases only the cells it
    has stored and fills deleted characters with the default colours)."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        for i, attr in enumerate(attrs):
            if attr in (38, 48):  # an extended colour takes the rest of the parameters
                super().select_graphic_rendition(*attrs[i:], **kwargs)
                return
            if 90 <= attr <= 97 or 100 <= attr <= 107:
                side = "fg" if attr < 100 else "bg"
                bright = "bright" + ANSI_NAMES[attr % 10]
                self.cursor.attrs = self.cursor.attrs._replace(**{side: bright})
            elif attr in (5, 25):
                plain = self.cursor.attrs[:len(pyte.screens.Char._fields)]
                self.cursor.attrs = BlinkingChar(*plain, blink=attr == 5)
            else:
                super().select_graphic_rendition(attr, **kwargs)
        if not attrs:
            super().select_graphic_rendition(**kwargs)

    def erase_in_display(self, how=0, *args, **kwargs):
        for y in range(self.lines):
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = line[x]
        super().erase_in_display(how, *args, **kwargs)

    def delete_characters(self, count=None):
        super().delete_characters(count)
        line = self.buffer[self.cursor.y]
        for x in range(max(self.columns - (count or 1), self.cursor.x), self.columns):
            line[x] = self.cursor.attrs


def environment(home, term="xterm-256color", lang="C.UTF-8", **extra):
    """A small environment for a program: the path, a home, a locale and a terminal type (none
    when term is None); extra names are added, or taken out when None."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": lang, "LC_ALL": lang}
    if term is not None:
        env["TERM"] = term
    env.update(extra)
    return {name: value for name, value in env.items() if value is not None}


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def modes_from_stty(saved):
    """stty -g's hex fields as tcgetattr's flags and control characters."""
    fields = [int(f, 16) for f in saved.strip().split(":")]
    return fields[:4], fields[4:4 + termios.NCCS]


def comparable(modes):
    """tcgetattr's modes in the form of modes_from_stty."""
    cc = [c[0] if isinstance(c, bytes) else c for c in modes[6]]
    return modes[:4], cc


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^VmHWM:\s+(\d+) kB$", f.read(), re.M).group(1))


class PtyTerm:
    """Spawns the program on a pty of the given size; every byte it writes is kept in output
    and fed to the screen. A program in the C locale gets its bytes shown as they come (so the
    line-drawing set works). While watch is set, it is called at every escape sequence of the
    output, so no intermediate screen is missed."""

    def __init__(self, program, args=(), cwd=None, env=None, rows=25, cols=80):
        # A window that reports no size (0x0) is read back as 80x25.
        self.screen = Screen(cols or 80, rows or 25)
        self.stream = pyte.ByteStream(self.screen)
        locale = (env or os.environ).get("LC_ALL") or (env or os.environ).get("LANG")
        if locale in ("C", "POSIX"):
            self.stream.feed(b"\x1b%@")
        self.output = bytearray()
        self.watch = None
        self.child = pexpect.spawn(program, list(args), cwd=cwd, env=env, dimensions=(rows, cols))
        self.child.delaybeforesend = None

    def close(self):
        """Ends the program if it still runs and closes the pty."""
        if self.child.isalive():
            self.child.terminate(force=True)
        self.child.close()

    def feed(self, data):
        self.output.extend(data)
        if self.watch is None:
            self.stream.feed(data)
            return
        for piece in re.split(rb"(?=\x1b)", data):
            if piece:
                self.stream.feed(piece)
                self.watch()

    def _read(self, timeout):
        self.feed(self.child.read_nonblocking(65536, timeout=timeout))

    def wait_for(self, condition, what, timeout=10):
        """Reads the output until condition() holds. Conditions may also look at files, so
        the output is read in short slices up to the deadline."""
        deadline = time.monotonic() + timeout
        while not condition():
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{self.dump()}")
            try:
                self._read(min(remaining, 0.05))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                if condition():
                    return
                raise AssertionError(f"program ended while waiting for {what}; screen:\n{self.dump()}")

    def wait_text(self, row, col, text, timeout=10):
        self.wait_for(lambda: self.text(row, col, len(text)) == text, f"{text!r} at {row},{col}", timeout)

    def read_bytes(self, count):
        """Reads until at least count more bytes have come (or the output ends)."""
        goal = len(self.output) + count
        self.wait_for(lambda: len(self.output) >= goal or not self.child.isalive(), f"{count} bytes")

    def read_to_end(self, timeout=10):
        """Reads the output up to its end, leaving the pty open."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._read(max(deadline - time.monotonic(), 0.01))
            except pexpect.EOF:
                return
            except pexpect.TIMEOUT:
                raise AssertionError(f"program did not end; screen:\n{self.dump()}")

    def wait_end(self, timeout=10):
        """Reads to the end of the output and returns the program's exit status."""
        self.read_to_end(timeout)
        self.child.close()
        return self.child.exitstatus

    def end_modes(self, timeout=10):
        """Reads to the end of the output; returns the pty's terminal modes (tcgetattr's) as the
        program left them. The status is then in child.exitstatus and child.signalstatus."""
        self.read_to_end(timeout)
        modes = self.modes()
        self.child.close()
        return modes

    def modes(self):
        return termios.tcgetattr(self.child.child_fd)

    def resize(self, rows, cols):
        """The window changed to rows x cols, the screen with it."""
        self.child.setwinsize(rows, cols)
        self.screen.resize(rows, cols)

    def send(self, keys):
        self.child.send(keys)

    def text(self, row, col, n):
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(col - 1, col - 1 + n))

    def cell(self, row, col):
        return self.screen.buffer[row - 1][col - 1]

    def colours(self, row, col):
        """The foreground and background a cell shows (swapped when it is reversed)."""
        c = self.cell(row, col)
        return (c.bg, c.fg) if c.reverse else (c.fg, c.bg)

    def cells(self, top=0, left=0, rows=25, cols=80):
        """Every cell of the rows x cols block at top, left (0-based), each with its look."""
        return [[(c.data, c.fg, c.bg, c.bold, c.reverse, c.underscore)
                 for c in (self.screen.buffer[y][x] for x in range(left, left + cols))]
                for y in range(top, top + rows)]

    def cursor_at(self, row, col):
        return (self.screen.cursor.y, self.screen.cursor.x) == (row - 1, col - 1)

    def blank_but(self, row=None):
        """Whether every row but the given one shows nothing."""
        return all(line.strip() == "" for i, line in enumerate(self.screen.display) if row is None or i != row - 1)

    def peak_memory_kib(self):
        return peak_memory_kib(self.child.pid)

    def dump(self):
        return "\n".join(self.screen.display)
