"""The program mmmil run as a user runs it: each row a command line, its
standard input and environment, and the standard output, standard error and
exit code it must give. Every row runs with no display (DISPLAY and
WAYLAND_DISPLAY unset) and a home folder of its own, which must stay empty:
a conversion touches neither the display nor a settings file.

    program_test.py PROGRAM VERSION LOCALE_DIR MAN_PAGE README

Last, --help, the manual page and the README must name the same options.
"""
import os
import re
import select
import subprocess
import sys
import tempfile

program, version, locale_dir, man_page, readme = sys.argv[1:6]

SEE_HELP = "; see 'mmmil --help'\n"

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
]

failures = 0


def check(reason, arguments, stdin, lc_all, stdout, stderr, code):
    global failures
    with tempfile.TemporaryDirectory() as home:
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_NUMERIC")}
        environment.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                           LOCPATH=locale_dir, LC_ALL=lc_all)
        result = subprocess.run([program] + arguments, input=stdin.encode(), env=environment,
                                capture_output=True, timeout=60)
        left = os.listdir(home)
    seen = (result.stdout.decode(), result.stderr.decode(), result.returncode)
    if seen != (stdout, stderr, code) or left:
        failures += 1
        print(f"FAIL {reason}: mmmil {arguments!r}\n  expected {(stdout, stderr, code)!r}\n"
              f"  seen     {seen!r}" + (f"\n  files left in HOME: {left}" if left else ""))
    else:
        print(f"ok   {reason}")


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

# An output that cannot be written is reported, with exit code 2.
with open("/dev/full", "wb") as full:
    result = subprocess.run([program, "--mm", "5"], stdout=full, capture_output=False,
                            stderr=subprocess.PIPE, timeout=60)
if (result.stderr, result.returncode) != (b"mmmil: standard output cannot be written\n", 2):
    failures += 1
    print(f"FAIL a full output gives {(result.stderr, result.returncode)!r}")
else:
    print("ok   a full output is reported")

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

print(f"{len(ROWS)} rows, {failures} failed")
sys.exit(1 if failures else 0)
