#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs velquist's detection benchmark side by side with the floor
(bench_floor: the same work done plainly, nothing else) and with unzip on
each corpus folder, alternating, and the append benchmark where it is
built, and writes
docs/benchmark.json, docs/benchmark.md and docs/benchmark.png (via gnuplot),
beside the figures of docs/benchmark-before.json where that file exists and
with docs/benchmark-builds.md (a comparison of two builds by
bench/compare_builds.py) as a section of the page where that one does.

Usage: compare.py BUILD_DIR CORPUS_DIR RUNS DOCS_DIR [--save-before]
       compare.py --markdown DOCS_DIR

--save-before also writes this run's figures to docs/benchmark-before.json.
--markdown rewrites docs/benchmark.md from the two JSON files, measuring
nothing.
Environment (all optional):
  VELQUIST_BENCH_RUNS_BIG  runs per median for the big-entry corpora (1)
  VELQUIST_BENCH_CAP       seconds a first whole run may take before the
                           corpus is recorded as "> CAP s" (120)
  VELQUIST_BENCH_BUDGET    seconds of measuring per corpus; slower corpora
                           get fewer runs, down to the first run alone (150)
  VELQUIST_BENCH_ONLY      comma-separated corpora to measure; the other
                           rows are kept from the existing docs/benchmark.json
"""
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# name, what it holds, target (kind, value), whether it is a big-entry corpus.
# Target kinds: "floor" (whole run / bench_floor on the same archives in the
# same run), "ratio" (whole run / unzip of the same archives in the same
# run), "seconds" (whole run), None (recorded only).
CORPORA = [
    ("synthetic-1", "1 synthetic APK, two dex files (5 + 1.6 MB)", ("floor", 1.10), False),
    ("synthetic-10", "10 synthetic APKs", ("floor", 1.10), False),
    ("synthetic-100", "100 synthetic APKs", ("floor", 1.10), False),
    ("real-1", "1 real APK (npm appium-uiautomator2-server)", ("floor", 1.10), False),
    ("real-3", "3 real APKs", ("floor", 1.10), False),
    ("real-30", "30 real APKs (10 copies of each)", ("floor", 1.10), False),
    ("small-1000", "1,000 small APKs, one 3,000-string dex each", ("floor", 1.6), False),
    ("many-findings", "one dex with 100,000 ad findings", ("seconds", 4.0), False),
    ("shared-string", "262,144 identifiers -> one 1 MiB string, no signature", ("ratio", 2.0),
     False),
    ("overlapping-strings", "16,384 identifiers at consecutive offsets in 1 MiB of 'L'",
     ("ratio", 2.0), False),
    ("shared-string-finding", "262,144 identifiers -> one 1 MiB string holding a signature "
     "(262,144 findings)", (None, None), False),
    ("many-dex-5000", "one archive of 5,000 dex entries named classes.dex", (None, None), False),
    ("big-300m", "one 300 MiB dex entry, realistic content", ("floor", 1.05), True),
    ("big-1g", "one 1 GiB dex entry, realistic content", ("floor", 1.05), True),
]
APPEND_TARGETS = {"append_below_view_us": 30.0, "append_in_view_us": 160.0,
                  "bytes_per_line": 300.0}


def unzip_seconds(folder, runs, work):
    """Median time of extracting every archive's dex entries with unzip, and
    the exit statuses other than 0 seen."""
    archives = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    times, statuses = [], set()
    out = os.path.join(work, "unzip-out")
    for _ in range(runs):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        start = time.perf_counter()
        for archive in archives:
            rc = subprocess.run(["unzip", "-o", "-q", archive, "*.dex", "-d", out],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            if rc != 0:
                statuses.add(rc)
        times.append(time.perf_counter() - start)
    shutil.rmtree(out, ignore_errors=True)
    return statistics.median(times), sorted(statuses)


def floor_seconds(build, folder, runs, work, timeout):
    """bench_floor's median over `runs` runs, and its error or None."""
    command = [os.path.join(build, "bench_floor"), folder, str(runs), work]
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "floor timed out"
    finally:
        for leftover in os.listdir(work):
            if leftover.startswith("floor"):
                shutil.rmtree(os.path.join(work, leftover), ignore_errors=True)
    lines = result.stdout.strip().splitlines()
    if result.returncode != 0 or not lines:
        said = result.stderr.strip().splitlines()
        return None, f"bench_floor exited with {result.returncode}: {said[-1] if said else ''}"
    return json.loads(lines[-1]), None


def ours(build, folder, runs, work, whole_only, timeout):
    """detection_bench's figures, or {"error": ...} when it timed out or
    ended without them."""
    command = [os.path.join(build, "detection_bench"), folder, str(runs), work]
    if whole_only:
        command.append("--whole-only")
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"error": "timeout", "timeout_s": timeout}
    finally:
        for leftover in os.listdir(work):
            if leftover.startswith("run"):
                shutil.rmtree(os.path.join(work, leftover), ignore_errors=True)
    lines = result.stdout.strip().splitlines()
    if result.returncode != 0 or not lines or not lines[-1].startswith("{"):
        said = result.stderr.strip().splitlines()
        return {"error": f"detection_bench exited with {result.returncode}: "
                         f"{said[-1] if said else 'no output'}"}
    return json.loads(lines[-1])


def measure(build, folder, runs, work, cap, budget):
    """The corpus's row: a first whole run, capped at `cap` seconds, tells how
    many runs fit in the budget; then three medians of that many runs each
    (the middle one), alternating with unzip and the floor so that all three
    see the same machine state. A corpus too slow for that keeps its first
    run."""
    first = ours(build, folder, 1, work, True, cap)
    u1, statuses = unzip_seconds(folder, 1, work)
    f1, floor_error = floor_seconds(build, folder, 1, work, cap)
    floor = {"floor": f1, "floor_error": floor_error}
    if "error" in first:
        u, more = unzip_seconds(folder, runs, work)
        return {"status": first["error"], "ours": None, "unzip_median_s": u,
                "unzip_statuses": sorted(set(statuses) | set(more)), "runs": 1, "groups": 1,
                "lower_bound_s": cap if first["error"] == "timeout" else None, **floor}
    each = 2 * first["ours_s"] + u1 + (f1["floor_s"] if f1 else 0) + 0.05
    n = max(1, min(runs, int(budget / (3 * each))))
    if 3 * each > budget:
        return {"status": "ok", "ours": first, "unzip_median_s": u1, "unzip_statuses": statuses,
                "runs": 1, "groups": 1, "lower_bound_s": None, **floor}
    ours_runs, unzip_runs, floor_runs = [], [], []
    for _ in range(3):
        o = ours(build, folder, n, work, False, 30 * n * each + cap)
        if "error" in o:
            return {"status": o["error"], "ours": first, "unzip_median_s": u1,
                    "unzip_statuses": statuses, "runs": 1, "groups": 1, "lower_bound_s": None,
                    **floor}
        ours_runs.append(o)
        u, more = unzip_seconds(folder, n, work)
        unzip_runs.append(u)
        statuses = sorted(set(statuses) | set(more))
        if floor_error is None:
            f, floor_error = floor_seconds(build, folder, n, work, 30 * n * each + cap)
            if f:
                floor_runs.append(f)
    if floor_runs and floor_error is None:
        floor["floor"] = dict(floor_runs[-1],
                              floor_s=statistics.median(r["floor_s"] for r in floor_runs))
    floor["floor_error"] = floor_error
    o = sorted(ours_runs, key=lambda r: r["ours_s"])[1]
    o["whole_failures"] = sum(r["whole_failures"] for r in ours_runs) + first["whole_failures"]
    o["staged_failures"] = sum(r["staged_failures"] for r in ours_runs)
    o["failure"] = next((r["failure"] for r in [first] + ours_runs if r["failure"]), None)
    return {"status": "ok", "ours": o, "unzip_median_s": statistics.median(unzip_runs),
            "unzip_statuses": statuses, "runs": n, "groups": 3, "lower_bound_s": None, **floor}


def make_row(name, what, target, m, date):
    o = m["ours"]
    u = m["unzip_median_s"]
    f = m.get("floor")
    row = {"corpus": name, "what": what, "date": date, "status": m["status"],
           "target_kind": target[0], "target": target[1], "runs_per_median": m["runs"],
           "medians": m["groups"], "unzip_median_s": u, "unzip_statuses": m["unzip_statuses"],
           "floor_median_s": f["floor_s"] if f else None, "floor_error": m.get("floor_error"),
           "floor_lines": 4 * f["archives"] + 2 * f["protector_findings"] + f["ad_findings"]
           if f else None}
    if o is None:
        row.update({"ours_median_s": None, "ratio": None, "floor_ratio": None,
                    "ours_at_least_s": m["lower_bound_s"]})
        return row
    staged = o.get("staged", True)
    runs_failed = o["whole_failures"] + o.get("staged_failures", 0)
    # The first whole run, then whole and step-by-step runs in each median.
    runs_done = 1 if m["groups"] == 1 else 1 + 2 * m["groups"] * m["runs"]
    row.update({
        "archives": o["archives"],
        "ours_median_s": o["ours_s"],
        "ours_all_s": o.get("ours_all_s"),
        "ratio": o["ours_s"] / u if u > 0 else None,
        "floor_ratio": o["ours_s"] / f["floor_s"] if f and f["floor_s"] > 0 else None,
        "dex_bytes": o["dex_bytes"] if staged else None,
        "unpack_write_s": o["unpack_write_s"] if staged else None,
        "string_scan_s": o["string_scan_s"] if staged else None,
        "scan_to_unpack": (o["string_scan_s"] / o["unpack_write_s"]
                           if staged and o["unpack_write_s"] > 0 else None),
        "appends_s": o["appends_s"] if staged else None,
        "appends_per_run": o["appends_per_run"],
        "lines_per_run": o["lines_per_run"],
        "mean_append_cost_us": o["ours_s"] / o["appends_per_run"] * 1e6
        if o["appends_per_run"] else None,
        "longest_without_append_s": o["longest_without_append_s"],
        "idle_rss_mib": o["idle_rss_mib"],
        "peak_rss_mib": o["peak_rss_mib"],
        "largest_dex_mib": o["largest_dex_bytes"] / 2**20 if staged else None,
        "failed_runs": runs_failed,
        "runs_done": runs_done,
        "failure": o["failure"],
    })
    if runs_failed:
        row["status"] = f"{runs_failed} of {runs_done} runs failed"
    return row


def append_figures(build, budget):
    """The append benchmark's figures (medians of three runs, or fewer when
    they don't fit in the budget), or a status."""
    binary = os.path.join(build, "append_bench")
    if not os.path.exists(binary):
        print("append_bench is not built here: the append figures are not measured", flush=True)
        return {"status": "not built"}
    results = []
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    started = time.perf_counter()
    for _ in range(3):
        if results and (time.perf_counter() - started) * (len(results) + 1) / len(results) > budget:
            break
        try:
            r = subprocess.run([binary], capture_output=True, text=True, timeout=600, env=env)
        except subprocess.TimeoutExpired:
            return {"status": "timeout"}
        objects = [line for line in r.stdout.splitlines() if line.strip().startswith("{")]
        if r.returncode != 0 or not objects:
            try:
                objects = [json.dumps(json.loads(r.stdout))] if r.returncode == 0 else []
            except ValueError:
                objects = []
        if not objects:
            return {"status": f"append_bench exited with {r.returncode}"}
        results.append(json.loads(objects[-1]))
    figures = {"status": "ok", "runs": len(results)}
    for key in results[0]:
        values = [r[key] for r in results if isinstance(r.get(key), (int, float))]
        if len(values) == len(results):
            figures[key] = statistics.median(values)
    return figures


def main():
    if sys.argv[1] == "--markdown":
        docs = sys.argv[2]
        with open(os.path.join(docs, "benchmark.json")) as f:
            result = json.load(f)
        write_markdown(docs, result, load_before(docs))
        return
    build, corpus, runs, docs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    save_before = "--save-before" in sys.argv[5:]
    runs_big = int(os.environ.get("VELQUIST_BENCH_RUNS_BIG", "1"))
    cap = float(os.environ.get("VELQUIST_BENCH_CAP", "120"))
    budget = float(os.environ.get("VELQUIST_BENCH_BUDGET", "150"))
    only = [c for c in os.environ.get("VELQUIST_BENCH_ONLY", "").split(",") if c]
    date = datetime.date.today().isoformat()
    kept, kept_append = {}, None
    if only and os.path.exists(os.path.join(docs, "benchmark.json")):
        with open(os.path.join(docs, "benchmark.json")) as f:
            old = json.load(f)
        kept = {r["corpus"]: r for r in old.get("corpora", [])}
        kept_append = old.get("append")
    work = tempfile.mkdtemp(prefix="velquist-bench-")
    rows = []
    started = time.perf_counter()
    try:
        for name, what, target, big in CORPORA:
            if only and name not in only:
                if name in kept:
                    rows.append(dict(kept[name], target_kind=target[0], target=target[1]))
                continue
            folder = os.path.join(corpus, name)
            if not os.path.isdir(folder):
                print(f"{name}: no folder {folder}, skipped", flush=True)
                continue
            t0 = time.perf_counter()
            m = measure(build, folder, runs_big if big else runs, work, cap, budget)
            row = make_row(name, what, target, m, date)
            rows.append(row)
            print(f"{name:22} {summary(row)}  ({time.perf_counter() - t0:.0f} s)", flush=True)
        if not only or "append" in only:
            append = append_figures(build, budget)
            append["date"] = date
        else:
            append = kept_append or {"status": "not measured"}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"measured in {time.perf_counter() - started:.0f} s", flush=True)

    os.makedirs(docs, exist_ok=True)
    result = {"date": date, "runs_per_median": runs, "runs_per_median_big": runs_big,
              "cap_s": cap, "budget_s": budget, "corpora": rows, "append": append}
    write_json(os.path.join(docs, "benchmark.json"), result)
    if save_before:
        write_json(os.path.join(docs, "benchmark-before.json"), result)
    write_markdown(docs, result, load_before(docs))
    plot(docs, date, rows)


def load_before(docs):
    path = os.path.join(docs, "benchmark-before.json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)


def write_json(path, result):
    with open(path, "w") as f:
        json.dump(result, f, indent=2)
        f.write("\n")


def summary(row):
    if row["ours_median_s"] is None:
        return f"ours {row['status']}  unzip {row['unzip_median_s']:.3f} s"
    return (f"{row.get('archives', 0):5} archives  ours {row['ours_median_s']:.3f} s  "
            f"floor {num(row.get('floor_median_s'), '.3f', row.get('floor_error'))} s  "
            f"/floor {num(row.get('floor_ratio'), '.2f')}  "
            f"unzip {row['unzip_median_s']:.3f} s  ratio {row['ratio']:.2f}  "
            f"longest {row['longest_without_append_s'] * 1e3:.0f} ms  "
            f"peak {row['peak_rss_mib']:.0f} MiB  lines {row['lines_per_run']}  "
            f"runs {row['medians']}x{row['runs_per_median']}  {row['status']}")


def ours_cell(row):
    """'ours / unzip s = ratio', '> 120 / 0.012 s (> 10000×)' or the status."""
    if row is None:
        return "—"
    u = row["unzip_median_s"]
    if row["ours_median_s"] is None:
        bound = row.get("ours_at_least_s")
        if bound is None:
            return f"{row['status']} / {u:.3f} s"
        return f"> {bound:.0f} / {u:.3f} s (> {ratio_text(bound / u) if u else '?'})"
    cell = f"{row['ours_median_s']:.3f} / {u:.3f} s = {ratio_text(row['ratio'])}"
    if row.get("failed_runs"):
        cell += f", {row['failed_runs']} of {row.get('runs_done', '?')} runs failed"
    return cell


def floor_cell(row):
    """'ours / floor s = ratio', or why there is none."""
    if row is None or row.get("floor_median_s") is None:
        return (row or {}).get("floor_error") or "—"
    if row["ours_median_s"] is None:
        return f"{row['status']} / {row['floor_median_s']:.3f} s"
    return (f"{row['ours_median_s']:.3f} / {row['floor_median_s']:.3f} s = "
            f"{ratio_text(row['floor_ratio'])}")


def ratio_text(ratio):
    if ratio is None:
        return "?"
    return f"{ratio:.2f}×" if ratio < 10 else f"{ratio:.0f}×"


def target_cell(row):
    kind, value = row["target_kind"], row["target"]
    if kind == "floor":
        return f"≤ {value:.2f}× floor"
    if kind == "ratio":
        return f"≤ {value:g}× unzip"
    if kind == "seconds":
        return f"≤ {value:g} s"
    if kind == "not_worse":
        return "≤ before (+5 %)"
    return "recorded"


def met(row, before_row):
    kind, value = row["target_kind"], row["target"]
    if kind is None:
        return ""
    if row["ours_median_s"] is None:
        return "no"
    if kind == "floor":
        return "" if row.get("floor_ratio") is None else (
            "yes" if row["floor_ratio"] <= value else "no")
    if kind == "ratio":
        return "yes" if row["ratio"] <= value else "no"
    if kind == "seconds":
        return "yes" if row["ours_median_s"] <= value else "no"
    if before_row is None or before_row.get("ratio") is None:
        return ""
    return "yes" if row["ratio"] <= before_row["ratio"] * 1.05 else "no"


def num(value, fmt, missing="—"):
    return missing if value is None else format(value, fmt)


def write_markdown(docs, result, before):
    date, rows, append = result["date"], result["corpora"], result["append"]
    before_rows = {r["corpus"]: r for r in before.get("corpora", [])}
    before_note = (f"Before: `docs/benchmark-before.json` ({before['date']}), the same harness "
                   "on the code before the work on hostile string tables, appends and big "
                   "entries." if before else "No `docs/benchmark-before.json` yet.")
    lines = [
        f"# Benchmark ({date})",
        "",
        "A whole detection run (rename, list, open, unpack, write, read back, scan, delete, with "
        "the real log pane offscreen) against two references on the same archives, measured in "
        "the same run: the floor, `bench_floor` (bench/floor.cpp), a plain single-threaded "
        "program that does only the work a run must do (list the folder, read each central "
        "directory, inflate every dex entry — libdeflate up to 4 MiB, ISA-L streaming above "
        "with the CRC-32 inside the inflate —, write it to a scratch file in the folder, walk "
        "the string table, check strict UTF-8 and the signatures on the strings that may hold "
        "one, unlink the file; no window, no appends, no renaming); and "
        "`unzip -o -q ARCHIVE '*.dex' -d DIR`. Each figure is the middle of three medians of "
        f"up to {result['runs_per_median']} runs ({result['runs_per_median_big']} for the big "
        "entries), ours, unzip and the floor alternating; a corpus whose runs don't fit in "
        f"{result['budget_s']:.0f} s gets fewer runs, down to its first run alone, and a first "
        f"run longer than {result['cap_s']:.0f} s is stopped and recorded as such. "
        "Made by `bench/run.sh`.",
        "",
        before_note,
        "",
        "Cells: ours / floor or ours / unzip, in seconds, = ratio. The target is that of "
        "the row's kind: a ratio to the floor, a ratio to unzip or a whole-run time.",
        "",
        "| corpus | now: ours / floor | now: ours / unzip | before: ours / unzip | target | met |",
        "|---|---|---|---|---|---|",
    ]
    for r in rows:
        b = before_rows.get(r["corpus"])
        lines.append(f"| {r['corpus']}: {r['what']} | {floor_cell(r)} | {ours_cell(r)} | "
                     f"{ours_cell(b)} | {target_cell(r)} | {met(r, b)} |")
    mismatched = [r["corpus"] for r in rows
                  if r.get("floor_lines") is not None and r.get("lines_per_run") is not None
                  and r["floor_lines"] + 1 != r["lines_per_run"]]
    if mismatched:
        lines += ["", "The floor's findings differ from the run's lines on: "
                  + ", ".join(mismatched) + "."]
    lines.append("")

    lines += [
        "## Appends",
        "",
        "| figure | before | now | target |",
        "|---|---|---|---|",
    ]
    before_append = before.get("append", {})
    labels = {"append_below_view_us": "append below the view, µs (mean)",
              "append_in_view_us": "append in view (the new line wholly visible), µs (mean)",
              "append_first_lines_us": "append to the first lines of an empty pane, µs (mean)",
              "bytes_per_line": "memory per line, bytes",
              "lines": "lines appended"}
    extra = [k for k in list(append) + list(before_append)
             if k not in labels and k not in ("status", "date", "runs")]
    for key in dict.fromkeys(list(labels) + extra):
        label = labels.get(key, f"append_bench {key}")
        target = APPEND_TARGETS.get(key)
        lines.append(f"| {label} | {append_cell(before_append, key)} | "
                     f"{append_cell(append, key)} | "
                     f"{'—' if target is None else ('≤ ' if key.endswith('us') else '< ') + format(target, 'g')} |")
    findings_now = next((r for r in rows if r["corpus"] == "many-findings"), None)
    findings_before = before_rows.get("many-findings")
    lines += [
        f"| whole-run time per append, 100,000-finding run, µs | "
        f"{per_append(findings_before)} | {per_append(findings_now)} | — |",
        f"| peak RSS of the 100,000-finding run, MiB (idle) | {rss(findings_before)} | "
        f"{rss(findings_now)} | recorded |",
        f"| (peak − idle RSS) / lines, 100,000-finding run, bytes | "
        f"{rss_per_line(findings_before)} | {rss_per_line(findings_now)} | — |",
        "",
        "`append_bench` (when built; before: its first version, built on the code of the "
        "before column) times single appends, median of "
        f"{append.get('runs', '?')} runs (before: {before_append.get('runs', '?')}); the last "
        "three rows are derived from the many-findings corpus above. The before "
        "column's in-view figure came from a loop over the first lines of an empty pane, "
        "some of which land partly below the view; that loop is now the first-lines row, "
        "and the in-view row counts only appends whose line is wholly visible.",
        "",
        "## Details (now)",
        "",
        "| corpus | archives | dex MB | runs | scan/unpack | longest without append ms | "
        "lines in pane | peak RSS MiB (idle) | largest dex MiB | failures |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        if r["ours_median_s"] is None:
            lines.append(f"| {r['corpus']} | | | | | | | | | {r['status']} |")
            continue
        dex_mb = None if r["dex_bytes"] is None else r["dex_bytes"] / 1e6
        lines.append(
            f"| {r['corpus']} | {r['archives']} | {num(dex_mb, '.1f')} | "
            f"{r['medians']}×{r['runs_per_median']} | {num(r['scan_to_unpack'], '.2f')} | "
            f"{r['longest_without_append_s'] * 1e3:.0f} | {r['lines_per_run']} | "
            f"{r['peak_rss_mib']:.0f} ({r['idle_rss_mib']:.0f}) | "
            f"{num(r['largest_dex_mib'], '.1f')} | "
            f"{(r['failure'] or '') if r['failed_runs'] else ''} |")
    lines += [
        "",
        "![time against corpus size](benchmark.png)",
        "",
    ]
    lines += builds_section(docs)
    lines += [
        "## Corpora",
        "",
        "Made by `bench/make_corpus.sh` (generators `bench/make_synthetic_apk.cpp` and "
        "`bench/make_stress_apk.cpp`). The big entries repeat the real server APK's "
        "`classes.dex`, so they compress like it (about 38 % of their size). "
        "`shared-string` holds descriptor text with no signature, so that a run appends only "
        "the banner lines and the cost is the string table alone; `shared-string-finding` is "
        "the same with one signature in the string, so every identifier appends a line. "
        "`many-dex-5000` draws 5,000 scratch names out of 15⁶, so about two runs in three "
        "draw a name twice: the code of the before column ended the run there (its failed "
        "runs are counted), today's draws a taken name again, so its runs go through. The "
        "floor counts its findings; a corpus where they differ from the lines the run "
        "appended is named under the table.",
        "",
        "## Running it",
        "",
        "    bench/run.sh [RUNS] [--save-before]        # RUNS per median, 7 by default",
        "    VELQUIST_CORPUS=DIR bench/run.sh           # keep and reuse the corpus "
        "(1.4 GB; a run needs 1.1 GB more)",
        "    VELQUIST_BENCH_ONLY=big-1g,append bench/run.sh   # measure some rows, keep the "
        "others",
        "    python3 bench/compare.py --markdown docs   # rewrite this page from the JSON files",
        "    build-bench/bench_floor CORPUS/small-1000 3 /tmp/w   # the floor alone, as JSON",
        "",
        "`VELQUIST_BENCH_RUNS_BIG` (1), `VELQUIST_BENCH_CAP` (120 s), `VELQUIST_BENCH_BUDGET` "
        "(150 s per corpus) and `VELQUIST_BENCH_BIG=0` (no big entries) are described in "
        "`bench/compare.py`.",
        "",
    ]
    with open(os.path.join(docs, "benchmark.md"), "w") as f:
        f.write("\n".join(lines))


def builds_section(docs):
    """The lines of docs/benchmark-builds.md, where it exists: two builds
    compared by bench/compare_builds.py, its table with the words around it
    written by hand, kept on the page whenever it is rewritten."""
    path = os.path.join(docs, "benchmark-builds.md")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().rstrip("\n").split("\n") + [""]


def append_cell(figures, key):
    if not figures:
        return "—"
    if figures.get("status") != "ok":
        return figures.get("status", "—")
    value = figures.get(key)
    return "—" if value is None else f"{value:.1f}" if isinstance(value, float) else str(value)


def per_append(row):
    if not row or row.get("mean_append_cost_us") is None:
        return ours_cell(row) if row else "—"
    return f"{row['mean_append_cost_us']:.0f}"


def rss(row):
    if not row or row.get("peak_rss_mib") is None:
        return "—"
    return f"{row['peak_rss_mib']:.0f} ({row['idle_rss_mib']:.0f})"


def rss_per_line(row):
    if not row or row.get("peak_rss_mib") is None or not row.get("lines_per_run"):
        return "—"
    return f"{(row['peak_rss_mib'] - row['idle_rss_mib']) * 2**20 / row['lines_per_run']:.0f}"


def plot(docs, date, rows):
    data = os.path.join(docs, "benchmark.dat")
    with open(data, "w") as f:
        for kind in ("synthetic", "real"):
            f.write(f"# {kind}\n")
            for r in rows:
                if r["corpus"].startswith(kind) and r["ours_median_s"] is not None:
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
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"gnuplot failed ({e}): benchmark.png not redrawn", flush=True)
    os.remove(data)


if __name__ == "__main__":
    main()
