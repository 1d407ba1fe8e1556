#!/usr/bin/env python3
"""Measures what a change of the number core gains: two revisions' benchmarks, run alternately.

Usage: python3 bench/ab_compare.py BASE TRIAL [--rounds R] [--repetitions N]

BASE and TRIAL are git revisions (a commit, a branch, HEAD~1). Each is checked
out into build/ab/ and its number-text benchmark built alone (release, no
window, no tests). The two binaries then run one after the other, R times
each, alternating, every run with N repetitions of each case of our own
functions (the C library's cases are left out: they do not change). The
figure of a case is its least CPU time per call over all runs, the least
disturbed one on a machine shared with other work.

It prints one Markdown table: each case's time on both sides and the gain,
(base - trial) / base; a gain of -15% means that the trial takes 15% longer.
"""

import argparse
import json
import os
import subprocess
import sys
from collections import defaultdict

OURS = "ReadNumber$|TryReadNumber$|RenderNumber$|Edit_mmChange$"
# The throwing read spends its time in the C++ runtime's exception handling.
LEFT_OUT = "read/12a/ReadNumber"


def build(revision, root):
    commit = subprocess.run(["git", "rev-parse", "--short", revision], check=True,
                            capture_output=True, text=True).stdout.strip()
    source = os.path.join(root, "build", "ab", commit)
    if not os.path.isdir(source):
        subprocess.run(["git", "worktree", "add", "--detach", source, commit], check=True,
                       capture_output=True)
    binary_dir = os.path.join(source, "build")
    subprocess.run(["cmake", "-S", source, "-B", binary_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DMMMIL_BUILD_GUI=OFF", "-DMMMIL_BUILD_TESTS=OFF",
                    "-DMMMIL_BUILD_BENCH=ON", "--log-level=WARNING"], check=True)
    subprocess.run(["cmake", "--build", binary_dir, "--target", "number_text_bench",
                    f"-j{os.cpu_count()}"], check=True, capture_output=True)
    return commit, os.path.join(binary_dir, "bench", "number_text_bench")


def run(binary, repetitions):
    result = subprocess.run(
        [binary, "--benchmark_format=json", f"--benchmark_filter={OURS}",
         f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.05",
         "--benchmark_enable_random_interleaving=true"],
        check=True, capture_output=True, text=True)
    times = defaultdict(list)
    for bench in json.loads(result.stdout)["benchmarks"]:
        if bench.get("run_type", "iteration") == "iteration":
            times[bench["run_name"]].append(bench["cpu_time"])
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("base")
    parser.add_argument("trial")
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()

    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                          capture_output=True, text=True).stdout.strip()
    sides = [build(args.base, root), build(args.trial, root)]
    best = [defaultdict(lambda: float("inf")) for _ in sides]
    for _ in range(args.rounds):
        for side, (_, binary) in enumerate(sides):
            for name, values in run(binary, args.repetitions).items():
                best[side][name] = min(best[side][name], *values)

    print(f"least CPU time per call in ns over {args.rounds} alternating runs of "
          f"{args.repetitions} repetitions\n")
    print(f"| case | {sides[0][0]} ns | {sides[1][0]} ns | gain |")
    print("|---|---:|---:|---:|")
    for name in best[0]:
        if name == LEFT_OUT or name not in best[1]:
            continue
        base, trial = best[0][name], best[1][name]
        print(f"| {name} | {base:.1f} | {trial:.1f} | {100 * (base - trial) / base:+.0f}% |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
