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
  wayland-frame     weston with its X11 backend, which draws no frames: the
                    window's app id names the desktop entry, its own caption
                    bar shows the caption and a close
                    button only (read off weston's screenshots); a double
                    click on it leaves the window as it was, dragging it
                    moves the window, and the close button ends the program
                    with 0.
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
  wayland-mutter    GNOME's compositor mutter, headless, with no X display;
                    its remote desktop sends real key and pointer events
                    and its screen cast (through PipeWire) shows the
                    screen. mutter draws no frames: the window draws its own
                    caption bar, which shows the caption and a close button
                    only; the client area has the stored size; typing 5
                    converts; dragging the bar moves the window; mutter's
                    maximise key leaves it as it was; mutter's Alt+F4 ends
                    it with 0 and nothing on standard error.
  wayland-kwin      KDE's compositor KWin with its virtual backend and no X
                    display; real key events through its fake input, what
                    it knows of the window from a KWin script. KWin draws
                    the frame: the window's surface has the stored client
                    size; its app id names the desktop entry; typing 5
                    converts; KWin's Alt+F4 ends it with 0 and nothing on
                    standard error.

In every mode the window must read to a screen reader as a dialog named by
its caption, with each field named by its unit and labelled by its label.

Run it in an X session of its own with a window manager, inside a D-Bus
session of its own:

    x_session.sh run window-manager dbus-run-session -- \
        desktop_session_test.py MODE PATH_TO_MMMIL

The desktops' compositors (wayland-mutter, wayland-kwin) need no X session;
MMMIL_WAIT_SECONDS gives their deadline. With MMMIL_SCREENSHOT set to a
path, they write the window with its surroundings there as a PNG.

The accessibility bus and registry are started on demand on that session bus
and end with it. x_session.sh gives the X display (DISPLAY) and the deadline
of every wait (MMMIL_WAIT_SECONDS); weston and the program are started here,
in a temporary XDG_RUNTIME_DIR, and ended here.
"""

import glob
import json
import os
import re
import shutil
import socket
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

    def start(self, name, command, env=None, errors_apart=False, **options):
        """Starts command with its output in the log name; with errors_apart,
        its standard error in a log of its own, name + "-stderr"."""
        log = open(os.path.join(self.work, name + ".log"), "wb")
        errors = subprocess.STDOUT
        if errors_apart:
            errors = open(os.path.join(self.work, name + "-stderr.log"), "wb")
        process = subprocess.Popen(command, env=env, stdout=log, stderr=errors,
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


def start_program(session, program, wayland_display, env, errors_apart=False):
    """Starts mmmil on the wayland platform, with no X display to fall back on."""
    env = dict(env, WAYLAND_DISPLAY=wayland_display, QT_QPA_PLATFORM="wayland", LC_ALL="C.UTF-8")
    env.pop("DISPLAY", None)
    return session.start("mmmil", [program], env=env, errors_apart=errors_apart)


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


def threads_of(pid):
    """The threads of a running process, each with its state and the kernel
    function it waits in: where a program that does not end is stuck."""
    threads = []
    for tid in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
        task = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{task}/comm") as comm, open(f"{task}/stat") as stat, \
                    open(f"{task}/wchan") as wchan:
                threads.append(f"{comm.read().strip()} ({stat.read().rsplit(')', 1)[1].split()[0]},"
                               f" {wchan.read().strip() or '-'})")
        except OSError:
            pass  # the thread ended meanwhile
    return ", ".join(threads)


def expect_exit_zero(program, how, seen=None):
    """Waits for the program's end; seen() tells, when it does not end, what
    the desktop shows of it."""
    try:
        code = program.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        shown = f"; {seen()}" if seen else ""
        raise Failure(f"{how} did not end the program (its threads: {threads_of(program.pid)}"
                      f"{shown})")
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
    counts = {}
    for row in screenshot_rows(session, env):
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
    # The window draws with the processor alone: no graphics driver is
    # loaded for it (Mesa's dri/ drivers, its EGL library).
    with open(f"/proc/{program.pid}/maps") as maps:
        drivers = sorted({line.split()[-1] for line in maps
                          if "/dri/" in line or "libEGL_mesa" in line})
    check(not drivers, f"no graphics driver is mapped (mapped: {drivers})")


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


def start_weston_on_x(session, env):
    """Starts weston inside the test's X server, which shows weston's output
    in one X window and passes the X server's key and pointer events on to
    the focused wayland window (only weston sees the X display); sets
    WAYLAND_DISPLAY in env. Returns xdotool on the X display and weston's
    window, which is active."""
    x_env = dict(env)

    def xdotool(*arguments):
        return subprocess.run(["xdotool", *arguments], env=x_env, check=True, capture_output=True,
                              text=True, timeout=WAIT_SECONDS).stdout.split()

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
    return xdotool, output


def wayland_keys(program_path, session, env):
    xdotool, _ = start_weston_on_x(session, env)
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


NAVY = (0, 0, 128)      # the active caption bar
SILVER = (192, 192, 192)  # the close button's face
BLACK = (0, 0, 0)        # the cross on it


def screenshot_rows(session, env):
    """The compositor's output, as rows of pixels."""
    before = set(glob.glob(os.path.join(session.work, "wayland-screenshot-*.png")))
    shooter = session.start("screenshooter", ["weston-screenshooter"], env=env, cwd=session.work)
    try:
        shooter.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("weston-screenshooter did not finish")
    taken = set(glob.glob(os.path.join(session.work, "wayland-screenshot-*.png"))) - before
    if len(taken) != 1:
        raise Failure("weston-screenshooter saved no screenshot")
    path = taken.pop()
    rows = read_png_rgb(path)
    os.remove(path)
    return rows


def caption_bar(rows, color=NAVY):
    """The box (left, top, width, height) of the caption bar's pixels of
    color (NAVY: the window is active) on the output, or None."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if pixel == color:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def wayland_frame(program_path, session, env):
    """The caption bar that the window draws itself where the compositor
    draws no frame (weston offers no xdg-decoration manager), driven with the
    X server's pointer through weston's X11 backend."""
    x_env = dict(env)
    xdotool, output = start_weston_on_x(session, env)
    enable_accessibility(env)
    # libwayland logs the program's requests to the compositor on its
    # standard error.
    program = start_program(session, program_path, env["WAYLAND_DISPLAY"],
                            dict(env, WAYLAND_DEBUG="client"))
    window = application_window(program)
    check_wayland_platform(program)
    mm, mil = fields_of(window)
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    # The window names the desktop entry as its application, by which
    # desktops find its icon and its entry.
    entries = glob.glob(os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "linux",
                                     "*.desktop"))
    entry = os.path.basename(entries[0])[:-len(".desktop")]
    app_ids = sorted({line.split(".set_app_id(")[1].strip().rstrip(")").strip('"') for line in
                      session.log("mmmil").splitlines() if ".set_app_id(" in line})
    check(len(entries) == 1 and app_ids == [entry],
          f"the window's app id names the desktop entry {entry} ({app_ids})")

    # The bar spans the window's width (the stored client width, 362) and
    # is 18 pixels high.
    def bar_shown():
        rows = screenshot_rows(session, env)
        box = caption_bar(rows)
        return (box, rows) if box and box[2] == 362 and box[3] == 18 else None
    (left, top, width, height), rows = wait_for("the active caption bar", bar_shown)
    print(f"ok: the caption bar is drawn at {left},{top}, {width}x{height}", flush=True)
    bar = [row[left:left + width] for row in rows[top:top + height]]
    # The caption: white text on the navy bar, drawn smoothed, from its left
    # end to the button: the pixels more white than navy.
    text = [x for row in bar for x, pixel in enumerate(row[:width - 20]) if min(pixel) >= 128]
    check(len(text) > 150 and min(text) < 10 and max(text) > width / 2,
          f"the caption is written along the bar ({len(text)} light pixels"
          f" from x={min(text, default=None)} to x={max(text, default=None)})")
    # One button, at the right end: the bar's silver face is in one run of
    # columns there, and nowhere else (no minimise or maximise button).
    silver_columns = sorted({x for row in bar for x, pixel in enumerate(row) if pixel == SILVER})
    check(silver_columns and silver_columns[0] >= width - 18 and
          silver_columns == list(range(silver_columns[0], silver_columns[-1] + 1)),
          f"one button, at the bar's right end (silver columns {silver_columns})")
    cross = sum(row[width - 18:].count(BLACK) for row in bar[2:-2])
    check(cross > 10, f"the button shows the cross ({cross} black pixels)")

    # Where weston's output is on the X screen (xdotool's window-relative
    # moves count from the window manager's frame around it).
    corner = subprocess.run(["xwininfo", "-id", output], env=x_env, check=True, capture_output=True,
                            text=True, timeout=WAIT_SECONDS).stdout
    origin = [int(line.split(":")[1]) for line in corner.splitlines()
              if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y"))]

    def pointer(x, y):
        xdotool("mousemove", str(origin[0] + x), str(origin[1] + y))
    # weston's X11 backend moves its pointer by the X pointer's moves, from
    # wherever it was: past the far corner and back, where weston holds it
    # at the output's edges, its pointer is where the X pointer is.
    pointer(0, 0)
    pointer(1023, 639)
    pointer(0, 0)

    # A double click on the caption, which maximises a window with a
    # maximise button, leaves this one where and as big as it was; dragging
    # the bar then moves it by the drag's distance, the compositor doing the
    # moving. The program sees the clicks before the drag.
    pointer(left + 100, top + 9)
    xdotool("click", "--repeat", "2", "--delay", "80", "1")
    xdotool("mousedown", "1")
    for step in range(1, 6):
        pointer(left + 100 + 20 * step, top + 9 + 12 * step)
    xdotool("mouseup", "1")

    def moved():
        box = caption_bar(screenshot_rows(session, env))
        return box if box and box[:2] == (left + 100, top + 60) else None
    try:
        box = wait_for("the window to follow the drag", moved)
    except Failure:
        raise Failure(f"the window did not follow the drag from {left},{top} by 100,60"
                      f" (bar now {caption_bar(screenshot_rows(session, env))},"
                      f" {caption_bar(screenshot_rows(session, env), (128, 128, 128))})")
    check(box[2:] == (width, height), f"the window moved by the drag, as big as it was ({box})")
    left, top = box[:2]

    # The close button ends the program in order.
    pointer(left + width - 2 - 8, top + 2 + 7)
    xdotool("click", "1")
    expect_exit_zero(program, "the close button")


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


def call_dbus(bus, name, path, interface, method, arguments=None, reply=None):
    result = bus.call_sync(name, path, interface, method, arguments,
                           GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                           WAIT_SECONDS * 1000, None)
    return result.unpack() if result is not None else None


def wait_for_bus_name(bus, name):
    wait_for(f"{name} on the session bus", lambda: call_dbus(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0])


MUTTER_WIDTH, MUTTER_HEIGHT = 1280, 1024


class MutterRemote:
    """Mutter's remote desktop and screen cast of its one monitor, as a
    remote-desktop client uses them: real key and pointer events into the
    compositor, and the monitor's frames through PipeWire."""

    def __init__(self, env):
        self.env = env
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        for name in ("org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"):
            wait_for_bus_name(self.bus, name)
        self.desktop = call_dbus(self.bus, "org.gnome.Mutter.RemoteDesktop",
                                 "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                 "CreateSession", None, "(o)")[0]
        session_id = call_dbus(self.bus, "org.gnome.Mutter.RemoteDesktop", self.desktop,
                               "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session",
                                                     "SessionId")), "(v)")[0]
        cast = call_dbus(self.bus, "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                         "org.gnome.Mutter.ScreenCast", "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                                   GLib.Variant("s", session_id)},)), "(o)")[0]
        # The headless backend's one virtual monitor.
        self.stream = call_dbus(self.bus, "org.gnome.Mutter.ScreenCast", cast,
                                "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                                GLib.Variant("(sa{sv})", ("Meta-0", {})), "(o)")[0]
        nodes = []
        self.bus.signal_subscribe("org.gnome.Mutter.ScreenCast",
                                  "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                  self.stream, None, Gio.DBusSignalFlags.NONE,
                                  lambda *event: nodes.append(event[5][0]))
        self.session_call("Start")
        context = GLib.MainContext.default()

        def added():
            while context.iteration(False):
                pass
            return nodes
        self.node = wait_for("the screen cast's PipeWire stream", added)[0]
        # Mutter makes the session's keyboard and pointer on their first
        # events, which go nowhere: a Shift and a move before any window.
        self.keys(0xFFE1)
        self.point(0, 0)

    def stop(self):
        """Ends the remote desktop and its screen cast: mutter with one
        running does not end on SIGTERM."""
        self.session_call("Stop")

    def session_call(self, method, arguments=None):
        call_dbus(self.bus, "org.gnome.Mutter.RemoteDesktop", self.desktop,
                  "org.gnome.Mutter.RemoteDesktop.Session", method, arguments)

    def keys(self, *keysyms):
        """Presses the keys in order, then lets them go in reverse order."""
        for keysym in keysyms:
            self.session_call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, True)))
        for keysym in reversed(keysyms):
            self.session_call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, False)))

    def point(self, x, y):
        self.session_call("NotifyPointerMotionAbsolute",
                          GLib.Variant("(sdd)", (self.stream, float(x), float(y))))

    def button(self, pressed):
        self.session_call("NotifyPointerButton", GLib.Variant("(ib)", (0x110, pressed)))  # BTN_LEFT

    def screenshot(self):
        """A frame of the monitor, as rows of (r, g, b) tuples; None when
        the screen cast gave none (PipeWire's session manager not yet
        running). The first frame that a new viewer gets can be an older
        one."""
        try:
            frame = subprocess.run(
                ["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}", "num-buffers=1", "!",
                 "videoconvert", "!", "video/x-raw,format=RGB", "!", "fdsink", "fd=1"],
                env=self.env, capture_output=True, timeout=WAIT_SECONDS).stdout
        except subprocess.TimeoutExpired:
            return None
        stride = MUTTER_WIDTH * 3
        if len(frame) != stride * MUTTER_HEIGHT:
            return None
        return [[tuple(frame[y * stride + x:y * stride + x + 3]) for x in range(0, stride, 3)]
                for y in range(MUTTER_HEIGHT)]


def session_home(session, env):
    """The environment with a home of the session's own, so that a desktop's
    settings are its defaults and nothing is left in the user's home."""
    home = os.path.join(session.work, "home")
    os.mkdir(home)
    return dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                XDG_STATE_HOME=os.path.join(home, ".local", "state"))


def start_mutter(session, env):
    """Starts mutter headless on the socket "mmmil-test", with PipeWire and
    its session manager for the screen cast, all with mutter's default
    settings (its key bindings among them)."""
    desktop_env = session_home(session, env)
    session.start("pipewire", ["pipewire"], env=desktop_env)
    # wireplumber and mutter's screen cast each end their work at once when
    # they find no PipeWire to connect to.
    wait_for("PipeWire's socket", lambda: os.path.exists(
        os.path.join(env["XDG_RUNTIME_DIR"], "pipewire-0")))
    session.start("wireplumber", ["wireplumber"], env=desktop_env)
    session.start("mutter", ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                             f"{MUTTER_WIDTH}x{MUTTER_HEIGHT}", "--wayland-display=mmmil-test"],
                  env=desktop_env)
    wait_for("mutter's socket", lambda: os.path.exists(
        os.path.join(env["XDG_RUNTIME_DIR"], "mmmil-test")))
    return "mmmil-test"


WHITE = (255, 255, 255)  # the active caption
INACTIVE_CAPTION = (128, 128, 128)
CLIENT_SIZE = (362, 163)  # the stored client size, at 96 pixels per inch


def box_of(rows, wanted, area=None):
    """The bounding box (left, top, right, bottom; right and bottom outside)
    of the pixels for which wanted(pixel) holds, within area (a box), or
    None."""
    left, top, right, bottom = area or (0, 0, len(rows[0]), len(rows))
    found = [(x, y) for y in range(top, bottom) for x in range(left, right) if wanted(rows[y][x])]
    if not found:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def run_length(rows, x, y, dx, dy):
    """How many pixels from (x, y) on, in steps of (dx, dy), have its colour."""
    color, length = rows[y][x], 0
    while 0 <= y < len(rows) and 0 <= x < len(rows[0]) and rows[y][x] == color:
        x, y, length = x + dx, y + dy, length + 1
    return length


def on_caption_line(pixel):
    """White text on the navy bar, smoothed: the colours between the two."""
    r, g, b = pixel
    return abs(r - g) <= 2 and abs(b - (128 + r * 127 // 255)) <= 3


class WindowPicture:
    """The window with its own caption bar, as found in a screenshot: the
    bar is the one navy area (grey while the window is inactive), and below
    it the client area, whose face colour runs down the window's left edge
    and along its top beside the fields."""

    def __init__(self, rows):
        self.rows = rows
        self.bar = box_of(rows, lambda pixel: pixel == NAVY) or \
            box_of(rows, lambda pixel: pixel == INACTIVE_CAPTION)
        if self.bar is None:
            raise Failure("no caption bar on the screen")
        left, top, right, bottom = self.bar
        self.client = (left, bottom, left + run_length(rows, left, bottom + 2, 1, 0),
                       bottom + run_length(rows, left + 2, bottom, 0, 1))

    def client_size(self):
        left, top, right, bottom = self.client
        return right - left, bottom - top

    def where(self):
        return self.bar[:2]

    def check_caption_bar(self):
        """The active window's bar spans the client area's width and shows
        white text and one button at its right end, the close button: a
        raised grey face with a black cross. Every pixel of the bar left of
        the button is navy, white or a smoothed edge between them."""
        left, top, right, bottom = self.bar
        check(self.rows[top][left] == NAVY, "the caption bar is navy: the window is active")
        check(right - left == self.client_size()[0],
              f"the caption bar spans the client area ({right - left} pixels)")
        # The button: what is not navy at the bar's right end, past the end
        # of the caption's room.
        button = box_of(self.rows, lambda pixel: pixel != NAVY, (right - 20, top, right, bottom))
        check(button is not None and button[2] == right - 2 and
              (button[2] - button[0], button[3] - button[1]) == (16, 14),
              f"one button of 16 by 14 pixels ends the bar ({button})")
        inside = [self.rows[y][x] for y in range(button[1], button[3])
                  for x in range(button[0], button[2])]
        check(inside.count(SILVER) > 50 and inside.count(BLACK) > 20 and
              self.rows[button[1]][button[0]] == WHITE,
              "the button is a raised grey face with a black cross")
        rest = (left, top, button[0], bottom)
        stray = box_of(self.rows, lambda pixel: not on_caption_line(pixel), rest)
        check(stray is None, "the caption bar shows nothing but its caption left of the close"
              f" button (other pixels in {stray})")
        caption = box_of(self.rows, lambda pixel: pixel == WHITE, rest)
        check(caption is not None and caption[0] - left < 8 and
              caption[2] - caption[0] > (right - left) // 2,
              f"the caption is written from the bar's left end over most of it ({caption})")


def save_png(path, rows, box):
    """Writes the pixels in box as an 8-bit RGB PNG."""
    left, top, right, bottom = box
    raw = b"".join(b"\0" + bytes(value for pixel in rows[y][left:right] for value in pixel)
                   for y in range(top, bottom))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" +
                   chunk(b"IHDR", struct.pack(">IIBBBBB", right - left, bottom - top, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def save_screenshot(rows, box):
    """With MMMIL_SCREENSHOT set, writes box and a margin around it there."""
    path = os.environ.get("MMMIL_SCREENSHOT")
    if path:
        margin = 24
        save_png(path, rows, (max(box[0] - margin, 0), max(box[1] - margin, 0),
                              min(box[2] + margin, len(rows[0])), min(box[3] + margin, len(rows))))
        print(f"wrote {path}", flush=True)


def start_on_compositor(program_path, session, env):
    """Starts the program on the compositor that env's WAYLAND_DISPLAY names,
    with its standard error logged apart, and waits for its window to be
    active. Returns the program, its window and its two fields."""
    enable_accessibility(env)
    program = start_program(session, program_path, env["WAYLAND_DISPLAY"], env, errors_apart=True)
    window = application_window(program)
    check_wayland_platform(program)
    mm, mil = fields_of(window)
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    return program, window, mm, mil


def wayland_mutter(program_path, session, env):
    env["WAYLAND_DISPLAY"] = start_mutter(session, env)
    remote = MutterRemote(env)
    program, window, mm, mil = start_on_compositor(program_path, session, env)

    remote.keys(0x35)  # 5
    expect_text(mm, "5", "the millimetre field after typing 5")
    expect_text(mil, "196.85", "the mil field after 5 mm")

    # A frame of the screen cast can be an older one: each picture is waited
    # for until it shows what the step before did.
    seen = ["nothing"]

    def picture(what, condition, step=lambda: None):
        """The first picture for which condition holds, with step() run
        before each screenshot."""
        def probe():
            step()
            rows = remote.screenshot()
            if rows is None:
                return None
            try:
                shown = WindowPicture(rows)
            except Failure as failure:
                seen[0] = str(failure)
                return None
            seen[0] = (f"a caption bar at {shown.where()} of colour {rows[shown.bar[1]][shown.bar[0]]}"
                       f" above a client area of {shown.client_size()}")
            return shown if condition(shown) else None
        try:
            return wait_for(what, probe)
        except Failure:
            raise Failure(f"{what}: not seen on the screen (last seen: {seen[0]})")

    # mutter offers no frames: the window draws its own caption bar.
    shown = picture("the window's own caption bar, active, above the client area of"
                    f" {CLIENT_SIZE[0]} by {CLIENT_SIZE[1]} pixels",
                    lambda shown: shown.client_size() == CLIENT_SIZE and
                    shown.rows[shown.bar[1]][shown.bar[0]] == NAVY)
    print(f"ok: the client area is {CLIENT_SIZE[0]} by {CLIENT_SIZE[1]} pixels", flush=True)
    shown.check_caption_bar()
    save_screenshot(shown.rows, (shown.bar[0], shown.bar[1], shown.client[2], shown.client[3]))

    # Dragging the bar moves the window by as much as the pointer moved from
    # where it was pressed. The move starts once the program has asked
    # mutter for it: until the window is seen moved, the pointer goes on
    # moving between its goal and a pixel below.
    (x, y), (dx, dy) = shown.where(), (150, 100)
    press = (x + 60, y + 9)
    remote.point(*press)
    remote.button(True)

    def drag():
        remote.point(press[0] + dx, press[1] + dy + 1)
        remote.point(press[0] + dx, press[1] + dy)
    moved = picture(f"the window moved by {dx}, {dy}",
                    lambda shown: shown.where() == (x + dx, y + dy), drag)
    remote.button(False)
    check(moved.client_size() == CLIENT_SIZE,
          f"dragging the caption bar moved the window by {dx}, {dy}, as big as it was")
    # mutter takes the keyboard while it moves a window, and gives it back.
    wait_for("the window's activation", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))

    # mutter's key that maximises a window (Alt+F10) leaves this one as it
    # was. Then 5 more, to know a picture taken after the request: the
    # millimetres become 55, the mils 2165.35.
    remote.keys(0xFFE9, 0xFFC7)
    remote.keys(0x35)
    expect_text(mil, "2165.35", "the mil field after 55 mm")
    before = sum(row.count((0, 128, 0)) for row in moved.rows)
    after = picture("the window after the maximise request and one more digit",
                    lambda shown: sum(row.count((0, 128, 0)) for row in shown.rows) != before)
    check(after.where() == moved.where() and after.client_size() == CLIENT_SIZE,
          f"a maximise request leaves the window where and as big as it was"
          f" (at {after.where()}, {after.client_size()})")

    def window_left():
        """What the screen shows of the window: its caption bar (navy while
        it is active) when the close did not reach it, none when the program
        took the close and did not end."""
        rows = remote.screenshot()
        if rows is None:
            return "the screen cast gave no frame"
        try:
            shown = WindowPicture(rows)
        except Failure as failure:
            return str(failure)
        return (f"on the screen: a caption bar at {shown.where()} of colour"
                f" {rows[shown.bar[1]][shown.bar[0]]}")

    remote.keys(0xFFE9, 0xFFC1)  # Alt+F4: mutter's binding that closes the window
    expect_exit_zero(program, "Alt+F4 through mutter", window_left)
    errors = session.log("mmmil-stderr")
    check(errors == "", f"the program wrote nothing on standard error ({errors!r})")
    remote.stop()


class WaylandClient:
    """A Wayland client that speaks the wire protocol itself, for the one
    protocol of KWin that no Debian tool speaks: fake input
    (org_kde_kwin_fake_input), by which KWin takes key and pointer events
    from a client as from a real device."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.last_id = 1  # wl_display
        self.buffer = b""
        self.globals = {}
        self.registry = self.new_id()
        self.send(1, 1, struct.pack("=I", self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, target, opcode, arguments=b""):
        self.socket.sendall(struct.pack("=II", target, (8 + len(arguments)) << 16 | opcode) +
                            arguments)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)

    def roundtrip(self):
        """Waits until the compositor has handled every request sent so far,
        noting the globals it announces; fails on a protocol error."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("=I", callback))  # wl_display.sync
        self.socket.settimeout(WAIT_SECONDS)
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("=I", self.buffer, 4)[0] >> 16:
                chunk = self.socket.recv(65536)
                if not chunk:
                    raise Failure("the compositor closed the Wayland connection")
                self.buffer += chunk
            target, word = struct.unpack_from("=II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if target == 1 and opcode == 0:  # wl_display.error
                raise Failure(f"Wayland protocol error: {body!r}")
            if target == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("=I", body, 8 + length + (-length % 4))[0]
                self.globals[interface] = (name, version)
            if target == callback and opcode == 0:  # wl_callback.done
                return

    def bind(self, interface, version):
        if interface not in self.globals:
            raise Failure(f"the compositor offers no {interface} ({sorted(self.globals)})")
        name, offered = self.globals[interface]
        new = self.new_id()
        self.send(self.registry, 0, struct.pack("=I", name) + self.string(interface) +
                  struct.pack("=II", min(version, offered), new))
        return new


class KWinFakeInput:
    """Key and pointer events through KWin's fake input: Linux input event
    codes, pressed and released."""

    def __init__(self, socket_path):
        self.client = WaylandClient(socket_path)
        self.input = self.client.bind("org_kde_kwin_fake_input", 4)
        self.client.send(self.input, 0, self.client.string("mmmil tests") +  # authenticate
                         self.client.string("types into the window under test"))
        self.client.roundtrip()

    def keys(self, *codes):
        """Presses the keys in order, then lets them go in reverse order."""
        for code, state in [(code, 1) for code in codes] + [(code, 0) for code in reversed(codes)]:
            self.client.send(self.input, 10, struct.pack("=II", code, state))  # keyboard_key
        self.client.roundtrip()


KWIN_WINDOW_SCRIPT = """
for (const window of workspace.clientList()) {
    if (window.pid === %d) {
        print("mmmil-test %s " + JSON.stringify({
            appId: window.desktopFileName,
            surface: [window.bufferGeometry.width, window.bufferGeometry.height],
            frame: [window.frameGeometry.width, window.frameGeometry.height],
            maximizable: window.maximizable,
            position: [window.frameGeometry.x, window.frameGeometry.y],
            decorated: !window.noBorder}));
    }
}
"""


def kwin_window(session, env, pid):
    """What KWin knows of the program's window (app id, client size, frame),
    from a KWin script that writes it to KWin's log; None before KWin has it."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    token = f"{time.monotonic_ns()}"
    path = os.path.join(session.work, f"window-{token}.js")
    with open(path, "w") as script:
        script.write(KWIN_WINDOW_SCRIPT % (pid, token))
    number = call_dbus(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                       GLib.Variant("(ss)", (path, f"mmmil-test-{token}")), "(i)")[0]
    call_dbus(bus, "org.kde.KWin", f"/{number}", "org.kde.kwin.Script", "run")
    marker = f"mmmil-test {token} "

    def printed():
        lines = [line for line in session.log("kwin").splitlines() if marker in line]
        return lines[0] if lines else None
    line = wait_for("the KWin script's answer", printed)
    call_dbus(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
              GLib.Variant("(s)", (f"mmmil-test-{token}",)), "(b)")
    return json.loads(line[line.index(marker) + len(marker):].strip().rstrip('"'))


def kwin_screenshot(known):
    """The screen through KWin's screenshot interface, as rows of (r, g, b),
    and the box of the window's frame on it."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)
    data = []
    reader = threading.Thread(target=lambda: data.append(os.fdopen(read_end, "rb").read()))
    reader.start()
    result, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, WAIT_SECONDS * 1000, fds, None)
    fds = None
    reader.join(WAIT_SECONDS)
    info = result.unpack()[0]
    width, height, stride = info["width"], info["height"], info["stride"]
    raw = data[0]
    # QImage's 32-bit formats: blue, green, red, alpha in memory.
    rows = [[(raw[y * stride + 4 * x + 2], raw[y * stride + 4 * x + 1], raw[y * stride + 4 * x])
             for x in range(width)] for y in range(height)]
    x, y = known["position"]
    return rows, (x, y, x + known["frame"][0], y + known["frame"][1])


def start_kwin(session, env):
    """Starts KWin with its virtual backend on the socket "mmmil-test", from a
    copy of kwin_wayland without Debian's file capability (cap_sys_resource),
    which a container may not grant; the copy keeps the name, which KWin's
    own Qt platform plugin asks for."""
    directory = os.path.join(session.work, "kwin")
    os.mkdir(directory)
    kwin = os.path.join(directory, "kwin_wayland")
    shutil.copyfile("/usr/bin/kwin_wayland", kwin)
    os.chmod(kwin, 0o755)
    # Its settings in a home of its own. KWin offers fake input and its
    # screenshots only to the programs whose desktop entries ask for them,
    # unless told not to check. QPainter compositing needs no OpenGL; KWin's
    # screenshots need OpenGL (Mesa's software renderer here), and only the
    # screenshot that MMMIL_SCREENSHOT asks for uses it. A script's print()
    # goes to the log in the category "js", whatever the user's logging
    # rules.
    kwin_env = dict(session_home(session, env), KWIN_WAYLAND_NO_PERMISSION_CHECKS="1",
                    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1", QT_LOGGING_RULES="js.debug=true")
    if not os.environ.get("MMMIL_SCREENSHOT"):
        kwin_env["KWIN_COMPOSE"] = "Q"
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"):
        kwin_env.pop(name, None)
    session.start("kwin", [kwin, "--virtual", "--no-lockscreen", "--no-kactivities",
                           "--socket", "mmmil-test", "--width", "1280", "--height", "1024"],
                  env=kwin_env)
    wait_for("KWin's socket", lambda: os.path.exists(
        os.path.join(env["XDG_RUNTIME_DIR"], "mmmil-test")))
    wait_for_bus_name(Gio.bus_get_sync(Gio.BusType.SESSION, None), "org.kde.KWin")
    return "mmmil-test"


def wayland_kwin(program_path, session, env):
    env["WAYLAND_DISPLAY"] = start_kwin(session, env)
    keyboard = KWinFakeInput(os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"]))
    program, window, mm, mil = start_on_compositor(program_path, session, env)

    # KWin draws the frame (Breeze): the window's surface is its client area.
    known = kwin_window(session, env, program.pid)
    check(known["decorated"], "KWin draws the window's frame")
    check(tuple(known["surface"]) == CLIENT_SIZE,
          f"the client area is {CLIENT_SIZE[0]} by {CLIENT_SIZE[1]} pixels ({known['surface']})")
    check(not known["maximizable"], "KWin offers no maximising")
    # The app id names the desktop entry that the packages install, from
    # which KWin takes the window's icon.
    entry = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "linux",
                         f"{known['appId']}.desktop")
    check(known["appId"] and os.path.isfile(entry),
          f"the app id '{known['appId']}' names the installed desktop entry")

    keyboard.keys(6)  # KEY_5
    expect_text(mm, "5", "the millimetre field after typing 5")
    expect_text(mil, "196.85", "the mil field after 5 mm")
    if os.environ.get("MMMIL_SCREENSHOT"):
        save_screenshot(*kwin_screenshot(kwin_window(session, env, program.pid)))

    keyboard.keys(56, 62)  # Alt+F4 (KEY_LEFTALT, KEY_F4): KWin's shortcut that closes the window
    expect_exit_zero(program, "Alt+F4 through KWin")
    errors = session.log("mmmil-stderr")
    check(errors == "", f"the program wrote nothing on standard error ({errors!r})")


def main():
    mode, program_path = sys.argv[1], os.path.abspath(sys.argv[2])
    # The desktops' compositors need no X display.
    desktops = {"wayland-mutter": wayland_mutter, "wayland-kwin": wayland_kwin}
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or not WAIT_SECONDS or \
            ("DISPLAY" not in os.environ and mode not in desktops):
        sys.exit("run this test in an X session and a D-Bus session of its own:"
                 " x_session.sh run window-manager dbus-run-session -- ...")
    modes = {"wayland-headless": wayland_headless, "wayland-keys": wayland_keys,
             "wayland-frame": wayland_frame,
             "x11-accessibility": x11_accessibility, "x11-speech": x11_speech, **desktops}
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
            for log in sorted(glob.glob(os.path.join(work, "*.log"))):
                name = os.path.basename(log)[:-len(".log")]
                print(f"--- {name}.log\n{session.log(name)}")
            return 1
        finally:
            session.end()
    return 0


if __name__ == "__main__":
    sys.exit(main())
