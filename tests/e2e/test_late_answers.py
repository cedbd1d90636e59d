"""Answers that come long after their call, in the real program: `irc_connect`
to servers that never answer, in a network of the test's own, so that every
call waits out the program's 15 s limit on the connect or the TLS handshake.

WebKit drops the JavaScript context it decodes script messages in once no
message has come for 10 s, so these answers arrive after it is gone. They
must still reach the page (or be dropped when the page is gone) and the
program must stay up, whether other calls go on meanwhile or not.

The module runs itself again inside a client network namespace (`ip netns
exec`, which also gives it the namespace's hosts file); the silent servers
listen in a server namespace joined to it by a veth pair. Needs root.
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

import harness

INSIDE = "KESTU_E2E_CLIENT_NETNS"
SERVER_ADDRESS = "192.0.2.2"
SILENT_HOST = "silent.test"
# Connects to this port wait for an answer to their SYN that never comes: the
# listener's accept queue is full and the kernel drops them.
UNANSWERED_PORT = 6667
# Connects to this one complete, but nobody ever speaks TLS back.
MUTE_TLS_PORT = 6697
# The program holds at most 8 connections at once.
MOST_CALLS = 8

CANNOT_CONNECT = "não foi possível conectar"
TLS_FAILED = "falha no TLS (certificado ou conexão)"
NOT_FOUND = "conexão não encontrada"

# Runs in the server namespace: two listeners that never accept. The first
# has a backlog of 0 and is filled by one connection of its own, then waits
# until the kernel shows that connection queued, so every later SYN is dropped.
SILENT_SERVERS = r"""
import signal, socket, sys, time
address = sys.argv[1]
unanswered = socket.socket()
unanswered.bind((address, int(sys.argv[2])))
unanswered.listen(0)
mute = socket.socket()
mute.bind((address, int(sys.argv[3])))
mute.listen(64)
filler = socket.create_connection((address, int(sys.argv[2])), timeout=5)
port = "%04X" % int(sys.argv[2])
deadline = time.monotonic() + 10
def queued():
    with open("/proc/self/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            # state 0A is LISTEN; for a listener rx_queue is its accept queue
            if fields[1].endswith(":" + port) and fields[3] == "0A":
                return int(fields[4].split(":")[1], 16) >= 1
    return False
while not queued():
    if time.monotonic() > deadline:
        sys.exit("the filler connection never reached the accept queue")
    time.sleep(0.01)
print("ready", flush=True)
signal.pause()
"""


class TestNetwork:
    """Server and client namespaces (192.0.2.2 / 192.0.2.1, no route out) and
    the silent servers; everything goes with close()."""

    def __init__(self):
        tag = str(os.getpid())
        self.server, self.client = f"klate-s-{tag}", f"klate-c-{tag}"
        self.veth_server, self.veth_client = f"kls{tag}", f"klc{tag}"
        self.hosts_dir = f"/etc/netns/{self.client}"
        self.peers = None

    @staticmethod
    def ip(*args, check=True):
        subprocess.run(["ip", *args], check=check, capture_output=True, timeout=20)

    @staticmethod
    def remove_stale():
        """Namespaces left by a run that was killed before its clean-up."""
        for name in os.listdir("/run/netns") if os.path.isdir("/run/netns") else ():
            if name.startswith("klate-") and not os.path.exists(f"/proc/{name[8:]}"):
                TestNetwork.ip("netns", "del", name, check=False)
                shutil.rmtree(f"/etc/netns/{name}", ignore_errors=True)

    def open(self):
        self.remove_stale()
        s, c = self.server, self.client
        self.ip("netns", "add", s)
        self.ip("netns", "add", c)
        self.ip("link", "add", self.veth_server, "type", "veth", "peer", "name", self.veth_client)
        self.ip("link", "set", self.veth_server, "netns", s)
        self.ip("link", "set", self.veth_client, "netns", c)
        self.ip("-n", s, "addr", "add", f"{SERVER_ADDRESS}/24", "dev", self.veth_server)
        self.ip("-n", c, "addr", "add", "192.0.2.1/24", "dev", self.veth_client)
        for ns, dev in ((s, self.veth_server), (c, self.veth_client)):
            self.ip("-n", ns, "link", "set", dev, "up")
            self.ip("-n", ns, "link", "set", "lo", "up")
        os.makedirs(self.hosts_dir, exist_ok=True)
        with open(os.path.join(self.hosts_dir, "hosts"), "w") as f:
            f.write(f"127.0.0.1 localhost\n{SERVER_ADDRESS} {SILENT_HOST}\n")
        self.peers = subprocess.Popen(
            ["ip", "netns", "exec", s, sys.executable, "-c", SILENT_SERVERS, SERVER_ADDRESS,
             str(UNANSWERED_PORT), str(MUTE_TLS_PORT)],
            stdout=subprocess.PIPE, text=True, start_new_session=True)
        # readline returns at "ready" or when the script ends (it exits on failure)
        if self.peers.stdout.readline().strip() != "ready":
            raise RuntimeError("the silent servers did not start")

    def close(self):
        if self.peers:
            os.killpg(self.peers.pid, signal.SIGTERM)
            self.peers.wait(timeout=10)
        for ns in (self.server, self.client):
            self.ip("netns", "del", ns, check=False)
        shutil.rmtree(self.hosts_dir, ignore_errors=True)


def connect_args(id_, port, tls):
    allowed = [{"host": SILENT_HOST, "port": UNANSWERED_PORT, "tls": False},
               {"host": SILENT_HOST, "port": MUTE_TLS_PORT, "tls": True}]
    return {"id": id_, "host": SILENT_HOST, "port": port, "tls": tls, "allowed": allowed}


def round_of_calls(name, count):
    """Half the calls to the unanswered port, half over TLS to the mute one;
    (call arguments, the rejection each must end with)."""
    calls = []
    for n in range(count):
        tls = n % 2 == 1
        port = MUTE_TLS_PORT if tls else UNANSWERED_PORT
        calls.append((connect_args(f"{name}.{n}", port, tls), TLS_FAILED if tls else CANNOT_CONNECT))
    return calls


# Starts every call of a round at once; the page keeps the settled answers in
# window.__late[name], in call order.
START_ROUND = """
const [name, calls] = arguments;
window.__late = window.__late || {};
const answers = window.__late[name] = calls.map(() => null);
calls.forEach((args, n) => window.__KESTU__.core.invoke('irc_connect', args).then(
    (value) => { answers[n] = {ok: true, value: value}; },
    (error) => { answers[n] = {ok: false, error: error}; }));
"""


@unittest.skipUnless(os.environ.get(INSIDE), "runs inside the test network (see main)")
class LateAnswers(harness.DesktopTest):
    @classmethod
    def start(cls):
        binary = harness.program_binary()
        cls.program, port = cls.desk.launch_inspectable([binary])
        cls.session, _ = cls.desk.attach(port)
        cls.session.set_script_timeout(30000)
        harness.page_ready(cls.session)

    def alive(self):
        code = self.program.poll()
        if code is not None:
            self.program.stderr_log.seek(0)
            tail = self.program.stderr_log.read()[-3000:].decode(errors="replace")
            self.fail(f"the program ended with {code} while answers were pending:\n{tail}")

    def wait(self, condition, what, timeout=40):
        """Polls condition() until it is true; fails at once when the program ends."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except Exception:
                # A dying program explains the failed call.
                try:
                    self.program.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
                self.alive()
                raise
            if value:
                return value
            self.alive()
            if time.monotonic() > deadline:
                self.fail(f"timed out after {timeout}s waiting for {what}")
            time.sleep(0.1)

    def start_round(self, name, count=MOST_CALLS):
        calls = round_of_calls(name, count)
        self.session.execute(START_ROUND, name, [args for args, _ in calls])
        return calls

    def answers(self, name):
        return self.session.execute("return window.__late[arguments[0]];", name)

    def expect_rejections(self, name, calls, answers):
        self.assertEqual(answers, [{"ok": False, "error": text} for _, text in calls], name)

    def call(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], (cmd, answer))
        return answer["value"]

    def quiet_round(self, name, count=MOST_CALLS):
        calls = self.start_round(name, count)
        self.wait(lambda: all(self.answers(name)), f"the {name} answers")
        self.expect_rejections(name, calls, self.answers(name))

    def test_late_answers(self):
        # Nothing else is sent meanwhile: WebKit has let its context go when
        # the answers come. Round after round, since a fault may show only on
        # a later one; in the second, a page that asked first is gone when its
        # answers come, and they are dropped. An id is free again once its
        # call has ended, answer and all.
        self.quiet_round("quiet1")
        gone = self.start_round("gone", MOST_CALLS // 2)
        self.session.navigate("kestu://localhost/index.html")
        harness.page_ready(self.session)
        self.quiet_round("quiet2", MOST_CALLS // 2)
        ended = {"ok": False, "error": NOT_FOUND}
        for args, _ in gone:
            self.wait(lambda: harness.invoke(self.session, "irc_send",
                                             {"id": args["id"], "line": "PING x"}) == ended,
                      f"{args['id']} to end")
        self.quiet_round("quiet3")

        # Calls go on meanwhile, each answered in its turn.
        calls = self.start_round("busy")
        meanwhile = []

        def another_call():
            meanwhile.append(self.call("app_platform"))
            return all(self.answers("busy"))
        self.wait(another_call, "the busy answers")
        self.expect_rejections("busy", calls, self.answers("busy"))
        self.assertEqual(set(meanwhile), {"linux-x86_64"})
        self.alive()


def main():
    if os.environ.get(INSIDE):
        return unittest.main(module=__name__, exit=False).result.wasSuccessful()
    reason = None
    if os.geteuid() != 0:
        reason = "needs root for network namespaces"
    elif shutil.which("ip") is None:
        reason = "needs ip (iproute2)"
    try:
        harness.program_binary()
    except unittest.SkipTest as e:
        reason = str(e)
    if reason:
        print(f"skipped: {reason}")
        return True
    network = TestNetwork()
    try:
        network.open()
        env = dict(os.environ, **{INSIDE: network.client})
        done = subprocess.run(["ip", "netns", "exec", network.client, sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:]], env=env)
        return done.returncode == 0
    finally:
        network.close()


if __name__ == "__main__":
    sys.exit(0 if main() else 1)
