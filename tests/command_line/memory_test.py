"""The filter's peak resident size stays under 64 MiB whatever its input:
200 MB of zeros without a newline, /dev/zero for three seconds, and a 10 MB
line followed by "5", whose result must still come. The peak is VmHWM of
/proc/PID/status, read while the program still runs, once it has read all
of its input (rchar of /proc/PID/io).

    memory_test.py PROGRAM
"""
import os
import select
import subprocess
import sys
import time

program = sys.argv[1]
LIMIT_KB = 64 * 1024
DEADLINE = 60  # seconds for every wait on a condition
MB = 1000 * 1000

failures = 0


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/{pid}/status")


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise RuntimeError(f"no rchar in /proc/{pid}/io")


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"no {what} within {DEADLINE} s")
        time.sleep(0.01)


def report(reason, peak_kb, seen, expected):
    global failures
    if peak_kb >= LIMIT_KB or seen != expected:
        failures += 1
        print(f"FAIL {reason}: peak {peak_kb} kB (limit {LIMIT_KB} kB), "
              f"output {seen!r}, expected {expected!r}")
    else:
        print(f"ok   {reason}: peak resident size {peak_kb} kB")


def feed(process, chunk, count):
    for _ in range(count):
        process.stdin.write(chunk)
    process.stdin.flush()


def read_lines(process, count):
    """Reads count lines of output while the input stays open."""
    lines = b""
    deadline = time.monotonic() + DEADLINE
    while lines.count(b"\n") < count and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 1)
        if ready:
            lines += os.read(process.stdout.fileno(), 4096)
    return lines


def start():
    return subprocess.Popen([program, "--mm", "--separator=."], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(process):
    process.stdin.close()
    output = process.stdout.read()
    process.wait(DEADLINE)
    return output, process.returncode


# 200 MB of zeros, no newline: a number of one run of zeros, 0.
process = start()
try:
    feed(process, b"0" * MB, 200)
    wait_for(lambda: bytes_read(process.pid) >= 200 * MB, "read of 200 MB")
    peak = status_kb(process.pid, "VmHWM")
    report("200 MB of zeros without a newline", peak, finish(process), (b".00\n", 0))
finally:
    process.kill()
    process.wait()

# A 10 MB line, then "5": the long line gives the error text, "5" converts.
process = start()
try:
    feed(process, b"1" * MB, 10)
    process.stdin.write(b"\n5\n")
    process.stdin.flush()
    lines = read_lines(process, 2)
    peak = status_kb(process.pid, "VmHWM")
    report("a 10 MB line, then 5", peak, (lines,) + finish(process)[1:],
           (b"mm hiba!\n196.85\n", 1))
finally:
    process.kill()
    process.wait()

# /dev/zero for three seconds of feeding, checked all along; then killed.
with open("/dev/zero", "rb") as zero:
    process = subprocess.Popen([program, "--mil"], stdin=zero, stdout=subprocess.PIPE)
try:
    peak = 0
    end = time.monotonic() + 3
    while time.monotonic() < end and peak < LIMIT_KB:
        peak = status_kb(process.pid, "VmHWM")
        time.sleep(0.05)
    streamed = bytes_read(process.pid)
    # The input went through, far more of it than the limit could hold.
    report(f"/dev/zero for 3 s ({streamed // MB} MB read)", peak,
           streamed > 4 * LIMIT_KB * 1024, True)
finally:
    process.kill()
    process.wait()
    process.stdout.close()

sys.exit(1 if failures else 0)
