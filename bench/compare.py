#!/usr/bin/env python3
"""Runs the number-text benchmark and prints the speed ratios against the C library.

Usage: python3 bench/compare.py [path/to/number_text_bench] [--repetitions N]
                                [--rounds R] [--statistic median|min] [--json FILE ...]
                                [--save FILE]

The benchmark runs with JSON output, every case repeated N times in a random
interleaving (so that a disturbance of the machine falls on both sides of a
comparison alike), R times over; the figures are the medians of the CPU
times per call, or their minima (on a machine shared with other work, the
least disturbed repetition). --json reads the outputs of earlier runs
instead, --save keeps this run's.

It prints Markdown tables, for reading and rendering, of the times, the
ratios against strtold and snprintf("%.2Lf") measured in the same run, and
the floors each ratio must reach, then the converter's times and theirs.
The exit status is 1 when a floor is missed.
"""

import argparse
import json
import math
import statistics
import subprocess
import sys
from collections import defaultdict

# Typical field texts: each ReadNumber >= 3x strtold.
TYPICAL_TEXTS = ["2.54", "-12.5e-3", "196.8503937007874", "25 digits"]
READ_TYPICAL_GOAL = 3.0
# Texts that users paste: each ReadNumber >= 3x strtold.
PASTED_TEXTS = ["20-digit integer", "25-digit integer", "25-digit fraction",
                "blanks around 42", "1e33", "123456.789e10"]
READ_PASTED_GOAL = 3.0
READ_WORST_CASE = "1e4932"
READ_WORST_CASE_GOAL = 100.0
# Every value of the benchmark: RenderNumber >= 4x snprintf.
RENDER_GOAL = 4.0
# The converter: a typed "5" read, converted and rendered, and a rejected "12a".
CONVERTER_GOALS_NS = {"converter/accept 5/Edit_mmChange": 100.0,
                      "converter/reject 12a/Edit_mmChange": 20.0}


def run(binary, repetitions):
    command = [
        binary,
        "--benchmark_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_min_time=0.1",
    ]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def times_of(reports):
    times = defaultdict(list)
    for report in reports:
        for bench in report["benchmarks"]:
            if bench.get("run_type", "iteration") != "iteration":
                continue
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench.get("time_unit", "ns")]
            times[bench["run_name"]].append(bench["cpu_time"] * scale)
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/release/bench/number_text_bench")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--rounds", type=int, default=1, help="runs of the binary, pooled")
    parser.add_argument("--statistic", choices=["median", "min"], default="median")
    parser.add_argument("--json", nargs="+", help="read these earlier JSON outputs instead")
    parser.add_argument("--save", help="write this run's JSON outputs to this file")
    args = parser.parse_args()

    if args.json:
        reports = []
        for name in args.json:
            with open(name) as f:
                loaded = json.load(f)
            reports.extend(loaded if isinstance(loaded, list) else [loaded])
    else:
        reports = [run(args.binary, args.repetitions) for _ in range(args.rounds)]
        if args.save:
            with open(args.save, "w") as f:
                json.dump(reports, f)
    summary = statistics.median if args.statistic == "median" else min
    times = times_of(reports)
    ns = {name: summary(values) for name, values in times.items()}
    count = len(next(iter(times.values())))

    context = reports[0].get("context", {})
    print(f"{context.get('host_name', '?')}: {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz; {args.statistic} of {count} repetitions, "
          f"CPU time per call in ns; ratio: the C library's time over ours, in the same run.\n")

    missed = []

    def check(ok, what):
        if not ok:
            missed.append(what)
        return "ok" if ok else "MISSED"

    def table(title, ours, reference, rows):
        print(f"| {title} | {ours} ns | {reference} ns | ratio | floor |")
        print("|---|---:|---:|---:|---|")
        ratios = []
        for case, label, goal in rows:
            a = ns[f"{case[0]}/{case[1]}/{ours}"]
            b = ns[f"{case[0]}/{case[1]}/{reference}"]
            ratio = b / a
            ratios.append(ratio)
            floor = ""
            if goal is not None:
                floor = f">= {goal:g}x " + check(ratio >= goal,
                                                   f"{case[0]} {label}: {ratio:.2f}x < {goal:g}x")
            print(f"| {label} | {a:.1f} | {b:.1f} | {ratio:.2f}x | {floor} |")
        return ratios

    read_rows = ([(("read", c), c, READ_TYPICAL_GOAL) for c in TYPICAL_TEXTS] +
                 [(("read", c), c, READ_PASTED_GOAL) for c in PASTED_TEXTS] +
                 [(("read", READ_WORST_CASE), READ_WORST_CASE, READ_WORST_CASE_GOAL),
                  (("read", "mixed"), "mixed typed texts", None)])
    typical = table("ReadNumber", "ReadNumber", "strtold", read_rows)[:len(TYPICAL_TEXTS)]
    mean = math.exp(sum(math.log(r) for r in typical) / len(typical))
    print(f"\nGeometric mean over the typical texts: {mean:.2f}x. "
          f"A rejected \"12a\": TryReadNumber {ns['read/12a/TryReadNumber']:.1f} ns, "
          f"ReadNumber (throws) {ns['read/12a/ReadNumber']:.1f} ns, "
          f"strtold {ns['read/12a/strtold']:.1f} ns.\n")

    render_rows = ([(("render", c), c, RENDER_GOAL) for c in TYPICAL_TEXTS] +
                   [(("render", READ_WORST_CASE), READ_WORST_CASE, RENDER_GOAL),
                    (("render", "mixed"), "mixed converter results", RENDER_GOAL)])
    table("RenderNumber", "RenderNumber", "snprintf", render_rows)
    print()

    print("| converter | ns | ceiling |")
    print("|---|---:|---|")
    for name, goal in CONVERTER_GOALS_NS.items():
        print(f"| {name} | {ns[name]:.1f} | < {goal:g} ns " +
              check(ns[name] < goal, f"{name}: {ns[name]:.1f} ns") + " |")

    if missed:
        print("\nMissed floors:\n  " + "\n  ".join(missed))
        return 1
    print("\nEvery floor met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
