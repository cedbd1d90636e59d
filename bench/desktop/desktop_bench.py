"""The desktop figures: the real program (or, where a command of its own is
needed, the test host built on the same shell) against a bare WebKitGTK
program of our own, on one Xvfb display and one private session bus.
Subject and anchor alternate within every round; medians are kept.

Each function returns rows: (figure, subject value, anchor value, unit,
ratio, target text, verdict or None when only reported).
"""

import json
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import bench_startup  # noqa: E402
import harness  # noqa: E402

WEB_ROOT = os.path.join(ROOT, "web", "dist")
CORE_JS = os.path.join(ROOT, "src", "shell", "bridge", "js", "core.js")
MINIBROWSER = bench_startup.MINIBROWSER
BLINK_TICK_S = 0.6

ROUND_TRIP = """
    const [calls, done] = arguments;
    const ping = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ping;
    const call = ping ? () => ping.postMessage('x')
                      : () => window.__KESTU__.core.invoke('app_platform', {});
    (async () => {
        for (let i = 0; i < 200; i++) await call();
        const t0 = performance.now();
        for (let i = 0; i < calls; i++) await call();
        done((performance.now() - t0) * 1000 / calls);
    })();
"""

# Counts `count` events of `name`, started by `start` (a host command, or the
# bare program's handler of the same name), in events per second.
EVENTS = """
    const [name, count, command, args, done] = arguments;
    const direct = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.emit;
    const start = direct ? () => direct.postMessage(args)
                         : () => window.__KESTU__.core.invoke(command, args);
    let seen = 0, t0 = 0, stop = null;
    window.__KESTU__.event.listen(name, () => {
        if (++seen !== count) return;
        const rate = count / ((performance.now() - t0) / 1000);
        stop();
        done(rate);
    }).then((unlisten) => {
        stop = unlisten;
        t0 = performance.now();
        return start();
    });
"""


class Binaries:
    def __init__(self, build):
        self.kestu = os.path.join(build, "kestu")
        self.host = os.path.join(build, "tests", "e2e", "kestu_e2e_host")
        self.bare = os.path.join(build, "bench", "desktop", "kestu_bench_bare_web")
        self.map_watch = os.path.join(build, "bench", "desktop", "kestu_bench_map_watch")
        self.irc_bench = os.path.join(build, "bench", "irc", "kestu_irc_bench")

    def bare_args(self, core=False):
        return [self.bare, WEB_ROOT] + (["--core", CORE_JS] if core else [])


def median(values):
    return statistics.median(values) if values else float("nan")


def row(figure, subject, anchor, unit, target=None, higher_is_better=False, limit=None,
        verdict=None):
    ratio = subject / anchor if anchor else float("nan")
    if limit is not None:
        verdict = ratio >= limit if higher_is_better else ratio <= limit
    return (figure, subject, anchor, unit, ratio, target or "report", verdict)


# -- processes of one subject ---------------------------------------------------
def session_processes(sid):
    """{pid: command name} of every process in session `sid`."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        if int(fields[3]) == sid:
            found[int(entry)] = name
    return found


def web_processes(sid):
    return [pid for pid, name in session_processes(sid).items() if name.startswith("WebKitWebProc")]


def thread_switches(pid):
    """{thread id: voluntary + nonvoluntary context switches} of `pid`."""
    found = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                found[task] = sum(int(line.split()[1]) for line in f
                                  if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
        except OSError:
            continue
    return found


def wakeups_between(before, after):
    """Switches made between two thread_switches readings: threads that ended
    meanwhile are lost to both, threads started meanwhile count in full."""
    return sum(n - before.get(tid, 0) for tid, n in after.items())


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return total


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def launch_plain(desk, args):
    """Starts `args` without the inspector and waits until it has gone idle."""
    env = dict(desk.env)
    proc = subprocess.Popen(list(args), env=env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desk.processes.append(proc)
    harness.wait_until(lambda: web_processes(proc.pid), 60, what=f"{args[0]}'s web process")
    bench_startup.wait_idle(proc)
    return proc


def attach_running(desk, args, url_prefix):
    proc, port = desk.launch_inspectable(args)
    bench_startup.wait_idle(proc)
    session, driver = desk.attach(port)
    harness.switch_to_window_showing(session, url_prefix)
    session.set_script_timeout(300000)
    harness.wait_until(lambda: session.execute("return document.readyState === 'complete'"),
                       what="the page to load")
    return proc, driver, session


# -- start-up ---------------------------------------------------------------
def one_start(desk, bins, args, url_prefix):
    """(ms to first window map, ms to the load event) from process start, or
    None when the driver's attaching may have touched the load."""
    watch = subprocess.Popen([bins.map_watch], env=desk.env, stdout=subprocess.PIPE, text=True,
                             start_new_session=True)
    try:
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("map_watch did not start")
        proc, port = desk.launch_inspectable(args)
        driver = None
        try:
            mapped_at = float(watch.stdout.readline())
            bench_startup.wait_idle(proc)
            attach_at = time.time()
            session, driver = desk.attach(port)
            harness.switch_to_window_showing(session, url_prefix)
            timing = harness.wait_until(lambda: session.execute(bench_startup.TIMING),
                                        what="the load event")
        finally:
            desk.stop(proc)
            if driver:
                desk.stop(driver)
    finally:
        watch.kill()
        watch.wait()
    if timing["loadEventEnd"] > attach_at * 1000:
        return None
    start = proc.started_at * 1000
    return mapped_at - start, timing["loadEventEnd"] - start


def startup(desk, bins, rounds):
    origin = desk.serve_folder(WEB_ROOT)
    subjects = {
        "kestu": ([bins.kestu], "kestu://localhost/"),
        "bare": (bins.bare_args(), "bare://localhost/"),
        "MiniBrowser": ([MINIBROWSER, "--automation", origin + "/index.html"], origin + "/"),
    }
    results = {name: [] for name in subjects}
    for name, (args, prefix) in subjects.items():  # warm-up, discarded
        one_start(desk, bins, args, prefix)
    for _ in range(rounds):
        for name, (args, prefix) in subjects.items():
            for _attempt in range(3):
                got = one_start(desk, bins, args, prefix)
                if got:
                    results[name].append(got)
                    break
    m = {name: (median(r[0] for r in runs), median(r[1] for r in runs))
         for name, runs in results.items()}
    return [
        row("start -> first window map", m["kestu"][0], m["bare"][0], "ms", "<= 1.05", limit=1.05),
        row("start -> page load event", m["kestu"][1], m["bare"][1], "ms", "<= 1.05", limit=1.05),
        row("  MiniBrowser (reference): load", m["MiniBrowser"][1], m["bare"][1], "ms"),
    ]


# -- bridge round trip and host events --------------------------------------
def paired_sessions(desk, subject_args, subject_prefix, anchor_args):
    subject = attach_running(desk, subject_args, subject_prefix)
    anchor = attach_running(desk, anchor_args, "bare://localhost/")
    return subject, anchor


def close(desk, *running):
    for proc, driver, _ in running:
        desk.stop(proc)
        desk.stop(driver)


def roundtrip(desk, bins, rounds, calls=3000):
    subject, anchor = paired_sessions(desk, [bins.kestu], "kestu://localhost/", bins.bare_args())
    ours, bare = [], []
    try:
        for _ in range(rounds):
            ours.append(subject[2].execute_async(ROUND_TRIP, calls))
            bare.append(anchor[2].execute_async(ROUND_TRIP, calls))
    finally:
        close(desk, subject, anchor)
    return [row("bridge round trip (app_platform)", median(ours), median(bare), "us",
                "<= 1.15", limit=1.15)]


def events(desk, bins, rounds):
    subject, anchor = paired_sessions(desk, [bins.host], "kestu://localhost/",
                                      bins.bare_args(core=True))
    cases = [("host events/s, 1 per turn", 20000, 1), ("host events/s, 100 per turn", 200000, 100)]
    rows = []
    try:
        for figure, count, batch in cases:
            ours, bare = [], []
            args = {"count": count, "batch": batch}
            for _ in range(rounds):
                ours.append(subject[2].execute_async(EVENTS, "e2e-tick", count, "e2e_emit", args))
                bare.append(anchor[2].execute_async(EVENTS, "e2e-tick", count, "e2e_emit", args))
            rows.append(row(figure, median(ours), median(bare), "/s", ">= 0.8",
                            higher_is_better=True, limit=0.8))
    finally:
        close(desk, subject, anchor)
    return rows


IRC_BENCH = []


def irc_bench_rates():
    """Lines per second of the connection thread without a page (payloads
    built, then dropped) and of a plain socket read of the same bytes."""
    done = subprocess.run([IRC_BENCH[0], "--benchmark_filter=Inbound",
                           "--benchmark_format=json", "--benchmark_min_time=0.2"],
                          capture_output=True, text=True, check=True)
    rates = {b["name"]: b["items_per_second"] for b in json.loads(done.stdout)["benchmarks"]}
    return (rates["BM_InboundLinesThroughConnection/real_time"],
            rates["BM_InboundPlainSocketRead/real_time"])


def irc(desk, bins, rounds, lines=100000):
    IRC_BENCH[:] = [bins.irc_bench]
    subject = attach_running(desk, [bins.host], "kestu://localhost/")
    page, connection, plain = [], [], []
    try:
        for _ in range(rounds):
            page.append(subject[2].execute_async(EVENTS, "irc-line", lines, "e2e_irc_flood",
                                                 {"lines": lines}))
            c, p = irc_bench_rates()
            connection.append(c)
            plain.append(p)
    finally:
        close(desk, subject)
    rp, rc, rs = median(page), median(connection), median(plain)
    share = 1 - rp / rc
    return [
        row("IRC lines/s into a page (real emitter)", rp, rs, "/s"),
        row(f"  emitter's share of a line's cost: {share * 100:.0f} %  (lines/s without it)",
            rc, rs, "/s"),
    ]


# -- at rest ----------------------------------------------------------------
def bus_names_of(desk, pids):
    """Unique bus names whose connection belongs to one of `pids`."""
    out = desk.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"])
    names = set()
    for name in re.findall(r'string "(:[0-9.]+)"', out):
        reply = desk.run(["dbus-send", "--session", "--print-reply",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}"])
        got = re.search(r"uint32 (\d+)", reply)
        if got and int(got.group(1)) in pids:
            names.add(name)
    return names


def bus_messages(lines, names):
    count = 0
    for line in lines:
        sender = re.search(r"sender=(\S+)", line)
        target = re.search(r"destination=(\S+)", line)
        if (sender and sender.group(1) in names) or (target and target.group(1) in names):
            count += 1
    return count


def at_rest(desk, args, seconds):
    """(UI wake-ups/s, web process wake-ups/s, bus messages/s, CPU ms/s of all
    its processes) over `seconds` after the load, and RSS (KiB) of the UI and
    web processes."""
    proc = launch_plain(desk, args)
    try:
        pids = set(session_processes(proc.pid))
        web = web_processes(proc.pid)
        names = bus_names_of(desk, pids)
        monitor = subprocess.Popen(["dbus-monitor", "--session"], env=desk.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(0.3)  # dbus-monitor's own hello and match rules are not the subject's
        w0, ww0, c0, t0 = (thread_switches(proc.pid), [thread_switches(p) for p in web],
                           cpu_ticks(pids), time.monotonic())
        time.sleep(seconds)
        w1, ww1, c1, t1 = (thread_switches(proc.pid), [thread_switches(p) for p in web],
                           cpu_ticks(pids), time.monotonic())
        monitor.terminate()
        out = monitor.communicate(timeout=10)[0].splitlines()
        rss = (rss_kib(proc.pid), sum(map(rss_kib, web)))
    finally:
        desk.stop(proc)
    span = t1 - t0
    tick = 1000 / os.sysconf("SC_CLK_TCK")
    web_wakeups = sum(wakeups_between(a, b) for a, b in zip(ww0, ww1))
    return (wakeups_between(w0, w1) / span, web_wakeups / span, bus_messages(out, names) / span,
            (c1 - c0) * tick / span, rss)


def idle(desk, bins, rounds, seconds):
    origin = desk.serve_folder(WEB_ROOT)
    mini = [MINIBROWSER, origin + "/index.html"]
    ours, theirs = [], []
    for _ in range(rounds):
        ours.append(at_rest(desk, [bins.kestu], seconds))
        theirs.append(at_rest(desk, mini, seconds))
    o = [median(r[i] for r in ours) for i in range(4)]
    t = [median(r[i] for r in theirs) for i in range(4)]
    floor = 1 / BLINK_TICK_S
    limit = (t[0] + floor + 1) / t[0] if t[0] else None
    return [
        row(f"idle {seconds:.0f} s: UI process wake-ups/s (vs MiniBrowser)", o[0], t[0], "/s",
            f"<= +{floor + 1:.1f}/s", limit=limit),
        row("  web process wake-ups/s (vs MiniBrowser)", o[1], t[1], "/s"),
        row("  session bus messages/s (vs MiniBrowser)", o[2], t[2], "/s", "0 at rest",
            verdict=o[2] < 1 / seconds),
        row("  CPU ms/s, all processes (vs MiniBrowser)", o[3], t[3], "ms"),
    ]


def rss(desk, bins, rounds):
    ours, bare = [], []
    for _ in range(rounds):
        for args, into in ((([bins.kestu]), ours), (bins.bare_args(), bare)):
            proc = launch_plain(desk, args)
            try:
                into.append((rss_kib(proc.pid), sum(map(rss_kib, web_processes(proc.pid)))))
            finally:
                desk.stop(proc)
    mb = 1 / 1024
    return [
        row("RSS after load: UI process", median(r[0] for r in ours) * mb,
            median(r[0] for r in bare) * mb, "MB", "<= 1.05", limit=1.05),
        row("RSS after load: web process", median(r[1] for r in ours) * mb,
            median(r[1] for r in bare) * mb, "MB", "<= 1.05", limit=1.05),
    ]
