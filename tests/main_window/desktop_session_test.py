#!/usr/bin/python3
"""Runs mmmil in a desktop session of its own and checks it from outside,
the way a screen reader and a compositor see it.

    desktop_session_test.py MODE PATH_TO_MMMIL

MODE:
  wayland-headless  weston with its headless backend, the program on Qt's
                    wayland platform with no X display: it draws its window
                    (a screenshot of the compositor's output shows both
                    fields), converts a text set through the accessibility
                    interface (AT-SPI EditableText), and exits with 0 on
                    SIGTERM.
  wayland-keys      weston with its X11 backend on the X display: the
                    program is on wayland as before, and takes real key
                    events that weston passes on from the X server. A typed
                    number converts, and Escape exits with 0. (The headless
                    backend has no seat at all, so a key cannot reach a
                    window there: see wayland_headless below.)
  x11-accessibility the program on the X display: Escape sent through
                    AT-SPI's key synthesis ends it with 0.
  x11-speech        the program on the X display with the screen reader
                    Orca, which runs without a speech server and writes
                    every utterance to its debug file: typing 5 into the
                    millimetre field has it say the new mils once, a digit
                    that leaves them as they are says nothing of them again,
                    and a bad text has it say the error text alone.

In every mode the window must read to a screen reader as a dialog named by
its caption, with each field named by its unit and labelled by its label.

Run it in an X session of its own with a window manager, inside a D-Bus
session of its own:

    x_session.sh run window-manager dbus-run-session -- \
        desktop_session_test.py MODE PATH_TO_MMMIL

The accessibility bus and registry are started on demand on that session bus
and end with it. x_session.sh gives the X display (DISPLAY) and the deadline
of every wait (MMMIL_WAIT_SECONDS); weston and the program are started here,
in a temporary XDG_RUNTIME_DIR, and ended here.
"""

import glob
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import zlib

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

CAPTION = "mm <-> mil   by the mmmil authors   V2007-10-21."
WAIT_SECONDS = int(os.environ.get("MMMIL_WAIT_SECONDS", "0"))


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok: {what}", flush=True)


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Polls probe() until it returns something true; returns that."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = probe()
        except GLib.Error:
            result = None  # the accessible went away between two calls
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


class Session:
    """The processes of one session, ended in reverse order of their start."""

    def __init__(self, work):
        self.work = work
        self.processes = []

    def start(self, name, command, env=None, **options):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, **options)
        self.processes.append((name, process))
        return process

    def log(self, name):
        with open(os.path.join(self.work, name + ".log"), "rb") as log:
            return log.read().decode(errors="replace")

    def end(self):
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_weston(session, backend_options, env):
    """Starts weston on the socket "mmmil-test" of XDG_RUNTIME_DIR."""
    socket = os.path.join(env["XDG_RUNTIME_DIR"], "mmmil-test")
    # --debug lets weston-screenshooter read the output.
    session.start("weston", ["weston", *backend_options, "--socket=mmmil-test", "--idle-time=0",
                             "--no-config", "--debug"], env=env)
    wait_for("weston's socket", lambda: os.path.exists(socket))
    return "mmmil-test"


def enable_accessibility(env, display=None):
    """Turns the session's accessibility on, as a screen reader does on start.
    The accessibility bus, which the session bus starts on demand, gets the
    test's own XDG_RUNTIME_DIR for its socket: without one it would share a
    directory in the user's home with every other session running at the
    same time. With display, the accessibility registry synthesises key
    events on that X display."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    activation = {"XDG_RUNTIME_DIR": env["XDG_RUNTIME_DIR"]}
    if display is not None:
        activation["DISPLAY"] = display
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", (activation,)), None,
                  Gio.DBusCallFlags.NONE, 5000, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def start_program(session, program, wayland_display, env):
    """Starts mmmil on the wayland platform, with no X display to fall back on."""
    env = dict(env, WAYLAND_DISPLAY=wayland_display, QT_QPA_PLATFORM="wayland", LC_ALL="C.UTF-8")
    env.pop("DISPLAY", None)
    return session.start("mmmil", [program], env=env)


def loaded_platform_plugins(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split("/")[-1].strip() for line in maps if "/platforms/" in line}


def application_window(program):
    """The program's window in the accessibility tree, once it is there."""
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is None or application.get_process_id() != program.pid:
                continue
            for window in application:
                if window is not None and window.name == CAPTION:
                    return window
        return None
    return wait_for("the window in the accessibility tree", probe)


def fields_of(window):
    """The entry fields, in the order the form creates them (mm, mil)."""
    return [child for child in window if child.getRole() == pyatspi.ROLE_TEXT]


def targets(accessible, relation_type):
    return [relation.getTarget(i) for relation in accessible.getRelationSet()
            if relation.getRelationType() == relation_type
            for i in range(relation.getNTargets())]


def check_accessible_names(window):
    """What a screen reader reads of the window: a dialog named by its
    caption, and each field named by its unit and labelled by its label."""
    check(window.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW),
          f"the window's role is a window's ({window.getRoleName()})")
    fields = fields_of(window)
    labels = [child for child in window if child.getRole() == pyatspi.ROLE_LABEL]
    check([field.name for field in fields] == ["mm", "mil"],
          f"the fields are named by their units ({[field.name for field in fields]})")
    for field, label, seed in zip(fields, labels, ["2.54", "100.00"]):
        check(text_of(field) == seed, f"the field named '{field.name}' holds {seed}")
        check(label.name == field.name and targets(field, pyatspi.RELATION_LABELLED_BY) == [label],
              f"the field '{field.name}' is labelled by the label '{label.name}'")
        check(targets(label, pyatspi.RELATION_LABEL_FOR) == [field],
              f"the label '{label.name}' labels its field")


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def expect_text(field, want, what):
    try:
        wait_for(f"{what}: '{want}'", lambda: text_of(field) == want)
    except Failure:
        raise Failure(f"{what}: got '{text_of(field)}', want '{want}'")
    print(f"ok: {what} = '{want}'", flush=True)


def expect_exit_zero(program, how):
    try:
        code = program.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(f"{how} did not end the program")
    check(code == 0, f"{how} ends the program with exit code 0 (got {code})")


def read_png_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG (what weston writes), as rows of
    (r, g, b) tuples."""
    with open(path, "rb") as file:
        data = file.read()
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color_type not in (2, 6) or interlace:
                raise Failure(f"unexpected PNG format {depth}/{color_type}/{interlace}")
        elif kind == b"IDAT":
            compressed += body
    channels = 3 if color_type == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return rows


def screenshot_colors(session, env):
    """Counts the pixels of each colour on the compositor's output."""
    before = set(glob.glob(os.path.join(session.work, "wayland-screenshot-*.png")))
    shooter = session.start("screenshooter", ["weston-screenshooter"], env=env, cwd=session.work)
    try:
        shooter.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("weston-screenshooter did not finish")
    taken = set(glob.glob(os.path.join(session.work, "wayland-screenshot-*.png"))) - before
    check(len(taken) == 1, "weston-screenshooter saved the compositor's output")
    counts = {}
    for row in read_png_rgb(taken.pop()):
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return counts


def check_wayland_platform(program):
    # Once the window exists: while Qt starts, it maps every platform plugin
    # for a moment to read its metadata.
    plugins = loaded_platform_plugins(program.pid)
    check(any(name.startswith("libqwayland") for name in plugins) and
          not any(name.startswith("libqxcb") for name in plugins),
          f"the program runs on Qt's wayland platform (loaded: {sorted(plugins)})")


def wayland_headless(program_path, session, env):
    # Nothing here sees the X display. The headless backend draws with pixman
    # into memory, so that the output can be read back; without --use-pixman
    # it draws nothing.
    env.pop("DISPLAY", None)
    env["WAYLAND_DISPLAY"] = start_weston(
        session, ["--backend=headless-backend.so", "--use-pixman", "--width=1024",
                  "--height=640"], env)
    enable_accessibility(env)
    program = start_program(session, program_path, env["WAYLAND_DISPLAY"], env)
    window = application_window(program)
    check_wayland_platform(program)
    check_accessible_names(window)
    mm, mil = fields_of(window)

    # Shown means composited: the silver faces of both fields and the green
    # and blue digits are on the compositor's output.
    def drawn():
        counts = screenshot_colors(session, env)
        silver = counts.get((192, 192, 192), 0)
        green = counts.get((0, 128, 0), 0)
        blue = counts.get((0, 0, 255), 0)
        return (silver, green, blue) if silver > 2 * 200 * 50 and green > 300 and blue > 300 else None
    silver, green, blue = wait_for("the window on the compositor's output", drawn)
    print(f"ok: the window is on the output ({silver} silver, {green} green, {blue} blue pixels)")

    # A screen reader, or any assistive tool, sets a field's text.
    check(mm.queryEditableText().setTextContents("5"), "the millimetre field takes '5' through AT-SPI")
    expect_text(mil, "196.85", "the mil field after 5 mm")

    # Escape cannot be sent here. weston's headless backend offers no seat
    # (weston-info lists no wl_seat), so no window ever gets the keyboard
    # focus (the window is never "active" to AT-SPI) and no key event can be
    # delivered. AT-SPI's own key synthesis goes through the X server's XTest
    # extension and does nothing without one. The wayland-keys mode sends
    # Escape through weston's X11 backend instead.
    program.send_signal(signal.SIGTERM)
    expect_exit_zero(program, "SIGTERM")


def wayland_keys(program_path, session, env):
    display = env["DISPLAY"]
    x_env = dict(env)

    def xdotool(*arguments):
        return subprocess.run(["xdotool", *arguments], env=x_env, check=True, capture_output=True,
                              text=True, timeout=WAIT_SECONDS).stdout.split()

    # weston shows its output in one X window and passes the X server's key
    # events on to the focused wayland window; only weston sees the X display.
    env["WAYLAND_DISPLAY"] = start_weston(
        session, ["--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=640"],
        dict(env))
    output = wait_for("weston's window",
                      lambda: subprocess.run(["xdotool", "search", "--class", "^Weston Compositor$"],
                                             env=x_env, capture_output=True, text=True,
                                             timeout=WAIT_SECONDS).stdout.split())[0]
    # weston's window has the X keyboard focus before the program starts. A
    # focus that comes to it later makes weston take the keyboard from the
    # wayland window and give it back, and keys typed in between are lost.
    xdotool("windowactivate", output)
    wait_for("weston's window to be active", lambda: xdotool("getactivewindow") == [output])

    enable_accessibility(env)
    program = start_program(session, program_path, env["WAYLAND_DISPLAY"], env)
    window = application_window(program)
    check_wayland_platform(program)
    check_accessible_names(window)
    mm, mil = fields_of(window)
    # The compositor gives the new window the keyboard focus.
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))

    # The seed is selected: typing replaces it. Each key is typed once.
    xdotool("type", "--delay", "60", "7")
    expect_text(mm, "7", "the millimetre field after typing 7")
    expect_text(mil, "275.59", "the mil field after 7 mm")
    xdotool("key", "Escape")
    expect_exit_zero(program, "Escape")


def x11_accessibility(program_path, session, env):
    enable_accessibility(env, env["DISPLAY"])
    program = session.start("mmmil", [program_path],
                            env=dict(env, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8"))
    window = application_window(program)
    check_accessible_names(window)
    # A screen reader's user presses Escape through AT-SPI's key synthesis
    # (XTest), once the window has the keyboard focus.
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # XK_Escape
    expect_exit_zero(program, "Escape through AT-SPI")


def orca_utterances(debug_file):
    """What Orca has said so far, from its debug file's "SPEECH OUTPUT"
    lines, in order."""
    try:
        with open(debug_file, "rb") as log:
            text = log.read().decode(errors="replace")
    except FileNotFoundError:
        return []
    # Only whole lines: the copy may end in the middle of one.
    lines = text[:text.rfind("\n") + 1].splitlines()
    return [line for line in lines if "SPEECH OUTPUT: '" in line]


def shown_notifications(debug_file, text):
    """The events "a notification named text has shown" that reached Orca, as
    its event manager logs each one on arrival, before it decides whether
    to speak it."""
    with open(debug_file, "rb") as log:
        lines = log.read().decode(errors="replace").splitlines()
    return [line for line in lines
            if f"EVENT MANAGER: object:state-changed:showing for [notification | {text}]" in line
            and "(1, 0," in line]


def x11_speech(program_path, session, env):
    enable_accessibility(env, env["DISPLAY"])
    # Orca in a home of its own: without settings it starts with its
    # defaults (key echo on), and no wizard. With no speech server it only
    # logs what it would say.
    home = os.path.join(session.work, "home")
    os.mkdir(home)
    orca_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_DATA_HOME=os.path.join(home, ".local", "share"), LC_ALL="C.UTF-8")
    # Orca writes its debug file through a buffer that it flushes only when
    # full, except to a terminal, where every line goes out at once: it
    # writes to a pseudo-terminal, which a thread here copies to the file.
    debug_file = os.path.join(session.work, "orca-debug.out")
    master, terminal = os.openpty()
    tty.setraw(terminal)

    def copy_debug_output():
        with open(debug_file, "ab") as copy:
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return  # the terminal's last user closed it
                if not chunk:
                    return
                copy.write(chunk)
                copy.flush()
    threading.Thread(target=copy_debug_output, daemon=True).start()
    session.start("orca", ["orca", "--debug-file", os.ttyname(terminal)], env=orca_env)

    def said(what):
        def probe():
            return [line for line in orca_utterances(debug_file) if what in line]
        return probe
    wait_for("Orca's start", said("Screen reader on."))

    program = session.start("mmmil", [program_path],
                            env=dict(env, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8"))
    window = application_window(program)
    mm, mil = fields_of(window)
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    # Orca follows the focus into the millimetre field before a key is typed.
    wait_for("Orca to present the millimetre field", said("mm text"))

    def xdotool_type(text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=env, check=True,
                       timeout=WAIT_SECONDS)

    # The seed is selected: 5 replaces it, and the mils follow unfocused.
    xdotool_type("5")
    expect_text(mil, "196.85", "the mil field after 5 mm")
    line = wait_for("Orca to say the new mils", said("196.85"))[0]
    print(f"ok: Orca said: {line.strip()}", flush=True)
    check(mm.getState().contains(pyatspi.STATE_FOCUSED), "the millimetre field keeps the focus")

    # "5." and "5.0" leave the mils as they are; "5.0x" is no number.
    xdotool_type(".0")
    expect_text(mm, "5.0", "the millimetre field after typing .0")
    check(text_of(mil) == "196.85", "the mils are unchanged by 5.0")
    xdotool_type("x")
    expect_text(mil, "mm hiba!", "the mil field after 5.0x mm")
    line = wait_for("Orca to say the error text", said("mm hiba!"))[0]
    print(f"ok: Orca said: {line.strip()}", flush=True)
    # Events reach Orca in the order the program sends them: a notice of the
    # unchanged mils from . or 0 would have come before that of the error.
    notices = shown_notifications(debug_file, "196.85 mil")
    check(len(notices) == 1, f"the mils were announced once ({len(notices)} notices)")
    spoken = said("196.85")()
    check(len(spoken) == 1, f"Orca said the mils once ({len(spoken)} times)")
    # Briefly: the notices come without the window's caption before them.
    named = said(CAPTION)()
    check(len(named) == 1, f"Orca named the window only as it appeared ({len(named)} times)")

    # An error text is said alone: a unit after it would read as part of it.
    # Entering the mil field selects its text, and 1 replaces it.
    subprocess.run(["xdotool", "key", "Tab"], env=env, check=True, timeout=WAIT_SECONDS)
    wait_for("the mil field's focus", lambda: mil.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool_type("1")
    expect_text(mm, ".03", "the millimetre field after 1 mil")
    xdotool_type("x")
    expect_text(mm, "mil hiba!", "the millimetre field after 1x mil")
    # Orca says a notification's role before its text.
    spoken = [re.search(r"SPEECH OUTPUT: '(.*?)'(\{|$)", line).group(1)
              for line in wait_for("Orca to say the error text of the mil field", said("mil hiba!"))]
    check(spoken == ["notification mil hiba!"], f"Orca said the error text alone ({spoken})")


def main():
    mode, program_path = sys.argv[1], os.path.abspath(sys.argv[2])
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or not WAIT_SECONDS or \
            "DISPLAY" not in os.environ:
        sys.exit("run this test in an X session and a D-Bus session of its own:"
                 " x_session.sh run window-manager dbus-run-session -- ...")
    modes = {"wayland-headless": wayland_headless, "wayland-keys": wayland_keys,
             "x11-accessibility": x11_accessibility, "x11-speech": x11_speech}
    with tempfile.TemporaryDirectory(prefix="mmmil-desktop-") as work:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        session = Session(work)
        try:
            modes[mode](program_path, session, env)
        except Failure as failure:
            print(f"FAIL: {failure}", flush=True)
            for name, _ in session.processes:
                print(f"--- {name}.log\n{session.log(name)}")
            return 1
        finally:
            session.end()
    return 0


if __name__ == "__main__":
    sys.exit(main())
