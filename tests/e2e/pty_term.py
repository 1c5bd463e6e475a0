"""A program on a pseudo-terminal, its output fed to a terminal emulator (pyte): the
piece the end-to-end tests share."""
import time

import pexpect
import pyte


class FullErase:
    """For a pyte screen: pyte erases only the cells it has stored and fills deleted
    characters with the default colours; a terminal erases every cell, and fills, in the
    current background colour."""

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


class PtyTerm:
    """Spawns the program on a pty of the given size; every byte it writes is kept in
    output and fed to the screen."""

    def __init__(self, program, args=(), cwd=None, env=None, rows=25, cols=80, screen=None):
        self.screen = screen if screen is not None else pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()
        self.child = pexpect.spawn(program, list(args), cwd=cwd, env=env, dimensions=(rows, cols))
        self.child.delaybeforesend = None

    def close(self):
        """Ends the program if it still runs and closes the pty."""
        if self.child.isalive():
            self.child.terminate(force=True)
        self.child.close()

    def feed(self, data):
        self.output.extend(data)
        self.stream.feed(data)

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

    def send(self, keys):
        self.child.send(keys)

    def text(self, row, col, n):
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(col - 1, col - 1 + n))

    def cell(self, row, col):
        return self.screen.buffer[row - 1][col - 1]

    def dump(self):
        return "\n".join(self.screen.display)
