#!/usr/bin/env python3
"""Runs the number-text benchmark and prints the speed ratios against the C library.

Usage: python3 bench/compare.py [path/to/number_text_bench] [--soft path/to/other_bench]
                                [--repetitions N] [--rounds R] [--statistic median|min]
                                [--json FILE ...]

The benchmark runs with JSON output, every case repeated N times in a random
interleaving (so that a disturbance of the machine falls on both sides of a
comparison alike); the figures are the medians of the CPU times per call, or
their minima (on a machine shared with other work, the least disturbed
repetition). Each binary says in its context which arithmetic it was built
with, the x87 or the software path.

With --soft, a second binary (normally built with -DMMMIL_SOFT_EXTENDED=ON)
runs too, the two alternating R times, and one table shows both paths: each
path's time, its ratio against strtold or snprintf of its own run, and the
software path's time over the x87 path's. --json reads the outputs of earlier
runs instead (one file per binary, the x87 path's first).

It prints, for reading and rendering, the times, the ratios and the goals, the
geometric mean of the reading ratios of the accepted typical texts, and the
cost of a rejected text through the converter. The exit status is 1 when a
goal is missed.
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
# Texts that users paste: each ReadNumber >= 2x strtold on the x87 path.
PASTED_TEXTS = ["20-digit integer", "25-digit integer", "25-digit fraction",
                "blanks around 42", "1e33", "123456.789e10"]
PASTED_GOAL = 2.0
RENDER_EACH_GOAL = 4.0
REJECT_GOAL_NS = 1000.0  # "well under a microsecond"
# The software path on x86-64: each typical text within 1.5x of the x87 path's
# time, geometric mean >= 3x strtold, rendering >= 4x snprintf.
SOFT_TIME_GOAL = 1.5
SOFT_READ_MEAN_GOAL = 3.0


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


def path_of(reports):
    return reports[0].get("context", {}).get("extended_arithmetic", "x87")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/release/bench/number_text_bench")
    parser.add_argument("--soft", help="a second benchmark binary, built with the software path")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--rounds", type=int, default=1,
                        help="runs of each binary, alternating with the other's")
    parser.add_argument("--statistic", choices=["median", "min"], default="median")
    parser.add_argument("--json", nargs="+", help="read these earlier JSON outputs instead")
    args = parser.parse_args()

    if args.json:
        runs = [[json.load(open(name))] for name in args.json]
    else:
        binaries = [args.binary] + ([args.soft] if args.soft else [])
        runs = [[] for _ in binaries]
        for _ in range(args.rounds):
            for reports, binary in zip(runs, binaries):
                reports.append(run(binary, args.repetitions))
    summary = statistics.median if args.statistic == "median" else min
    paths = []  # (path name, {benchmark name: ns})
    for reports in runs:
        times = times_of(reports)
        paths.append((path_of(reports), {name: summary(v) for name, v in times.items()}))

    context = runs[0][0].get("context", {})
    count = "the" if args.json else f"{args.repetitions * args.rounds}"
    print(f"{context.get('host_name', '?')}: {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz, {args.statistic} of {count} "
          f"repetitions, CPU time per call")
    print("goal columns: ratio against the C library in the same run; "
          "soft/x87: the software path's time over the x87 path's\n")

    missed = []

    def check(ok, what):
        if not ok:
            missed.append(what)
        return "ok" if ok else "MISSED"

    x87 = next((ns for path, ns in paths if path == "x87"), None)

    def row(group, case, ours, reference, goals, label=None):
        """goals: {path: ratio goal or None}; soft_time: compare with x87."""
        label = label or case
        cells = []
        ratios = {}
        for path, ns in paths:
            a = ns[f"{group}/{case}/{ours}"]
            b = ns[f"{group}/{case}/{reference}"]
            ratio = b / a
            ratios[path] = ratio
            cell = f"{a:9.1f} {b:9.1f} {ratio:7.2f}x"
            goal = goals.get(path)
            if goal is not None:
                verdict = check(ratio >= goal, f"{path} {group} {label}: {ratio:.2f}x < {goal:g}x")
                cell += f" {'>=' + format(goal, 'g'):>5s} {verdict:6s}"
            else:
                cell += " " * 13
            cells.append(cell)
            if path == "soft" and x87 is not None:
                slower = a / x87[f"{group}/{case}/{ours}"]
                cell = f"{slower:8.2f}"
                if goals.get("soft_time") is not None:
                    limit = goals["soft_time"]
                    cell += f" <={limit:g} " + check(
                        slower <= limit, f"soft {group} {label}: {slower:.2f}x the x87 time")
                cells.append(cell)
        print(f"  {label:22s} " + " | ".join(cells))
        return ratios

    def header(ours, reference):
        cells = []
        for path, _ in paths:
            cells.append(f"{path + ' ns':>9s} {reference:>9s} {'ratio':>8s} {'goal':12s}")
            if path == "soft" and x87 is not None:
                cells.append("soft/x87")
        print(f"  {ours:22s} " + " | ".join(cells))

    def mean_row(ratios_list, goals):
        cells = []
        for path, _ in paths:
            mean = math.exp(sum(math.log(r[path]) for r in ratios_list) / len(ratios_list))
            goal = goals[path]
            cells.append(f"{'geometric mean':>19s} {mean:7.2f}x {'>=' + format(goal, 'g'):>5s} " +
                         check(mean >= goal, f"{path} read geometric mean: {mean:.2f}x < {goal:g}x"))
        print(f"  {'typical texts':22s} " + " | ".join(cells) + "\n")

    typical_goals = {"x87": READ_EACH_GOAL, "soft": None, "soft_time": SOFT_TIME_GOAL}
    header("ReadNumber", "strtold")
    typical = [row("read", case, "ReadNumber", "strtold", typical_goals) for case in TYPICAL_TEXTS]
    row("read", READ_WORST_CASE, "ReadNumber", "strtold", {"x87": READ_WORST_CASE_GOAL})
    for case in PASTED_TEXTS:
        row("read", case, "ReadNumber", "strtold", {"x87": PASTED_GOAL})
    row("read", "12a", "TryReadNumber", "strtold", {}, "12a, TryReadNumber")
    row("read", "12a", "ReadNumber", "strtold", {}, "12a, thrown")
    row("read", "mixed", "ReadNumber", "strtold", {})
    mean_row(typical, {"x87": READ_MEAN_GOAL, "soft": SOFT_READ_MEAN_GOAL})

    header("RenderNumber", "snprintf")
    render_goals = {"x87": RENDER_EACH_GOAL, "soft": RENDER_EACH_GOAL}
    for case in TYPICAL_TEXTS:
        row("render", case, "RenderNumber", "snprintf", render_goals)
    row("render", "1e4932", "RenderNumber", "snprintf", {})
    row("render", "mixed", "RenderNumber", "snprintf", {})
    print()

    for path, ns in paths:
        for name in sorted(n for n in ns if n.startswith("converter/")):
            line = f"  {path:4s} {name:42s} {ns[name]:9.1f} ns"
            if "reject" in name:
                ok = ns[name] < REJECT_GOAL_NS
                line += f"   well under {REJECT_GOAL_NS:g} ns " + check(
                    ok, f"{path} {name}: {ns[name]:.1f} ns")
            print(line)

    if missed:
        print("\nMissed goals:\n  " + "\n  ".join(missed))
        return 1
    print("\nEvery goal met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
