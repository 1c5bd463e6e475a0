#!/usr/bin/python3
"""Printing that no other user can reach, that never destroys a printout, and that always ends.

Usage: print_safety_e2e.py CALCMAIN [--root-only]

Without --root-only, 2 to 4; with it, 1 alone, which needs root (else it says it skipped).

1. The private scheduler (tests/cups/private-cupsd.sh), started by root and by a normal
   user (uid 65534): its folder and socket folder stay 0700 after it has started; two other
   local users (of 65534, 4242 and 4243, the last two with no passwd entry) can neither
   list, add a queue nor print, through the closed folder or, once the folders are opened
   up, against its policy; the user who started it can, and owns the printout.
2. Printing through the private scheduler into a folder named a b'$;c holding an earlier
   printout-1.txt and a planted symlink printout-2.txt: two schedulers file printout-3.txt and
   printout-4.txt; the earlier file, the link and its target are untouched; the printout of
   the one started under umask 077 is 0600. The scheduler's folder is gone after.
3. SIGKILL of the process that started the scheduler and a command beside it: the scheduler
   and the command end.
4. calcmain against a loopback print server that trickles, streams an endless answer,
   redirects to itself, closes or resets the connection after reading the whole document,
   or answers it with an error:
   each time the printer message comes and a key returns to the sub menu; the redirecting
   server was asked a few times at most. A server that confirms the job gives no message.
"""
import os
import shutil
import signal
import socket
import socketserver
import stat
import struct
import subprocess
import sys
import threading
import time

from e2e_cases import cmdline, fail, processes, run_checks
from private_scheduler import SCRIPT, Scheduler, client_env, with_scheduler
from pty_term import COLOUR_SCHEME, PtyTerm
from root_only import chosen, skip_unless_root
from temp_folder import TempFolder

SUB_MENU = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE"
NOT_READY = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY"
OTHER_USERS = (65534, 4242)
# Generous: a printout has ten seconds in all; this only tells an end from a hang.
HANG = 60


def as_user(uid, command, env, stdin_text=None):
    return subprocess.run(["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"] + command,
                          env=env, input=stdin_text, capture_output=True, text=True, timeout=60)


def wait_until(condition, what, timeout=HANG):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def printouts(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("printout-"))


# 1. ------------------------------------------------------------------------------------

def scheduler_access(root):
    scheduler_access_for(root, 0)
    scheduler_access_for(root, 65534)


def scheduler_access_for(root, owner):
    """The scheduler started by `owner` (root, or a normal user) and the others' attempts."""
    others = [uid for uid in (65534, 4242, 4243) if uid != owner][:2]
    base = os.path.join(root, "owner%d" % owner)
    os.makedirs(base, mode=0o700)
    scripts = os.path.dirname(SCRIPT)
    if owner != 0:
        # A normal user's own copy of the scripts, wherever this checkout lies.
        os.chmod(root, 0o711)
        scripts = os.path.join(base, "cups")
        shutil.copytree(os.path.dirname(SCRIPT), scripts)
        for folder, _, files in os.walk(base):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, owner, owner)
    scheduler_script = os.path.join(scripts, "private-cupsd.sh")
    as_owner = [] if owner == 0 else ["setpriv", "--reuid=%d" % owner, "--regid=%d" % owner, "--clear-groups"]
    folder = os.path.join(base, "s")
    out = os.path.join(base, "out")
    env = client_env(base)
    if owner != 0:
        os.chown(env["CUPS_SERVERROOT"], owner, owner)

    def owner_run(command, text=None):
        return subprocess.run(as_owner + command, env=env, input=text, capture_output=True, text=True, timeout=60)

    try:
        scheduler = Scheduler(folder, out, env, script=scheduler_script, prefix=as_owner)
    except AssertionError as e:
        fail("the scheduler of uid %d: %s" % (owner, e))
    try:
        if env["CUPS_SERVER"] != os.path.join(folder, "sock", "cups.sock"):
            fail("the scheduler of uid %d serves on %s" % (owner, env["CUPS_SERVER"]))
        for path in (folder, os.path.join(folder, "sock")):
            st = os.lstat(path)
            if stat.S_IMODE(st.st_mode) != 0o700 or st.st_uid != owner or not stat.S_ISDIR(st.st_mode):
                fail("%s is %o, owner %d, after the scheduler started" % (path, st.st_mode, st.st_uid))

        attacker_out = os.path.join(root, "attacker%d" % owner)
        os.makedirs(attacker_out)
        os.chmod(attacker_out, 0o777)
        other_env = dict(env, HOME="/")

        def attacks(stage):
            for uid in others:
                for command, text in ((["lpstat", "-p"], None),
                                      (["lpadmin", "-p", "evil", "-E", "-v", "printout:" + attacker_out, "-m", "raw"],
                                       None),
                                      (["lp", "-d", "tape"], "STOLEN\r\n")):
                    result = as_user(uid, command, other_env, text)
                    if result.returncode == 0:
                        fail("%s: uid %d could run %s on the scheduler of uid %d: %s"
                             % (stage, uid, command, owner, result.stdout))

        attacks("closed folder")
        # With the folders opened by mistake, the policy still turns every request away.
        os.chmod(root, 0o711)
        for path in (base, folder, os.path.join(folder, "sock")):
            os.chmod(path, 0o755)
        attacks("open folder")

        listed = owner_run(["lpstat", "-p"])
        if listed.returncode != 0 or "tape" not in listed.stdout or "evil" in listed.stdout:
            fail("the listing of uid %d: %r %r" % (owner, listed.stdout, listed.stderr))
        printed = owner_run(["lp", "-d", "tape"], "OWN\r\n")
        if printed.returncode != 0:
            fail("uid %d could not print: %s" % (owner, printed.stderr))
        wait_until(lambda: printouts(out) == ["printout-1.txt"], "the printout of uid %d" % owner)
        printout = os.path.join(out, "printout-1.txt")
        with open(printout, "rb") as f:
            if f.read() != b"OWN\r\n" or os.stat(printout).st_uid != owner:
                fail("the printout of uid %d is wrong" % owner)
        if os.listdir(attacker_out):
            fail("something was filed for another user: %r" % os.listdir(attacker_out))
    finally:
        scheduler.stop()
    print("scheduler access, started by uid %d: ok" % owner)


# 2. ------------------------------------------------------------------------------------

def spooler_env(root):
    tmp = os.path.join(root, "tmp")
    os.makedirs(tmp, exist_ok=True)
    # No reachable scheduler: the machine has no default destination.
    return client_env(root, TMPDIR=tmp, CUPS_SERVER=os.path.join(root, "no-scheduler.sock"))


def print_with_scheduler(env, out, text, expected, umask):
    """One scheduler, started under the umask, prints text; waits for printout `expected`."""
    waiting = 'printf %s "$1" | lp >/dev/null && for i in $(seq 600); do [ -f "$2" ] && exit 0; sleep 0.05; done; exit 1'
    result = subprocess.run(with_scheduler(out, ["bash", "-c", waiting, "sh", text, os.path.join(out, expected)]),
                            env=env, umask=umask, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        fail("the scheduler's printout %s did not land: %s" % (expected, result.stderr))


def own_processes_mentioning(text):
    return processes(lambda pid: text.encode() in cmdline(pid))


def printouts_never_destroyed(root):
    env = spooler_env(root)
    out = os.path.join(root, "a b'$;c")
    os.makedirs(out)
    earlier = os.path.join(out, "printout-1.txt")
    with open(earlier, "wb") as f:
        f.write(b"EARLIER\r\n")
    os.chmod(earlier, 0o600)
    victim = os.path.join(root, "victim")
    with open(victim, "wb") as f:
        f.write(b"VICTIM\r\n")
    os.chmod(victim, 0o600)
    planted = os.path.join(out, "printout-2.txt")
    os.symlink(victim, planted)

    print_with_scheduler(env, out, "FIRST\r\n", "printout-3.txt", 0o022)
    print_with_scheduler(env, out, "SECOND\r\n", "printout-4.txt", 0o077)

    if printouts(out) != ["printout-1.txt", "printout-2.txt", "printout-3.txt", "printout-4.txt"]:
        fail("printouts after two runs: %r" % printouts(out))
    for path, content, mode in ((earlier, b"EARLIER\r\n", 0o600), (victim, b"VICTIM\r\n", 0o600),
                                (os.path.join(out, "printout-3.txt"), b"FIRST\r\n", 0o644),
                                (os.path.join(out, "printout-4.txt"), b"SECOND\r\n", 0o600)):
        with open(path, "rb") as f:
            data = f.read()
        st = os.lstat(path)
        if data != content or stat.S_IMODE(st.st_mode) != mode or not stat.S_ISREG(st.st_mode):
            fail("%s holds %r, mode %o; expected %r, mode %o" % (path, data, st.st_mode, content, mode))
    if not os.path.islink(planted) or os.readlink(planted) != victim:
        fail("the planted link was changed")
    leftovers = os.listdir(env["TMPDIR"])
    if leftovers:
        fail("printing left %r behind" % leftovers)
    if any(name.endswith(".part") for name in os.listdir(out)):
        fail("a temporary printout was left behind: %r" % os.listdir(out))
    print("printouts never destroyed: ok")


# 3. ------------------------------------------------------------------------------------

def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0] not in ("Z", "X")
    except OSError:
        return False


def nothing_left_after_sigkill(root):
    env = spooler_env(root)
    out = os.path.join(root, "out")
    os.makedirs(out)
    started = os.path.join(root, "started")
    # The command ends with the process that started it, as the scheduler does.
    command = ["setpriv", "--pdeathsig", "HUP", "--", "sh", "-c",
               'echo $$ >"$1.part" && mv "$1.part" "$1" && exec sleep 300', "sh", started]
    run = subprocess.Popen(with_scheduler(out, command), env=env, umask=0o022, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: os.path.exists(started), "the command beside the scheduler")
        spools = os.listdir(env["TMPDIR"])
        if len(spools) != 1:
            fail("expected one scheduler folder, found %r" % spools)
        spool = os.path.join(env["TMPDIR"], spools[0])
        if not own_processes_mentioning(spool):
            fail("no scheduler runs for " + spool)
        os.kill(run.pid, signal.SIGKILL)
        run.wait(timeout=30)
        wait_until(lambda: not own_processes_mentioning(spool), "the scheduler to end after SIGKILL")
        with open(started) as f:
            command = int(f.read())
        wait_until(lambda: not running(command), "the command to end after SIGKILL")
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    print("nothing left after SIGKILL: ok")


# 4. ------------------------------------------------------------------------------------

def ipp_attribute(tag, name, value):
    return struct.pack(">BH", tag, len(name)) + name.encode() + struct.pack(">H", len(value)) + value


def ipp_response(status, request_id, groups=()):
    body = struct.pack(">BBHI", 1, 1, status, request_id)
    body += b"\x01" + ipp_attribute(0x47, "attributes-charset", b"utf-8")
    body += ipp_attribute(0x48, "attributes-natural-language", b"en")
    for tag, attributes in groups:
        body += bytes([tag]) + b"".join(attributes)
    return body + b"\x03"


PRINTER = (0x04, [ipp_attribute(0x42, "printer-name", b"fake"),
                  ipp_attribute(0x23, "printer-state", struct.pack(">i", 3)),
                  ipp_attribute(0x44, "printer-state-reasons", b"none"),
                  ipp_attribute(0x22, "printer-is-accepting-jobs", b"\x01")])
JOB = (0x02, [ipp_attribute(0x21, "job-id", struct.pack(">i", 7))])
PRINT_JOB = 0x0002


class FakeServer(socketserver.ThreadingTCPServer):
    """A print server on loopback whose answer to each request is `behaviour`."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), FakeHandler)
        self.behaviour = "confirm"
        self.requests = 0
        self.documents = []
        self.lock = threading.Lock()


class FakeHandler(socketserver.StreamRequestHandler):
    def read_request(self):
        line = self.rfile.readline(65536)
        if not line:
            return None
        headers = {}
        while True:
            header = self.rfile.readline(65536)
            if header in (b"\r\n", b"\n", b""):
                break
            name, _, value = header.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        if headers.get("expect", "").lower() == "100-continue":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()
        if headers.get("transfer-encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline(1024).split(b";")[0], 16)
                chunk = self.rfile.read(size + 2)
                if size == 0:
                    break
                body += chunk[:-2]
        else:
            body = self.rfile.read(int(headers.get("content-length", "0")))
        return body

    def answer(self, body):
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(body)
                         + body)
        self.wfile.flush()

    def handle(self):
        server = self.server
        while True:
            body = self.read_request()
            if body is None or len(body) < 8:
                return
            operation, request_id = struct.unpack(">HI", body[2:8])
            with server.lock:
                server.requests += 1
                behaviour = server.behaviour
                if operation == PRINT_JOB:
                    server.documents.append(body)
            if behaviour == "trickle":
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                try:
                    while True:
                        for byte in b"X-Slow: yes\r\n":
                            self.wfile.write(bytes([byte]))
                            self.wfile.flush()
                            time.sleep(0.5)
                except OSError:
                    return
            if behaviour == "flood":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n\r\n")
                self.wfile.write(ipp_response(0, request_id)[:-1] + b"\x04" + PRINTER[1][0])
                # Values all different, so that the client must keep each one.
                pad = b"x" * 1000
                try:
                    for block in range(1 << 40):
                        self.wfile.write(b"".join(ipp_attribute(0x42, "", b"%016x" % (block * 64 + i) + pad)
                                                  for i in range(64)))
                except OSError:
                    return
            if behaviour == "redirect":
                port = server.server_address[1]
                self.wfile.write(b"HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:%d/\r\n"
                                 b"Content-Length: 0\r\n\r\n" % port)
                self.wfile.flush()
                continue
            if operation != PRINT_JOB:
                self.answer(ipp_response(0, request_id, [PRINTER]))
                continue
            if behaviour == "close":
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if behaviour == "reset":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                return
            if behaviour == "error":
                self.answer(ipp_response(0x0500, request_id))
                continue
            self.answer(ipp_response(0, request_id, [JOB]))


def at_sub_menu(t):
    return t.text(23, 4, 12) == "WHAT NUMBER " and t.text(23, 20, len(SUB_MENU)) == SUB_MENU


def choose_print(t, label):
    t.child.send("5\r")
    t.wait_for(lambda: t.text(23, 5, 16) == "LABEL FOR TAPE: ", "the label question")
    t.child.send(label + "\r")


def hostile_servers(calcmain, root):
    work = os.path.join(root, "work")
    os.makedirs(work)
    with open(os.path.join(work, "INST.DAT"), "wb") as f:
        f.write(COLOUR_SCHEME)
    server = FakeServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = client_env(root, CUPS_SERVER="127.0.0.1:%d" % server.server_address[1], TERM="xterm-256color",
                     LANG="C.UTF-8", LC_ALL="C.UTF-8")
    t = PtyTerm(calcmain, cwd=work, env=env, rows=25, cols=80)
    try:
        t.wait_for(lambda: t.text(21, 15, 11) == "What Number", "the main menu")
        t.child.send("1\r")
        for line, typed in enumerate(("1000", "2550", "/"), start=1):
            prompt = ("%d." % line).ljust(4)
            t.wait_for(lambda: t.text(line + 1, 2, 4) == prompt, "the prompt of tape line %d" % line)
            t.child.send(typed + "\r")
        t.wait_for(lambda: at_sub_menu(t), "the sub menu after the total")

        for behaviour in ("trickle", "flood", "redirect", "close", "reset", "error", "confirm"):
            with server.lock:
                server.behaviour = behaviour
                server.requests = 0
                server.documents = []
            label = "TAPE " + behaviour.upper()
            choose_print(t, label)
            if behaviour == "confirm":
                t.wait_for(lambda: server.documents, "the confirmed printout", timeout=HANG)
                t.wait_for(lambda: at_sub_menu(t), "the sub menu after the confirmed printout", timeout=HANG)
                if t.text(23, 15, len(NOT_READY)) == NOT_READY:
                    fail("a confirmed printout gave the printer message")
            else:
                t.wait_for(lambda: t.text(23, 15, len(NOT_READY)) == NOT_READY,
                           "the printer message from a server that does %s" % behaviour, timeout=HANG)
                t.child.send("k")
                t.wait_for(lambda: at_sub_menu(t), "the sub menu after the %s server" % behaviour)
            with server.lock:
                requests, documents = server.requests, list(server.documents)
            print("  %s: %d requests" % (behaviour, requests))
            # The first request and three redirects followed, at most.
            if behaviour == "redirect" and not 1 <= requests <= 4:
                fail("the redirecting server was asked %d times" % requests)
            if behaviour in ("close", "reset", "error", "confirm"):
                if len(documents) != 1 or not documents[0].endswith(b"\r\n\r\n") or label.encode() not in documents[0]:
                    fail("the %s server did not receive the whole document once: %r" % (behaviour, documents))
        t.child.send("4\r")
        t.wait_for(lambda: t.text(21, 15, 11) == "What Number", "the main menu")
        t.child.send("5\r")
        if t.wait_end() != 0:
            fail("calcmain did not end well after QUIT")
    finally:
        if t.child.isalive():
            t.child.close(force=True)
        server.shutdown()
    print("hostile print servers: ok")


def main():
    calcmain = os.path.abspath(sys.argv[1])
    root_only, _ = chosen(sys.argv[2:])
    if root_only:
        # Schedulers started by and tried from other users: a test of its own, for root.
        skip_unless_root("starting the scheduler as other users through setpriv")
        tests = (("scheduler access", scheduler_access),)
    else:
        tests = (("printouts never destroyed", printouts_never_destroyed),
                 ("nothing left after SIGKILL", nothing_left_after_sigkill),
                 ("hostile print servers", lambda root: hostile_servers(calcmain, root)))
    def in_a_folder(test):
        # Short: sockets live inside this folder.
        with TempFolder("calc-prs.", "/tmp") as folder:
            test(folder.path)
    run_checks([(name, lambda test=test: in_a_folder(test)) for name, test in tests], "print safety e2e")


if __name__ == "__main__":
    main()
