"""Tests that need root (other users through setpriv, mounts) run as a test of their own,
chosen by --root-only; as any other user that test says it skipped, with the skip status."""
import os
import sys
import unittest

FLAG = "--root-only"
SKIPPED = 77


def skip_unless_root(why):
    """Ends the run as skipped, saying why, unless it runs as root."""
    if os.geteuid() != 0:
        print(f"SKIPPED: needs root: {why}", flush=True)
        sys.exit(SKIPPED)


def chosen(args):
    """Whether the root-only tests are asked for; the remaining arguments."""
    if args[:1] == [FLAG]:
        return True, args[1:]
    return False, args


def run_tests(args, root_classes, why):
    """Runs the test cases of the main module: with --root-only first, the root_classes alone
    (skipped unless root); otherwise every other one."""
    root_only, rest = chosen(args)
    if root_only:
        skip_unless_root(why)
        names = [case.__name__ for case in root_classes]
    else:
        loader = unittest.TestLoader()
        module = sys.modules["__main__"]
        names = [name for name, case in vars(module).items()
                 if isinstance(case, type) and issubclass(case, unittest.TestCase)
                 and case not in root_classes and loader.getTestCaseNames(case)]
    # Names given on the command line choose among them.
    options = [a for a in rest if a.startswith("-")]
    picked = [a for a in rest if not a.startswith("-")]
    if picked:
        names = [p for p in picked if p.split(".")[0] in names]
        if not names:
            sys.exit(f"none of {picked} is among the tests chosen")
    unittest.main(argv=[sys.argv[0]] + options + names, verbosity=2)
