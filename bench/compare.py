#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs velquist's detection benchmark side by side with unzip on each corpus
folder and writes docs/benchmark.json, docs/benchmark.md and
docs/benchmark.png (via gnuplot).

Usage: compare.py BUILD_DIR CORPUS_DIR RUNS DOCS_DIR"""
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CORPORA = ["synthetic-1", "synthetic-10", "synthetic-100", "real-1", "real-3", "real-30"]


def unzip_seconds(folder, runs, work):
    """Median time of extracting every archive's dex entries with unzip."""
    archives = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    times = []
    for _ in range(runs):
        out = os.path.join(work, "unzip-out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        start = time.perf_counter()
        for archive in archives:
            subprocess.run(["unzip", "-o", "-q", archive, "*.dex", "-d", out], check=True)
        times.append(time.perf_counter() - start)
    shutil.rmtree(os.path.join(work, "unzip-out"), ignore_errors=True)
    return statistics.median(times)


def ours(build, folder, runs, work):
    result = subprocess.run([os.path.join(build, "detection_bench"), folder, str(runs), work],
                            check=True, capture_output=True, text=True)
    return json.loads(result.stdout.strip().splitlines()[-1])


def main():
    build, corpus, runs, docs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    work = tempfile.mkdtemp(prefix="velquist-bench-")
    rows = []
    try:
        for name in CORPORA:
            folder = os.path.join(corpus, name)
            # Alternate the two so that both see the same machine state.
            ours_runs, unzip_runs = [], []
            for _ in range(3):
                ours_runs.append(ours(build, folder, runs, work))
                unzip_runs.append(unzip_seconds(folder, runs, work))
            o = sorted(ours_runs, key=lambda r: r["ours_s"])[1]
            u = statistics.median(unzip_runs)
            row = {
                "corpus": name,
                "archives": o["archives"],
                "dex_bytes": o["dex_bytes"],
                "ours_median_s": o["ours_s"],
                "unzip_median_s": u,
                "ratio": o["ours_s"] / u,
                "unpack_write_s": o["unpack_write_s"],
                "string_scan_s": o["string_scan_s"],
                "scan_to_unpack": o["string_scan_s"] / o["unpack_write_s"],
                "appends_s": o["appends_s"],
                "longest_without_append_s": o["longest_without_append_s"],
                "idle_rss_mib": o["idle_rss_mib"],
                "peak_rss_mib": o["peak_rss_mib"],
                "largest_dex_mib": o["largest_dex_bytes"] / 2**20,
            }
            rows.append(row)
            print(f"{name:14} {row['archives']:4} archives  ours {row['ours_median_s']:.3f} s  "
                  f"unzip {u:.3f} s  ratio {row['ratio']:.2f}  scan/unpack "
                  f"{row['scan_to_unpack']:.2f}  longest {row['longest_without_append_s'] * 1e3:.0f} ms"
                  f"  peak {row['peak_rss_mib']:.0f} MiB (idle {row['idle_rss_mib']:.0f})", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    date = datetime.date.today().isoformat()
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "benchmark.json"), "w") as f:
        json.dump({"date": date, "runs_per_median": runs, "corpora": rows}, f, indent=2)
        f.write("\n")
    write_markdown(docs, date, runs, rows)
    plot(docs, date, rows)


def write_markdown(docs, date, runs, rows):
    lines = [
        f"# Benchmark ({date})",
        "",
        "A whole detection run (rename, list, open, unpack, write, read back, scan, delete, with the",
        "real log pane offscreen) against `unzip -o -q ARCHIVE '*.dex' -d DIR` on the same archives,",
        f"in the same run. Medians of {runs} runs; the middle of three such medians. Made by `bench/run.sh`.",
        "",
        "| corpus | archives | dex MB | ours s | unzip s | ours/unzip | scan/unpack | longest without append ms | peak RSS MiB (idle) | largest dex MiB |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        lines.append(
            f"| {r['corpus']} | {r['archives']} | {r['dex_bytes'] / 1e6:.1f} | {r['ours_median_s']:.3f} | "
            f"{r['unzip_median_s']:.3f} | {r['ratio']:.2f} | {r['scan_to_unpack']:.2f} | "
            f"{r['longest_without_append_s'] * 1e3:.0f} | {r['peak_rss_mib']:.0f} ({r['idle_rss_mib']:.0f}) | "
            f"{r['largest_dex_mib']:.1f} |")
    lines += ["", "![time against corpus size](benchmark.png)", ""]
    with open(os.path.join(docs, "benchmark.md"), "w") as f:
        f.write("\n".join(lines))


def plot(docs, date, rows):
    data = os.path.join(docs, "benchmark.dat")
    with open(data, "w") as f:
        for kind in ("synthetic", "real"):
            f.write(f"# {kind}\n")
            for r in rows:
                if r["corpus"].startswith(kind):
                    f.write(f"{r['archives']} {r['ours_median_s']} {r['unzip_median_s']}\n")
            f.write("\n\n")
    script = f"""
set terminal png size 800,500
set output '{os.path.join(docs, "benchmark.png")}'
set title 'velquist detection run vs unzip of the dex entries ({date})'
set xlabel 'archives in the folder'
set ylabel 'seconds (median)'
set logscale xy
set key top left
set grid
plot '{data}' index 0 using 1:2 with linespoints title 'velquist, synthetic APKs', \\
     '{data}' index 0 using 1:3 with linespoints title 'unzip, synthetic APKs', \\
     '{data}' index 1 using 1:2 with linespoints title 'velquist, real APKs', \\
     '{data}' index 1 using 1:3 with linespoints title 'unzip, real APKs'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(data)


if __name__ == "__main__":
    main()
