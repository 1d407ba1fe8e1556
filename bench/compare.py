#!/usr/bin/env python3
"""Runs the number-text benchmark and prints the speed ratios against the C library.

Usage: python3 bench/compare.py [path/to/number_text_bench] [--repetitions N]
                                [--statistic median|min] [--json FILE]

The benchmark runs with JSON output, every case repeated N times in a random
interleaving (so that a disturbance of the machine falls on both sides of a
comparison alike); the figures are the medians of the CPU times per call, or
their minima (on a machine shared with other work, the least disturbed
repetition). --json reads the output of an earlier run instead. It
prints, for reading and rendering, our time, the reference time, their ratio
and the goal, the geometric mean of the reading ratios of the accepted typical
texts, and the cost of a rejected text through the converter. The exit status
is 1 when a goal is missed.
"""

import argparse
import json
import math
import statistics
import subprocess
import sys
from collections import defaultdict

# Accepted typical field texts: each ReadNumber >= 3x strtold, geometric mean >= 5x.
TYPICAL_TEXTS = ["2.54", "-12.5e-3", "196.8503937007874", "25 digits"]
READ_EACH_GOAL = 3.0
READ_MEAN_GOAL = 5.0
READ_WORST_CASE = "1e4932"
READ_WORST_CASE_GOAL = 100.0
RENDER_EACH_GOAL = 4.0
REJECT_GOAL_NS = 1000.0  # "well under a microsecond"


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


def summaries(report, statistic):
    times = defaultdict(list)
    for bench in report["benchmarks"]:
        if bench.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench.get("time_unit", "ns")]
        times[bench["run_name"]].append(bench["cpu_time"] * scale)
    summary = statistics.median if statistic == "median" else min
    return {name: summary(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/release/bench/number_text_bench")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--statistic", choices=["median", "min"], default="median")
    parser.add_argument("--json", help="read this earlier JSON output instead of running")
    args = parser.parse_args()

    if args.json:
        with open(args.json) as file:
            report = json.load(file)
    else:
        report = run(args.binary, args.repetitions)
    ns = summaries(report, args.statistic)
    context = report.get("context", {})
    print(f"{context.get('host_name', '?')}: {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz, {args.statistic} of "
          f"{args.repetitions if not args.json else 'the'} repetitions, CPU time per call\n")

    missed = []

    def row(group, case, ours, reference, goal, label=None):
        a = ns[f"{group}/{case}/{ours}"]
        b = ns[f"{group}/{case}/{reference}"]
        ratio = b / a
        case = label or case
        verdict = ""
        if goal is not None:
            verdict = f">= {goal:g}x " + ("ok" if ratio >= goal else "MISSED")
            if ratio < goal:
                missed.append(f"{group} {case}: {ratio:.2f}x < {goal:g}x")
        print(f"  {case:20s} {a:11.1f} {b:12.1f} {ratio:9.2f}x   {verdict}")
        return ratio

    print(f"  {'ReadNumber':20s} {'ns':>11s} {'strtold ns':>12s} {'ratio':>10s}   goal")
    typical = [row("read", case, "ReadNumber", "strtold", READ_EACH_GOAL)
               for case in TYPICAL_TEXTS]
    row("read", READ_WORST_CASE, "ReadNumber", "strtold", READ_WORST_CASE_GOAL)
    row("read", "12a", "TryReadNumber", "strtold", None, "12a, TryReadNumber")
    row("read", "12a", "ReadNumber", "strtold", None, "12a, thrown")
    row("read", "mixed", "ReadNumber", "strtold", None)
    mean = math.exp(sum(math.log(r) for r in typical) / len(typical))
    verdict = "ok" if mean >= READ_MEAN_GOAL else "MISSED"
    if mean < READ_MEAN_GOAL:
        missed.append(f"read geometric mean: {mean:.2f}x < {READ_MEAN_GOAL:g}x")
    print(f"  {'geometric mean of the accepted typical texts':55s} {mean:5.2f}x   "
          f">= {READ_MEAN_GOAL:g}x {verdict}\n")

    print(f"  {'RenderNumber':20s} {'ns':>11s} {'snprintf ns':>12s} {'ratio':>10s}   goal")
    for case in TYPICAL_TEXTS:
        row("render", case, "RenderNumber", "snprintf", RENDER_EACH_GOAL)
    row("render", "1e4932", "RenderNumber", "snprintf", None)
    row("render", "mixed", "RenderNumber", "snprintf", None)
    print()

    for name in sorted(n for n in ns if n.startswith("converter/")):
        line = f"  {name:42s} {ns[name]:9.1f} ns"
        if "reject" in name:
            ok = ns[name] < REJECT_GOAL_NS
            line += f"   well under {REJECT_GOAL_NS:g} ns " + ("ok" if ok else "MISSED")
            if not ok:
                missed.append(f"{name}: {ns[name]:.1f} ns")
        print(line)

    if missed:
        print("\nMissed goals:\n  " + "\n  ".join(missed))
        return 1
    print("\nEvery goal met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
