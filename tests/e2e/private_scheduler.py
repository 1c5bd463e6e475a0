"""The private print scheduler of the tests (tests/cups/private-cupsd.sh) driven from Python:
the script alone knows how a scheduler is started, served and given its queue."""
import os
import subprocess

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cups", "private-cupsd.sh")
QUEUE = "tape"


def client_env(root, **extra):
    """An environment that knows no printer of the machine: the print client's settings in
    root/client, no destination and no server named."""
    env = dict(os.environ, HOME=root, CUPS_SERVERROOT=os.path.join(root, "client"),
               PATH=os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin")
    for name in ("LPDEST", "PRINTER", "CUPS_SERVER", "CUPS_USER", "CUPS_ENCRYPTION"):
        env.pop(name, None)
    os.makedirs(env["CUPS_SERVERROOT"], exist_ok=True)
    env.update(extra)
    return env


def with_scheduler(out, command, script=SCRIPT):
    """The command line that runs command beside a scheduler of its own, its queue filing in out
    (the script's "with")."""
    return [script, "with", out] + list(command)


class Scheduler:
    """A scheduler serving in folder as a child of this process (of the user that prefix, a
    setpriv line, makes it), with the default queue filing in out; env gains the CUPS_SERVER the
    script names. Stopped by stop(), or at the end of a with block."""

    def __init__(self, folder, out, env, script=SCRIPT, prefix=()):
        self.process = subprocess.Popen(list(prefix) + [script, "serve", folder], env=env,
                                        stdin=subprocess.DEVNULL)
        result = subprocess.run(list(prefix) + [script, "queue", folder, out, QUEUE], env=env,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            self.stop()
            raise AssertionError("the private scheduler did not start: " + result.stderr)
        named = [line[len("export CUPS_SERVER="):] for line in result.stdout.splitlines()
                 if line.startswith("export CUPS_SERVER=")]
        if not named:
            self.stop()
            raise AssertionError("the scheduler script named no CUPS_SERVER: " + result.stdout)
        self.server = env["CUPS_SERVER"] = named[-1]

    def stop(self):
        """Ends the scheduler: half a minute to shut down, then it is killed."""
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
