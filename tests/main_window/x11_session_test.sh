#!/usr/bin/env bash
# Runs mmmil on a real X server as a user would: Xvfb with the openbox window
# manager, real key events from xdotool, both fields read back through the
# clipboard. Checks the window's title, position, size and icon, the
# conversion while typing, Tab and Shift+Tab, Alt and AltGr with a letter
# on a German layout, and that every orderly end (Escape, Alt+F4, SIGTERM,
# SIGINT, Escape closely followed by SIGTERM, the window destroyed by
# another client) ends the program with exit code 0, that SIGHUP under nohup
# and SIGINT in the background of a non-interactive shell leave it running,
# and the window moved inside a screen too small for its stored position.
#
# Usage: x11_session_test.sh PATH_TO_MMMIL
# Starts and stops an X session of its own (tests/x_session.sh).
set -euo pipefail

program=$1
readonly caption='mm <-> mil   by the mmmil authors   V2007-10-21.'
source "$(dirname "$0")/../x_session.sh"
work=$(mktemp -d)
program_pid=''

cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  x_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls a command until it succeeds, within the sessions' deadline.
wait_for() {
  x_session_wait_for "$@" >/dev/null 2>&1 || fail "timed out waiting for: $*"
}

# Starts mmmil with the given arguments (and the environment in
# program_environment) and waits for its window to be mapped and focused;
# sets window.
program_environment=()
# What starts the program (nohup, say), or nothing.
program_launcher=()
start_program() {
  "${program_launcher[@]}" env LC_ALL=C.UTF-8 "${program_environment[@]}" "$program" "$@" \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  window=$(timeout "$MMMIL_WAIT_SECONDS" xdotool search --sync --onlyvisible --pid "$program_pid" --name 'mm <-> mil') ||
    fail "no window"
  window=$(echo "$window" | head -n 1)
  wait_for sh -c "[ \"\$(xdotool getactivewindow)\" = '$window' ]"
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Waits for the program to end; checks the exit code.
expect_exit_zero() {
  local how=$1 code=0
  x_session_wait_for program_ended || fail "$how did not end the program"
  wait "$program_pid" || code=$?
  program_pid=''
  [ "$code" -eq 0 ] || fail "$how: exit code $code"
  echo "ok: $how ends with exit code 0"
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 60 "$1"; }

# The focused field's whole text, through the clipboard.
clipboard_text=''
clipboard_taken() {
  clipboard_text=$(xclip -selection clipboard -o 2>/dev/null) && [ "$clipboard_text" != 'stale' ]
}
focused_text() {
  printf 'stale' | xclip -selection clipboard -i
  keys ctrl+a ctrl+c
  x_session_wait_for clipboard_taken || fail "the focused field's text never reached the clipboard"
  printf '%s' "$clipboard_text"
}

expect_equal() {
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
  echo "ok: $1 = '$3'"
}

x_session_start window-manager

# Qt's options for the title, place, size and direction are taken and change
# nothing: the window has them fixed. -display reaches Qt: with DISPLAY
# empty, the program finds its X server by it alone.
program_environment=(DISPLAY=)
start_program -display "$DISPLAY" -qwindowtitle Wrong -qwindowgeometry 100x100+0+0 -reverse
program_environment=()
expect_equal "title" "$(xdotool getwindowname "$window")" "$caption"

# The outer top-left corner of the frame, and the size of the client area.
outer_position() {
  local extents frame_left frame_top client_x client_y
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //')
  frame_left=$(echo "$extents" | cut -d, -f1 | tr -d ' ')
  frame_top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
  client_x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  client_y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  echo "$((client_x - frame_left)),$((client_y - frame_top))"
}
client_size() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "${WIDTH}x${HEIGHT}"
}

expect_equal "outer position" "$(outer_position)" "300,322"
expect_equal "client size" "$(client_size)" "362x163"
# The frame cannot be resized. The window manager takes requests in order:
# once the move that follows the resize request is done, the resize request
# has been dealt with too.
moved() { [ "$(outer_position)" != 300,322 ]; }
xdotool windowsize "$window" 500 300
xdotool windowmove "$window" 200 100
wait_for moved
expect_equal "client size after a resize request" "$(client_size)" "362x163"
expect_equal "window icon" "$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | head -n 1)" \
  "Icon (32 x 32)"
# The class names the desktop entry, by which desktops find the window's
# icon and group it with its entry.
expect_equal "window class" "$(xprop -id "$window" WM_CLASS | sed 's/.*= //')" '"mmmil", "org.mmmil.mmmil"'

# The seed is selected: typing replaces it.
type_text 5
expect_equal "mm after typing 5" "$(focused_text)" "5"
keys Tab
expect_equal "mil" "$(focused_text)" "196.85"
type_text 1000
keys shift+Tab
expect_equal "mm after 1000 mil" "$(focused_text)" "25.40"
keys Tab
# Entering the mil field re-derived it from the millimetres.
expect_equal "mil after re-entry" "$(focused_text)" "1000.00"
type_text 'abc'
keys shift+Tab
expect_equal "mm after a bad mil text" "$(focused_text)" "mil hiba!"
keys Escape
expect_exit_zero "Escape"

start_program
keys alt+F4
expect_exit_zero "Alt+F4"

start_program
kill -TERM "$program_pid"
expect_exit_zero "SIGTERM"

# A screen of 120 pixels per inch: the window's font becomes 14 pixels, whose
# line height of 16 scales the layout by 16/13; the position stays.
program_environment=(QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=120)
start_program
expect_equal "client size at 120 ppi" "$(client_size)" "446x201"
expect_equal "outer position at 120 ppi" "$(outer_position)" "300,322"
keys Escape
expect_exit_zero "Escape at 120 ppi"
# Where Qt scales the layout by itself (by 1.25 here), the position stays,
# within the pixel that Qt's own rounding of 322 / 1.25 * 1.25 gives.
program_environment=(QT_FONT_DPI=120)
start_program
position=$(outer_position)
[ "${position%,*}" = 300 ] && [ "${position#*,}" -ge 321 ] && [ "${position#*,}" -le 323 ] ||
  fail "outer position under Qt's scaling: $position"
echo "ok: outer position under Qt's scaling = '$position'"
keys Escape
expect_exit_zero "Escape under Qt's scaling"

# Every orderly end, the racing ones several times. After Escape a SIGTERM
# goes to the program every millisecond until it has exited, so that one
# arrives while it shuts down (the race takes a few milliseconds).
# The table is read from its own descriptor, so that no command in the loop
# can take rows from it; the count shows that every row ran.
ends_run=0
while read -r how <&7; do
  program_launcher=()
  [ "$how" != sigint ] || program_launcher=(env --default-signal=INT)
  start_program
  case $how in
    escape-then-sigterm)
      # Without keys' pause after the key, in which the program would end.
      xdotool key Escape
      while kill -TERM "$program_pid" 2>/dev/null; do sleep 0.001; done
      ;;
    sigterm) kill -TERM "$program_pid" ;;
    # This script's background jobs have SIGINT ignored; Ctrl+C in a
    # terminal reaches a program that has it as its default.
    sigint) kill -INT "$program_pid" ;;
    # XDestroyWindow by another client, without a close request.
    windowclose) xdotool windowclose "$window" ;;
  esac
  expect_exit_zero "$how"
  ends_run=$((ends_run + 1))
done 7<<'ENDS'
escape-then-sigterm
escape-then-sigterm
escape-then-sigterm
escape-then-sigterm
escape-then-sigterm
sigterm
sigint
windowclose
windowclose
ENDS
[ "$ends_run" -eq 9 ] || fail "only $ends_run of the 9 ends ran"
program_launcher=()

# A signal that was ignored when the program started stays ignored: SIGHUP
# under nohup, SIGINT in the background of this non-interactive shell. The
# kernel's account of the process shows which signals it catches and which
# it ignores; the window stays, still converts, and Escape still ends it.
# Its bit in a mask of /proc/PID/status.
has_signal() {
  local mask
  mask=$(sed -n "s/^$1:\t//p" "/proc/$program_pid/status")
  (((0x$mask >> ($2 - 1)) & 1))
}
for how in nohup-sighup background-sigint; do
  case $how in
    nohup-sighup) program_launcher=(nohup) signal=HUP number=1 ;;
    background-sigint) program_launcher=() signal=INT number=2 ;;
  esac
  start_program
  has_signal SigIgn "$number" || fail "$how: SIG$signal is not ignored"
  ! has_signal SigCgt "$number" || fail "$how: SIG$signal is caught"
  has_signal SigCgt 15 || fail "$how: SIGTERM is not caught"
  kill -"$signal" "$program_pid"
  type_text 5
  keys Tab
  expect_equal "$how: mil after 5 mm" "$(focused_text)" "196.85"
  kill -0 "$program_pid" || fail "$how: the program has ended"
  xdotool search --onlyvisible --pid "$program_pid" --name 'mm <-> mil' >/dev/null ||
    fail "$how: the window is gone"
  keys Escape
  expect_exit_zero "Escape after $how"
done
program_launcher=()

# On a screen of 640x480 the stored position would put the mil field, the
# labels and the close button outside the screen: the window moves the least
# distance that brings its frame wholly inside, to the bottom right corner,
# with its size as it was.
x_session_stop
X_SESSION_SCREEN=640x480 x_session_start window-manager
program_environment=()
start_program
outer_size() {
  local extents left right top bottom
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"$extents"
  echo "$((362 + left + right)),$((163 + top + bottom))"
}
size=$(outer_size)
inside=$((640 - ${size%,*})),$((480 - ${size#*,}))
at_inside() { [ "$(outer_position)" = "$inside" ]; }
x_session_wait_for at_inside || fail "outer position on 640x480: $(outer_position), expected $inside"
echo "ok: outer position on 640x480 = '$inside' (frame $size)"
expect_equal "client size on 640x480" "$(client_size)" "362x163"
# The window still converts where it is.
type_text 5
expect_equal "mm on 640x480" "$(focused_text)" "5"
keys Escape
expect_exit_zero "Escape on 640x480"

# On a German layout AltGr types "@" (AltGr+Q) and "€" (AltGr+E), while Alt
# with a letter types nothing. Last, since the layout stays with the server.
start_program
setxkbmap de
keys alt+b ISO_Level3_Shift+q ISO_Level3_Shift+e
expect_equal "mm after Alt+B, AltGr+Q, AltGr+E" "$(focused_text)" "@€"
keys Escape
expect_exit_zero "Escape on a German layout"
