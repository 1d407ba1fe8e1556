# shellcheck shell=bash
# A Wine session for one test, to be sourced by a bash script:
#
#   source tests/wine/wine_session.sh
#   wine_session_start [DISPLAY_NUMBER]
#
# It makes a fresh Wine prefix in a temporary directory (without the Mono and
# Gecko installers, with Wine's debug output off), and with a display number it
# also starts Xvfb on that display and openbox on it, with Wine drawing the
# windows' frames itself. Everything it started is stopped, and the temporary
# directory removed, when the script exits. Functions: wine_session_start,
# wine_session_stop, wine_reg_set KEY NAME VALUE.

WINE_SESSION_DIR=
WINE_SESSION_PIDS=()

wine_session_fail() {
  echo "wine_session: $*" >&2
  exit 1
}

wine_session_start() {
  local display_number=${1-}
  command -v wine >/dev/null || wine_session_fail "wine is not installed"
  WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/mmmil-wine.XXXXXX")
  trap wine_session_stop EXIT
  # A test stopped by CTest's time-out or by hand still cleans up.
  trap 'exit 143' TERM INT HUP
  export WINEPREFIX=$WINE_SESSION_DIR/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEARCH

  if [ -n "$display_number" ]; then
    wine_session_start_display "$display_number"
  else
    unset DISPLAY
  fi

  wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1 ||
    wine_session_fail "wineboot failed: $(cat "$WINE_SESSION_DIR/wineboot.log")"
  if [ -n "$display_number" ]; then
    # Wine draws caption, frame and system menu itself, as Windows does, in
    # its own fonts (package fonts-wine: Tahoma, Marlett for the caption
    # buttons, MS Sans Serif), which it finds in the system's font folder.
    wine_reg_set 'HKCU\Software\Wine\X11 Driver' Decorated N
    local fonts=/usr/share/wine/fonts
    if [ -d "$fonts" ]; then
      ln -sf "$fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
  fi
}

wine_session_start_display() {
  local number=$1
  if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
    wine_session_fail "display :$number is in use"
  fi
  command -v Xvfb >/dev/null || wine_session_fail "Xvfb is not installed"
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
    >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_PIDS+=($!)
  export DISPLAY=":$number"
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$number" ] && break
    sleep 0.05
  done
  [ -S "/tmp/.X11-unix/X$number" ] || wine_session_fail "Xvfb did not start on :$number"
  openbox --sm-disable >"$WINE_SESSION_DIR/openbox.log" 2>&1 &
  WINE_SESSION_PIDS+=($!)
}

# Sets a string value in the prefix's registry, through the running server.
wine_reg_set() {
  wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1 ||
    wine_session_fail "could not set $1\\$2"
}

wine_session_stop() {
  local status=$?
  if [ -n "${WINEPREFIX-}" ] && [ -d "$WINEPREFIX" ]; then
    # Only this session's own server: it ends every process of the prefix.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  local pid i
  for ((i = ${#WINE_SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${WINE_SESSION_PIDS[$i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  WINE_SESSION_PIDS=()
  [ -n "$WINE_SESSION_DIR" ] && rm -rf "$WINE_SESSION_DIR"
  WINE_SESSION_DIR=
  return $status
}
