#!/usr/bin/env python3
"""Prints each benchmarked operation beside its plain C++ baseline.

Reads a Google Benchmark JSON file. A benchmark BM_X is paired with
BM_X_Baseline, the suffixes Google Benchmark adds to run names
("/iterations:5", "/real_time", ...) aside; the table shows the time per
operation of both in nanoseconds and their ratio. The time is the CPU time
of the process, or the wall time for benchmarks that ask for it
(UseRealTime, UseManualTime): work done by a database server in another
process shows only there. Operations more than 1.5 times slower than their
baseline are marked.
"""

import json
import re
import sys

LIMIT = 1.5
SUFFIX = "_Baseline"
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


RUN_SUFFIXES = re.compile(r"(/(iterations|repeats|threads|min_time):[^/]*|/real_time|/manual_time)+$")


def per_op_ns(entry, name):
    wall = "/real_time" in name or "/manual_time" in name
    return entry["real_time" if wall else "cpu_time"] * TO_NS[entry.get("time_unit", "ns")]


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times = {}
    for entry in data.get("benchmarks", []):
        # With repetitions, take the median aggregate; otherwise the run itself.
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") != "median":
                continue
            name = entry["run_name"]
        else:
            name = entry.get("run_name", entry["name"])
        key = RUN_SUFFIXES.sub("", name)
        if entry.get("run_type") != "aggregate" and key in times:
            continue
        times[key] = per_op_ns(entry, name)
    return times


def main(argv):
    if len(argv) != 2:
        print("usage: ratios.py BENCHMARK.json", file=sys.stderr)
        return 2
    times = load(argv[1])
    rows = []
    for name, ns in times.items():
        if name.endswith(SUFFIX) or name + SUFFIX not in times:
            continue
        base = times[name + SUFFIX]
        op = name[3:] if name.startswith("BM_") else name
        rows.append((op, ns, base, ns / base if base > 0 else float("inf")))
    unpaired = [n for n in times if not n.endswith(SUFFIX) and n + SUFFIX not in times]

    width = max([len("operation")] + [len(r[0]) for r in rows])
    print(f"{'operation':<{width}}  {'ns/op':>10}  {'baseline ns/op':>14}  {'ratio':>7}")
    for op, ns, base, ratio in rows:
        mark = "  > %.1fx" % LIMIT if ratio > LIMIT else ""
        print(f"{op:<{width}}  {ns:>10.1f}  {base:>14.1f}  {ratio:>7.2f}{mark}")
    for name in unpaired:
        print(f"{name}: no baseline", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
