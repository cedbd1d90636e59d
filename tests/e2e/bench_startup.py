"""Start-up benchmark under Xvfb: time from process start to the start page's
load event, the program against a bare WebKitGTK browser (Debian's MiniBrowser)
loading the same page.

    KESTU_E2E_BINARY=build/page/kestu python3 tests/e2e/bench_startup.py [--runs 7]

How it measures, the same way for both:
- Both run on one Xvfb display with one private session bus, warmed up by one
  discarded start of each (the first WebKit start in a fresh bus activates
  portals and the keyring), then alternate, so drift hits both alike.
- Both are started by this script as its own children with
  WEBKIT_INSPECTOR_SERVER set, so both carry the same remote inspector; in a
  test build that variable is also what turns on the program's automation,
  and MiniBrowser gets --automation. The program loads
  kestu://localhost/index.html from its built-in table; MiniBrowser loads the
  same web/dist folder from a loopback HTTP server in this script.
- The start is the wall-clock time just before fork/exec; the end is the
  page's own performance.timing.loadEventEnd (epoch milliseconds on the same
  clock), so nothing is added to the page and the reading costs the page no
  time.
- That value is read through WebKitWebDriver attached to the running process
  (target mode), but only after the whole process group has been idle (no CPU
  time used for IDLE_MS), so the attaching cannot slow the load it measures.
  A run whose load ended after the driver began attaching is thrown away and
  run again.
Medians of the runs are printed, with the split at navigationStart (process
and web view start-up before the page is requested).
"""

import argparse
import os
import statistics
import sys
import time

import harness

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
WEB_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "dist")
IDLE_MS = 400

TIMING = """
    if (document.readyState !== 'complete' || !performance.timing.loadEventEnd) return null;
    const t = performance.timing;
    return {url: location.href, navigationStart: t.navigationStart, loadEventEnd: t.loadEventEnd};
"""


def group_cpu_ticks(sid):
    """CPU time (utime + stime, in clock ticks) of every process in session `sid`."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the command: state ppid pgrp session ... utime(12) stime(13).
        if int(fields[3]) == sid:
            total += int(fields[11]) + int(fields[12])
    return total


def wait_idle(proc, idle_ms=IDLE_MS, timeout=60):
    """Waits until proc's process group has used no CPU time for idle_ms."""
    state = {"ticks": -1, "since": time.monotonic()}

    def idle():
        ticks = group_cpu_ticks(proc.pid)
        now = time.monotonic()
        if ticks != state["ticks"]:
            state.update(ticks=ticks, since=now)
        return now - state["since"] >= idle_ms / 1000

    harness.wait_until(idle, timeout, what="the program to go idle", interval=0.05)


def one_start(desk, args, url_prefix):
    """Milliseconds from process start to navigationStart and to loadEventEnd,
    or None when the driver's attaching may have touched the load."""
    proc, port = desk.launch_inspectable(args)
    driver = None
    try:
        wait_idle(proc)
        attach_at = time.time()
        session, driver = desk.attach(port)
        harness.switch_to_window_showing(session, url_prefix)
        timing = harness.wait_until(lambda: session.execute(TIMING), what="the load event")
    finally:
        desk.stop(proc)
        if driver:
            desk.stop(driver)
    if timing["loadEventEnd"] > attach_at * 1000:
        return None
    start = proc.started_at * 1000
    return timing["navigationStart"] - start, timing["loadEventEnd"] - start


DISCARDED = []


def measure(desk, args, url_prefix, runs):
    got = []
    tries = 0
    while len(got) < runs:
        tries += 1
        if tries > runs * 3:
            raise RuntimeError(f"{args[0]}: too many runs touched by the driver")
        result = one_start(desk, args, url_prefix)
        if result:
            got.append(result)
        else:
            DISCARDED.append(args[0])
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")
    program = harness.program_binary()
    if not os.access(MINIBROWSER, os.X_OK):
        print(f"{MINIBROWSER} is missing (Debian's libwebkit2gtk-4.1-0 ships it)", file=sys.stderr)
        return 1
    with harness.Desktop() as desk:
        origin = desk.serve_folder(WEB_ROOT)
        subjects = {
            "kestu": ([program], "kestu://localhost/"),
            "MiniBrowser": ([MINIBROWSER, "--automation", origin + "/index.html"], origin + "/"),
        }
        for args, prefix in subjects.values():  # warm-up, discarded
            measure(desk, args, prefix, 1)
        results = {name: [] for name in subjects}
        for _ in range(options.runs):
            for name, (args, prefix) in subjects.items():
                results[name] += measure(desk, args, prefix, 1)

    medians = {}
    print(f"process start -> page load event, median of {options.runs} runs (ms):")
    for name, runs in results.items():
        nav = statistics.median(r[0] for r in runs)
        load = statistics.median(r[1] for r in runs)
        medians[name] = load
        spread = ", ".join(f"{r[1]:.0f}" for r in runs)
        print(f"  {name:12s} {load:7.1f}   (navigationStart at {nav:6.1f}; runs: {spread})")
    if DISCARDED:
        print(f"  ({len(DISCARDED)} runs thrown away: the load ended after the driver attached)")
    print(f"ratio kestu / MiniBrowser: {medians['kestu'] / medians['MiniBrowser']:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
