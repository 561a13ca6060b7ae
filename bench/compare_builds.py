#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times whole detection runs of two builds of velquist (OLD and NEW, each a
Release build folder with -DVELQUIST_BENCH=ON) on the same corpus folders,
with NEW's bench_floor as the common reference: in each round every corpus
gets one whole run of each build and one floor run, close together (OLD then
NEW in odd rounds, NEW then OLD in even ones, so that neither always runs
second), and the round's NEW/OLD ratio is kept beside the times. Prints a
Markdown table of medians, the median NEW/OLD ratio and its spread (lowest to
highest round ratio), and writes every time to JSON.

Usage: compare_builds.py OLD_BUILD NEW_BUILD CORPUS_DIR ROUNDS OUT_JSON [CORPUS...]
       compare_builds.py --table JSON...
  CORPUS...  subfolders of CORPUS_DIR to measure (default: every one that
             bench/compare.py knows, in its order, that exists)
  --table    prints the table of earlier passes, each JSON file holding one
             pass's OUT_JSON or a list of them, measuring nothing
Environment: VELQUIST_COMPARE_RUNS  whole runs per detection_bench or
             bench_floor call, whose median is the round's figure (1)
"""
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in bench/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import CORPORA  # noqa: E402


def last_json(command, what):
    """The JSON object on the last line of the command's output."""
    result = subprocess.run(command, capture_output=True, text=True)
    lines = result.stdout.strip().splitlines()
    if result.returncode != 0 or not lines or not lines[-1].startswith("{"):
        said = result.stderr.strip().splitlines()
        sys.exit(f"{what} exited with {result.returncode}: {said[-1] if said else 'no output'}")
    return json.loads(lines[-1])


def whole_run(build, folder, runs, work):
    """detection_bench's median whole-run seconds; a failed run stops."""
    o = last_json([os.path.join(build, "detection_bench"), folder, str(runs), work,
                   "--whole-only"], f"{build}/detection_bench {folder}")
    if o["whole_failures"]:
        sys.exit(f"{build}/detection_bench {folder}: {o['failure']}")
    return o["ours_s"]


def floor_run(build, folder, runs, work):
    return last_json([os.path.join(build, "bench_floor"), folder, str(runs), work],
                     f"{build}/bench_floor {folder}")["floor_s"]


def clean(work):
    for leftover in os.listdir(work):
        shutil.rmtree(os.path.join(work, leftover), ignore_errors=True)


def measure(old, new, folder, rounds, runs, work):
    times = {"old": [], "new": [], "floor": [], "ratio": []}
    for r in range(rounds):
        order = [("old", old), ("new", new)] if r % 2 == 0 else [("new", new), ("old", old)]
        for key, build in order:
            times[key].append(whole_run(build, folder, runs, work))
            clean(work)
        times["floor"].append(floor_run(new, folder, runs, work))
        clean(work)
        times["ratio"].append(times["new"][-1] / times["old"][-1])
    return times


def spread(values):
    """Lowest to highest as a percentage around the median."""
    m = statistics.median(values)
    return f"{(min(values) / m - 1) * 100:+.0f} … {(max(values) / m - 1) * 100:+.0f} %"


def table(rows):
    out = ["| corpus | old s (spread) | new s (spread) | floor s (spread) | new / old "
           "(round ratios) | new / floor |",
           "|---|---|---|---|---|---|"]
    for name, t in rows:
        o, n, f = (statistics.median(t[k]) for k in ("old", "new", "floor"))
        out.append(f"| {name} | {o:.3f} ({spread(t['old'])}) | {n:.3f} ({spread(t['new'])}) | "
                   f"{f:.3f} ({spread(t['floor'])}) | {statistics.median(t['ratio']):.3f} "
                   f"({min(t['ratio']):.3f} … {max(t['ratio']):.3f}) | {n / f:.2f} |")
    return "\n".join(out)


def print_saved(paths):
    rows = []
    for path in paths:
        with open(path) as f:
            saved = json.load(f)
        for one in saved if isinstance(saved, list) else [saved]:
            rows += list(one["corpora"].items())
    print(table(rows))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--table":
        print_saved(sys.argv[2:])
        return
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    old, new, corpus = sys.argv[1], sys.argv[2], sys.argv[3]
    rounds, out = int(sys.argv[4]), sys.argv[5]
    names = sys.argv[6:] or [c[0] for c in CORPORA if os.path.isdir(os.path.join(corpus, c[0]))]
    runs = int(os.environ.get("VELQUIST_COMPARE_RUNS", "1"))
    work = tempfile.mkdtemp(prefix="velquist-compare-")
    rows = []
    try:
        for name in names:
            t = measure(old, new, os.path.join(corpus, name), rounds, runs, work)
            rows.append((name, t))
            print(f"{name:22} old {statistics.median(t['old']):.3f}  "
                  f"new {statistics.median(t['new']):.3f}  "
                  f"floor {statistics.median(t['floor']):.3f}  "
                  f"new/old {statistics.median(t['ratio']):.3f} "
                  f"({min(t['ratio']):.3f} … {max(t['ratio']):.3f})", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(out, "w") as f:
        json.dump({"date": datetime.date.today().isoformat(), "old": old, "new": new,
                   "rounds": rounds, "runs_per_call": runs, "load": os.getloadavg(),
                   "corpora": {name: t for name, t in rows}}, f, indent=2)
        f.write("\n")
    print(table(rows))


if __name__ == "__main__":
    main()
