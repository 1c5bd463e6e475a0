#!/usr/bin/python3
"""Each test labelled root, started once as a normal user: it must say it skipped, naming
root, with the skip status, and neither fail nor run. Runs as root (else it skips itself),
since only root can start another user's process; each test's script is copied to a folder
that user can read.

usage: root_only_skips.py CTEST BUILD_DIR
"""
import json
import os
import shutil
import subprocess
import sys

from root_only import SKIPPED, skip_unless_root
from temp_folder import TempFolder

NORMAL_USER = 65534
HANG = 120


def root_tests(ctest, build):
    # Without the fixtures ctest would add for them (the package they check, for one).
    shown = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1", "-L", "^root$", "-FA", ".*"],
                           capture_output=True, check=True, timeout=HANG)
    return json.loads(shown.stdout)["tests"]


def property_of(test, name):
    for prop in test.get("properties", []):
        if prop["name"] == name:
            return prop["value"]
    return None


def readable_copy(command, folder):
    """The command with its script (the first .py or .sh argument) replaced by a copy, made
    with the files beside it, in a folder any user can read; or, for a test program of ours,
    the program replaced by a copy."""
    copied = list(command)
    program = command[0]
    if not program.startswith(("/usr/", "/bin/")):
        shutil.copy2(program, folder)
        copied[0] = os.path.join(folder, os.path.basename(program))
        os.chmod(copied[0], 0o755)
        return copied
    for i, arg in enumerate(command):
        if arg.endswith((".py", ".sh")) and os.path.isfile(arg):
            source = os.path.dirname(arg)
            for name in os.listdir(source):
                path = os.path.join(source, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    shutil.copy2(path, folder)
                    os.chmod(os.path.join(folder, name), 0o755)
            copied[i] = os.path.join(folder, os.path.basename(arg))
            return copied
    raise AssertionError(f"no script among {command}")


def check(test):
    """None when the test skipped as a normal user, naming root; else what went wrong."""
    if property_of(test, "SKIP_RETURN_CODE") != SKIPPED:
        return f"its skip status is {property_of(test, 'SKIP_RETURN_CODE')}, not {SKIPPED}"
    made = TempFolder("calc-root-only.", "/tmp")
    folder = made.path
    try:
        os.chmod(folder, 0o755)
        command = readable_copy(test["command"], folder)
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C.UTF-8", "TERM": "xterm-256color"}
        done = subprocess.run(["setpriv", f"--reuid={NORMAL_USER}", f"--regid={NORMAL_USER}", "--clear-groups", "--"]
                              + command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=HANG)
    finally:
        made.remove()
    said = (done.stdout + done.stderr).decode(errors="replace")
    if done.returncode != SKIPPED:
        return f"exit status {done.returncode}, not {SKIPPED}: {said[-400:]}"
    if "root" not in said:
        return f"the skip does not name root: {said!r}"
    print(f"  {test['name']}: {said.strip().splitlines()[-1]}")
    return None


def main():
    skip_unless_root("starting tests as another user through setpriv")
    tests = root_tests(sys.argv[1], sys.argv[2])
    if not tests:
        sys.exit("FAIL: no test is labelled root")
    failed = False
    for test in tests:
        problem = check(test)
        if problem:
            print(f"FAIL: {test['name']}: {problem}")
            failed = True
    if failed:
        sys.exit(1)
    print(f"root-only tests as a normal user: {len(tests)} skipped, each naming root")


if __name__ == "__main__":
    main()
