"""Bridge benchmark under Xvfb: one page -> host -> page round trip of
`app_platform` against a bare WebKitGTK message round trip, and host events
per second into the page (batched per turn of the loop, and one per turn).

    KESTU_E2E_BINARY=build/.../kestu_e2e_host KESTU_E2E_BARE=build/.../kestu_e2e_bare \
        python3 tests/e2e/bench_bridge.py
"""

import os
import subprocess
import sys

import harness

CALLS = 5000

ROUND_TRIP = """
    const [calls, done] = arguments;
    const invoke = window.__KESTU__.core.invoke;
    (async () => {
        for (let i = 0; i < 200; i++) await invoke('app_platform', {});
        const t0 = performance.now();
        for (let i = 0; i < calls; i++) await invoke('app_platform', {});
        done((performance.now() - t0) * 1000 / calls);
    })();
"""

EVENTS = """
    const [count, batch, done] = arguments;
    let seen = 0, t0 = 0;
    window.__KESTU__.event.listen('e2e-tick', () => {
        if (++seen === count) done(count / ((performance.now() - t0) / 1000));
    }).then(() => {
        t0 = performance.now();
        return window.__KESTU__.core.invoke('e2e_emit', {count: count, batch: batch});
    });
"""


def main():
    host = harness.program_binary()
    bare = os.environ.get("KESTU_E2E_BARE")
    with harness.Desktop() as desk:
        session = desk.start_program(host)
        session.set_script_timeout(120000)
        harness.page_ready(session)
        bridge_us = session.execute_async(ROUND_TRIP, CALLS)
        batched = session.execute_async(EVENTS, 200000, 100)
        single = session.execute_async(EVENTS, 20000, 1)
        bare_us = None
        if bare:
            out = subprocess.run([bare, str(CALLS)], env=desk.env, capture_output=True, text=True,
                                 timeout=120).stdout.strip().splitlines()
            bare_us = float(out[-1]) if out else None
    print(f"round trip app_platform (bridge):  {bridge_us:8.1f} us  (mean of {CALLS} sequential calls)")
    if bare_us:
        print(f"round trip bare WebKit message:    {bare_us:8.1f} us  -> ratio {bridge_us / bare_us:.2f}")
    print(f"events/s, 100 per turn of the loop: {batched:10.0f}")
    print(f"events/s, 1 per turn of the loop:   {single:10.0f}  -> batching gains {batched / single:.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
