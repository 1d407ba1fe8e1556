#!/usr/bin/env bash
# Starts mmmil's window. The first time, installs what is missing (Debian 12,
# as root or through sudo) and builds the program in build/run; later it
# starts at once, rebuilding only when a source is newer than the program.
# Needs a display (an X11 or Wayland session).
set -euo pipefail
cd "$(dirname "$0")/.."

program=build/run/bin/mmmil
window_program=build/run/libexec/mmmil/mmmil

# Says what is missing when there is no display to open the window on,
# instead of letting the window toolkit abort.
check_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" != "$socket" ] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
    [ -S "$socket" ] && return 0
  fi
  if [ -n "${DISPLAY:-}" ]; then
    # A local display (":0", ":1.0", "unix:0") has its socket in
    # /tmp/.X11-unix; a remote one cannot be checked here.
    local number=${DISPLAY#*:}
    number=${number%%.*}
    case $DISPLAY in
      :* | unix:*) [ -S "/tmp/.X11-unix/X$number" ] && return 0 ;;
      *) return 0 ;;
    esac
    echo "mmmil needs a display: no X server answers on DISPLAY=$DISPLAY." >&2
  else
    echo "mmmil needs a display: run this inside a desktop session (DISPLAY is not set)." >&2
  fi
  echo "Start it from a terminal of your desktop session, or over ssh with 'ssh -X'." >&2
  exit 1
}

# True when the program is missing or some source is newer than it.
needs_build() {
  [ -x "$program" ] && [ -x "$window_program" ] || return 0
  [ -n "$(find CMakeLists.txt CMakePresets.json cmake src packaging -newer "$window_program" -print -quit)" ]
}

check_display
if needs_build; then
  source scripts/packages.sh
  ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}"
  # The preset "run" of CMakePresets.json, in which a warning is an error.
  cmake --preset run >/dev/null
  cmake --build --preset run -j"$(nproc)"
  # The linker may leave the programs as old as their newest input.
  touch "$program" "$window_program"
fi
exec "$program"
