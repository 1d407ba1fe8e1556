"""The program mmmil run as a user runs it: each row a command line, its
standard input and environment, and the standard output, standard error and
exit code it must give. Every row runs with no display (DISPLAY,
WAYLAND_DISPLAY and QT_QPA_PLATFORM unset) and a home folder of its own, its
working folder too, with core files on, which must stay empty: a conversion
touches neither the display nor a settings file, and nothing dumps core.

    program_test.py PROGRAM VERSION LOCALE_DIR MAN_PAGE README WINDOW_PROGRAM \
        METAINFO WINDOWS_README

WINDOW_PROGRAM is where the window program lies relative to PROGRAM's
folder. Last, --help, the manual page and the README must name the same
options, and every text for users (those three, the AppStream metadata and
the zip's README.txt) must say how results are shown: two decimals, and
the general form for results of more than 18 digits.
"""
import os
import re
import resource
import select
import shutil
import subprocess
import sys
import tempfile

program, version, locale_dir, man_page, readme, window_program, metainfo, windows_readme = \
    sys.argv[1:9]
program = os.path.abspath(program)

SEE_HELP = "; see 'mmmil --help'\n"
NO_DISPLAY = ("mmmil: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
              "set); 'mmmil --help' shows how to convert in a terminal\n")

# (reason, arguments, standard input, LC_ALL, stdout, stderr, exit code)
ROWS = [
    ("version", ["--version"], "", "C", f"mmmil {version}\n", "", 0),
    ("millimetres", ["--mm", "5"], "", "C", "196.85\n", "", 0),
    ("mils below 1 have no leading zero", ["--mil", "1"], "", "C", ".03\n", "", 0),
    ("a large result takes the general form", ["--mm", "1e20"], "", "C",
     "3.93700787401575E21\n", "", 0),
    ("a negative text", ["--mm", "-1"], "", "C", "-39.37\n", "", 0),
    ("blanks around the number", ["--mm=  25.4 "], "", "C", "1000.00\n", "", 0),
    ("the millimetre error text", ["--mm", "12a"], "", "C", "mm hiba!\n", "", 1),
    ("the mil error text", ["--mil", ""], "", "C", "mil hiba!\n", "", 1),
    ("a value too large to convert", ["--mm", "1e4932"], "", "C", "mm hiba!\n", "", 1),
    ("the locale's decimal comma", ["--mm", "1,5"], "", "de_DE.UTF-8", "59,06\n", "", 0),
    ("a point under a decimal comma is not a number", ["--mm", "1.5"], "", "de_DE.UTF-8",
     "mm hiba!\n", "", 1),
    ("a two-byte radix gives the point", ["--mm", "1.5"], "", "ps_AF.UTF-8", "59.06\n", "", 0),
    ("--separator=, over the locale", ["--separator=,", "--mil", "100"], "", "C", "2,54\n", "",
     0),
    ("--separator=. over the locale", ["--mm", "1.5", "--separator", "."], "", "de_DE.UTF-8",
     "59.06\n", "", 0),
    ("a filter of lines", ["--mm"], "5\n1\n1e20\n", "C",
     "196.85\n39.37\n3.93700787401575E21\n", "", 0),
    ("\\r\\n lines, an empty line and a last line without \\n", ["--mil", "-"],
     "100\r\n\r\n1", "C", "2.54\nmil hiba!\n.03\n", "", 1),
    ("a filter under a decimal comma", ["--mm", "--separator=,"], "1,5\n2,54\n", "C",
     "59,06\n100,00\n", "", 0),
    ("no input", ["--mm"], "", "C", "", "", 0),
    ("an unknown option", ["--bogus"], "", "C", "", "mmmil: unknown option '--bogus'" + SEE_HELP,
     2),
    ("an unknown option never opens the window", ["-x"], "", "C", "",
     "mmmil: unknown option '-x'" + SEE_HELP, 2),
    ("an argument of nothing", ["5"], "", "C", "", "mmmil: unexpected argument '5'" + SEE_HELP, 2),
    ("both directions", ["--mm", "1", "--mil", "2"], "", "C", "",
     "mmmil: --mm and --mil exclude each other" + SEE_HELP, 2),
    ("a missing value", ["--mm", "1", "--separator"], "", "C", "",
     "mmmil: option '--separator' needs a value" + SEE_HELP, 2),
    ("a separator of neither kind", ["--mm", "1", "--separator=;"], "", "C", "",
     "mmmil: the separator must be '.' or ',', not ';'" + SEE_HELP, 2),
    ("a window option beside a conversion", ["--mm", "1", "-platform", "xcb"], "", "C", "",
     "mmmil: the window option '-platform' does not go with --mm" + SEE_HELP, 2),
    ("a window option without its value", ["-display"], "", "C", "",
     "mmmil: option '-display' needs a value" + SEE_HELP, 2),
    ("a NUL makes a line no number", ["--mm"], "5\0" "3\n5\n", "C", "mm hiba!\n196.85\n", "",
     1),
    ("UTF-16 lines hold NULs", ["--mm"], "1\0" "2\0\n\0", "C", "mm hiba!\nmm hiba!\n", "", 1),
    ("-- ends the options", ["--mm", "--", "-5"], "", "C", "-196.85\n", "", 0),
    ("after --, --help is a text", ["--mil", "--", "--help"], "", "C", "mil hiba!\n", "", 1),
    ("only one text after --", ["--mm", "--", "1", "2"], "", "C", "",
     "mmmil: unexpected argument '2'" + SEE_HELP, 2),
    ("--mm=- is a text, not standard input", ["--mm=-"], "5\n", "C", "mm hiba!\n", "", 1),
    ("--mm - reads standard input", ["--mm", "-"], "5\n", "C", "196.85\n", "", 0),
    ("a control character in an option is quoted", ["--bogus\x1b[31mX"], "", "C", "",
     "mmmil: unknown option '--bogus\\033[31mX'" + SEE_HELP, 2),
    ("bytes outside ASCII, a backslash and an apostrophe are quoted",
     ["--mm", "1", "--separator=\u00e9\\'\t"], "", "C", "",
     "mmmil: the separator must be '.' or ',', not '\\303\\251\\134\\047\\011'" + SEE_HELP, 2),
    ("no display opens no window, and dumps no core", [], "", "C", "", NO_DISPLAY, 3),
]

failures = 0


def environment_of(home, **settings):
    """The environment of a row: no display, no locale but LC_ALL, HOME."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG",
                                "LC_NUMERIC")}
    environment.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       LOCPATH=locale_dir, **settings)
    return environment


def core_files_on():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def report(reason, arguments, expected, seen, left=None):
    global failures
    if seen != expected or left:
        failures += 1
        print(f"FAIL {reason}: mmmil {arguments!r}\n  expected {expected!r}\n"
              f"  seen     {seen!r}" + (f"\n  files left in HOME: {left}" if left else ""))
    else:
        print(f"ok   {reason}")


def check(reason, arguments, stdin, lc_all, stdout, stderr, code):
    with tempfile.TemporaryDirectory() as home:
        result = subprocess.run([program] + arguments, input=stdin.encode(), cwd=home,
                                env=environment_of(home, LC_ALL=lc_all), capture_output=True,
                                preexec_fn=core_files_on, timeout=60)
        left = os.listdir(home)
    seen = (result.stdout.decode(), result.stderr.decode(), result.returncode)
    report(reason, arguments, (stdout, stderr, code), seen, left)


for row in ROWS:
    check(*row)

# A long line: a megabyte of blanks before the number.
row = ("a line of a megabyte", ["--mm"], " " * (1 << 20) + "5\n", "C", "196.85\n", "", 0)
check(*row)


# The filter streams: the result of a line comes while the input stays open.
def streams():
    process = subprocess.Popen([program, "--mil", "--separator=."], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        process.stdin.write(b"100\n")
        process.stdin.flush()
        ready, _, _ = select.select([process.stdout], [], [], 60)
        first = process.stdout.readline() if ready else b""
        process.stdin.write(b"1")
        process.stdin.close()
        rest = process.stdout.read()
        return first, rest, process.wait(60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


seen = streams()
if seen != (b"2.54\n", b".03\n", 0):
    failures += 1
    print(f"FAIL the filter does not stream: {seen!r}")
else:
    print("ok   the first result comes before the input ends")


# An input or output that fails is reported with the system's reason and
# exit code 2. Each row opens the standard input and output it gives, or
# None for a pipe of the test's (a closed output is given in the child).
def broken_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


FAILURES = [
    ("a full output", ["--mm", "5"], None, lambda: os.open("/dev/full", os.O_WRONLY),
     "standard output cannot be written: No space left on device"),
    ("a closed output", ["--mm", "5"], None, "closed",
     "standard output cannot be written: Bad file descriptor"),
    ("a broken pipe with SIGPIPE ignored", ["--mil", "1"], None, broken_pipe,
     "standard output cannot be written: Broken pipe"),
    ("a filter's broken pipe", ["--mm"], b"5\n", broken_pipe,
     "standard output cannot be written: Broken pipe"),
    ("an input that is a folder", ["--mm"], "folder", None,
     "standard input cannot be read: Is a directory"),
]
for reason, arguments, stdin, open_stdout, message in FAILURES:
    stdout = open_stdout() if callable(open_stdout) else subprocess.PIPE
    with tempfile.TemporaryDirectory() as home:
        stdin_fd = os.open(home, os.O_RDONLY) if stdin == "folder" else subprocess.PIPE
        # SIGPIPE stays ignored, as Python has it, in the child.
        process = subprocess.Popen(
            [program] + arguments, stdin=stdin_fd, stdout=stdout, stderr=subprocess.PIPE,
            env=environment_of(home, LC_ALL="C"), restore_signals=False,
            preexec_fn=(lambda: os.close(1)) if open_stdout == "closed" else None)
        for fd in (stdin_fd, stdout):
            if isinstance(fd, int) and fd >= 0:
                os.close(fd)
        _, error = process.communicate(stdin if isinstance(stdin, bytes) else None, timeout=60)
    report(reason, arguments, (f"mmmil: {message}\n", 2), (error.decode(), process.returncode))


# The window program starts, with the window options, when a display or a
# platform is named, and not otherwise: a copy of mmmil starts a window
# program of the test's, which prints its arguments.
WINDOW_ROWS = [
    ("DISPLAY", [], {"DISPLAY": ":9"}, "window\n"),
    ("WAYLAND_DISPLAY", [], {"WAYLAND_DISPLAY": "wayland-9"}, "window\n"),
    ("QT_QPA_PLATFORM", [], {"QT_QPA_PLATFORM": "offscreen"}, "window\n"),
    ("-platform", ["-platform", "offscreen"], {}, "window -platform offscreen\n"),
    ("-display", ["-display", ":9", "-style", "Fusion"], {}, "window -display :9 -style Fusion\n"),
    ("an empty DISPLAY names none", [], {"DISPLAY": ""}, None),
]
with tempfile.TemporaryDirectory() as layout:
    os.mkdir(os.path.join(layout, "bin"))
    copy = os.path.join(layout, "bin", "mmmil")
    shutil.copy(program, copy)
    stub = os.path.normpath(os.path.join(layout, "bin", window_program))
    os.makedirs(os.path.dirname(stub))
    with open(stub, "w") as script:
        script.write('#!/bin/sh\necho window "$@"\n')
    os.chmod(stub, 0o755)
    for reason, arguments, settings, stdout in WINDOW_ROWS:
        with tempfile.TemporaryDirectory() as home:
            result = subprocess.run([copy] + arguments, env=environment_of(home, **settings),
                                    capture_output=True, timeout=60)
        expected = (stdout, "", 0) if stdout is not None else ("", NO_DISPLAY, 3)
        report(f"the window with {reason}", arguments, expected,
               (result.stdout.decode(), result.stderr.decode(), result.returncode))

# --help, the manual page and the README name the same options.
help_text = subprocess.run([program, "--help"], capture_output=True, check=True).stdout.decode()
options = set(re.findall(r"(?<![\w-])--[a-z]+", help_text))
if options != {"--mm", "--mil", "--separator", "--help", "--version"}:
    failures += 1
    print(f"FAIL --help names {sorted(options)}")
man_text = open(man_page, encoding="utf-8").read().replace("\\-", "-")
readme_text = open(readme, encoding="utf-8").read()
for option in sorted(options) + ["-platform", "-display", "-style"]:
    for name, text in (("--help", help_text), ("the manual page", man_text),
                       ("the README", readme_text)):
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text):
            failures += 1
            print(f"FAIL {name} does not name {option}")

# Each text for users that speaks of the decimals names the general form too,
# with the program's own result for 1e17 mm, and none says "exactly two".
general_form = subprocess.run([program, "--mm", "1e17"], capture_output=True,
                              env=environment_of("/nonexistent", LC_ALL="C")).stdout.decode().strip()
texts = [("--help", help_text), ("the manual page", man_text), ("the README", readme_text)]
for name, path in (("the AppStream metadata", metainfo), ("the zip's README.txt", windows_readme)):
    texts.append((name, open(path, encoding="utf-8").read()))
for name, text in texts:
    flat = " ".join(re.sub(r"\\f[BIR]|^\.[A-Z]+ ?", "", text, flags=re.M).split())
    if re.search(r"exactly two decimals", flat, re.I) or \
            (re.search(r"two decimals", flat, re.I) and general_form not in flat):
        failures += 1
        print(f"FAIL {name} does not say that a result of more than 18 digits takes the "
              f"general form ({general_form})")
    else:
        print(f"ok   {name} says how results are shown")

print(f"{len(ROWS) + len(FAILURES) + len(WINDOW_ROWS)} rows, {failures} failed")
sys.exit(1 if failures else 0)
