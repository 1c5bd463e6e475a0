"""The one temporary-folder helper of the end-to-end tests: a new folder of this user's (mode
0700, a name no one else can have taken), removed whole at the end, whatever a test left in it
(folders it closed, links it planted: a link is removed, never followed)."""
import os
import shutil
import stat
import tempfile


def _remove(path):
    def retry(func, name, _):
        # A folder the test closed: open it (never through a link) and try once more.
        try:
            parent = os.path.dirname(name)
            if stat.S_ISDIR(os.lstat(parent).st_mode):
                os.chmod(parent, 0o700)
            if func is not os.unlink and stat.S_ISDIR(os.lstat(name).st_mode):
                os.chmod(name, 0o700)
            func(name)
        except OSError:
            pass
    shutil.rmtree(path, onerror=retry)


class TempFolder:
    """A new folder under parent (the temporary folder when None); remove() or the end of a with
    block removes it. Under /tmp its path is short enough for a socket inside it."""

    def __init__(self, prefix="calc-e2e.", parent=None):
        self.path = tempfile.mkdtemp(prefix=prefix, dir=parent)

    def new(self, prefix="calc-e2e."):
        """A new folder inside this one."""
        return tempfile.mkdtemp(prefix=prefix, dir=self.path)

    def remove(self):
        if os.path.lexists(self.path):
            _remove(self.path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()


def temp_folder(test, prefix="calc-e2e.", parent=None):
    """A new folder for a unittest case, removed at its clean-up; returns its path."""
    folder = TempFolder(prefix, parent)
    test.addCleanup(folder.remove)
    return folder.path
