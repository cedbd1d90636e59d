"""Every benchmark of the project, subject against anchor, in one table.

    python3 bench/run_bench.py [--build build/bench] [--rounds 5] [--idle-seconds 60]
                               [--only startup,roundtrip,events,irc,assets,idle,rss]

Run through `./kestu.sh bench`, which makes the release-optimised build first.
Never run by CI: the figures depend on the machine and on what else runs.
"""

import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "desktop"))

import desktop_bench  # noqa: E402
import harness  # noqa: E402  (tests/e2e, put on the path by desktop_bench)

FIGURES = ["startup", "roundtrip", "events", "irc", "assets", "idle", "rss"]


def assets(build):
    """read_asset over a synthetic client of the real one's size against
    one-shot decoding into right-sized buffers; the benchmark alternates the
    two itself and prints the medians of its rounds."""
    done = subprocess.run([os.path.join(build, "bench", "assets", "kestu_bench_assets")],
                          capture_output=True, text=True, check=True)
    found = re.search(r"median of \d+ rounds: read_asset ([0-9.]+) ms, "
                      r"one_shot_into_right_sized_buffer ([0-9.]+) ms", done.stdout)
    if not found:
        raise RuntimeError("kestu_bench_assets printed no medians:\n" + done.stdout[-2000:])
    ours, bare = float(found.group(1)), float(found.group(2))
    return [desktop_bench.row("read_asset, client-sized folder (12.5 MB)", ours, bare, "ms",
                              "<= 1.1", limit=1.1)]


def fmt(value):
    if isinstance(value, float) and math.isnan(value):
        return "-"
    if abs(value) >= 1000:
        return f"{value:,.0f}"
    return f"{value:.2f}" if abs(value) < 10 else f"{value:.1f}"


def print_table(rows):
    head = ("figure", "kestu", "anchor", "unit", "ratio", "target", "verdict")
    lines = [head]
    for figure, subject, anchor, unit, ratio, target, verdict in rows:
        lines.append((figure, fmt(subject), fmt(anchor), unit, fmt(ratio), target,
                      "-" if verdict is None else ("ok" if verdict else "MISSED")))
    widths = [max(len(line[i]) for line in lines) for i in range(len(head))]
    for n, line in enumerate(lines):
        cells = [line[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(line[1:4], widths[1:4])]
        cells += [line[4].rjust(widths[4]), line[5].ljust(widths[5]), line[6]]
        print("  ".join(cells))
        if n == 0:
            print("  ".join("-" * w for w in widths))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "bench"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--only", default=",".join(FIGURES))
    options = parser.parse_args()
    chosen = [f for f in options.only.split(",") if f]
    unknown = set(chosen) - set(FIGURES)
    if unknown or options.rounds < 1:
        parser.error(f"unknown figures {sorted(unknown)}" if unknown else "--rounds must be >= 1")
    build = os.path.abspath(options.build)
    bins = desktop_bench.Binaries(build)
    rows = []
    with harness.Desktop() as desk:
        for figure in chosen:
            print(f"[bench] {figure} ...", file=sys.stderr, flush=True)
            if figure == "assets":
                rows += assets(build)
            elif figure == "idle":
                rows += desktop_bench.idle(desk, bins, max(1, options.rounds // 2),
                                           options.idle_seconds)
            else:
                rows += getattr(desktop_bench, figure)(desk, bins, options.rounds)
    print(f"\nmedians of {options.rounds} rounds, subject and anchor alternating "
          "(anchor: our bare WebKitGTK program unless the figure says)")
    print_table(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
