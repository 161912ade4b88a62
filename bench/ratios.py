#!/usr/bin/env python3
"""One table of every benchmarked operation beside its plain baseline and its aim.

Usage: ratios.py [--aims FILE] [--doc FILE] BENCHMARK.json...

Input: Google Benchmark JSON files (--benchmark_format=json), one per
program. A benchmark BM_X is paired with BM_X_Baseline; arguments after the
first '/' pair too (BM_X/4 with BM_X_Baseline/4). The suffixes Google
Benchmark adds to run names ("/iterations:5", "/real_time", ...) are set
aside.

Time per operation: the CPU time of the process, or the wall time for a
benchmark that asks for it (UseRealTime, UseManualTime), which is how work
done by a database server in another process is measured. With repetitions
the median aggregate is used; a benchmark registered several times under
one name (rounds that alternate with the baseline, A B B A ...) gives the
median of its rounds.

Aims: bench/aims.tsv, one line per benchmark, three fields separated by one
tab:

    BM_X<TAB>max ratio<TAB>short description

BM_X is the name of the benchmark without the _Baseline suffix; a name
without arguments also covers each BM_X/args run. The max ratio is a
decimal number: the operation's time divided by its baseline's must not be
above it. Blank lines and lines that begin with '#' are ignored. Each
helper appends its own lines; on a merge conflict keep every line.

Output: one table (operation, time per operation, baseline, ratio, aim,
description). A row over its aim is marked OVER; an aim whose benchmark was
not measured in the files given is listed as "not run". --doc FILE puts
the same table, in Markdown, between the lines BEGIN and END (below) of
FILE, or appends both with the table when FILE has none; scripts/bench
keeps it so in docs/benchmarks.md. The exit status is 0 whatever the
ratios: a benchmark informs, it does not fail a build.
"""

import argparse
import json
import os
import re
import statistics
import sys

SUFFIX = "_Baseline"
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
RUN_SUFFIXES = re.compile(
    r"(/(iterations|repeats|threads|min_time|min_warmup_time):[^/]*"
    r"|/real_time|/manual_time|/process_time)+$"
)
BEGIN = "<!-- last run of scripts/bench: begin (written by bench/ratios.py) -->"
END = "<!-- last run of scripts/bench: end -->"
DEFAULT_AIMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aims.tsv")


def per_op_ns(entry, name):
    wall = "/real_time" in name or "/manual_time" in name
    return entry["real_time" if wall else "cpu_time"] * TO_NS[entry.get("time_unit", "ns")]


def load(paths):
    """Time per operation in ns by benchmark name, and each program's run date."""
    runs, medians, dates = {}, {}, {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        program = os.path.splitext(os.path.basename(path))[0]
        dates[program] = data.get("context", {}).get("date", "?")
        for entry in data.get("benchmarks", []):
            if entry.get("error_occurred"):
                continue
            aggregate = entry.get("run_type") == "aggregate"
            if aggregate and entry.get("aggregate_name") != "median":
                continue
            name = entry.get("run_name", entry["name"])
            key = RUN_SUFFIXES.sub("", name)
            if aggregate:
                medians[key] = per_op_ns(entry, name)
            else:
                runs.setdefault(key, []).append(per_op_ns(entry, name))
    times = {k: statistics.median(v) for k, v in runs.items()}
    times.update(medians)
    return times, dates


def load_aims(path):
    aims = {}
    if not os.path.exists(path):
        return aims
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            try:
                if len(fields) != 3:
                    raise ValueError("three fields separated by tabs expected")
                aims[fields[0]] = (float(fields[1]), fields[2])
            except ValueError as e:
                print(f"{path}:{number}: {e}: {line!r}", file=sys.stderr)
    return aims


def baseline_of(name):
    base, slash, args = name.partition("/")
    return base + SUFFIX + slash + args


def is_baseline(name):
    return name.partition("/")[0].endswith(SUFFIX)


def aim_of(name, aims):
    return aims.get(name) or aims.get(name.partition("/")[0])


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}" if ns < 100 * scale else f"{ns / scale:.0f} {unit}"
    return f"{ns:.3g} ns"


def rows_of(times, aims):
    """(name, time, baseline, ratio, aim, description, mark) per row."""
    rows, covered = [], set()
    for name in sorted(times):
        if is_baseline(name) or baseline_of(name) not in times:
            continue
        ns, base = times[name], times[baseline_of(name)]
        ratio = ns / base if base > 0 else float("inf")
        aim = aim_of(name, aims)
        if aim:
            covered.add(name if name in aims else name.partition("/")[0])
        limit, text = aim if aim else (None, "")
        mark = "OVER" if limit is not None and ratio > limit else ""
        rows.append((name, fmt_time(ns), fmt_time(base), f"{ratio:.2f}",
                     f"{limit:g}" if limit is not None else "-", text, mark))
    for name, (limit, text) in sorted(aims.items()):
        if name not in covered:
            rows.append((name, "-", "-", "-", f"{limit:g}", text, "not run"))
    return rows


HEADER = ("benchmark", "time/op", "baseline/op", "ratio", "aim", "what", "")


def print_table(rows, out):
    widths = [max(len(str(r[i])) for r in rows + [HEADER]) for i in range(len(HEADER))]
    right = {1, 2, 3, 4}
    for r in [HEADER] + rows:
        cells = [f"{c:>{widths[i]}}" if i in right else f"{c:<{widths[i]}}" for i, c in enumerate(r)]
        # The mark first after the ratio's columns, so it stands out.
        print("  ".join([cells[0], cells[1], cells[2], cells[3], cells[4], f"{r[6]:<7}", cells[5]]).rstrip(),
              file=out)


def markdown(rows, dates):
    lines = ["| benchmark | time/op | baseline/op | ratio | aim | | what |",
             "|---|---:|---:|---:|---:|---|---|"]
    for r in rows:
        mark = f"**{r[6]}**" if r[6] == "OVER" else r[6]
        lines.append(f"| `{r[0]}` | {r[1]} | {r[2]} | {r[3]} | {r[4]} | {mark} | {r[5]} |")
    lines.append("")
    lines.append("Runs: " + ", ".join(f"{p} {d}" for p, d in sorted(dates.items())) + ".")
    return "\n".join(lines) + "\n"


def update_doc(path, table):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    block = f"{BEGIN}\n{table}{END}"
    start, end = text.find(BEGIN), text.find(END)
    if start >= 0 and end > start:
        text = text[:start] + block + text[end + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n" + block + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description="Benchmark ratios beside their aims.")
    parser.add_argument("--aims", default=DEFAULT_AIMS, help="aims file (default: bench/aims.tsv)")
    parser.add_argument("--doc", help="also keep the table, in Markdown, in this file")
    parser.add_argument("json", nargs="+", help="Google Benchmark JSON files")
    args = parser.parse_args(argv[1:])

    times, dates = load(args.json)
    aims = load_aims(args.aims)
    rows = rows_of(times, aims)
    print_table(rows, sys.stdout)
    over = sum(1 for r in rows if r[6] == "OVER")
    measured = sum(1 for r in rows if r[4] != "-" and r[6] != "not run")
    print(f"{measured - over} of {measured} measured aims met" + (f", {over} OVER" if over else ""))
    for name in sorted(times):
        if not is_baseline(name) and baseline_of(name) not in times:
            print(f"{name}: no baseline", file=sys.stderr)
    if args.doc:
        update_doc(args.doc, markdown(rows, dates))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
