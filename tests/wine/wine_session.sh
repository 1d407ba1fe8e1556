# shellcheck shell=bash
# A Wine session for one test, to be sourced by a bash script:
#
#   source tests/wine/wine_session.sh
#   wine_session_start [display]
#
# It makes a fresh Wine prefix in a temporary directory (without the Mono and
# Gecko installers, with Wine's debug output off), and with "display" it also
# starts Xvfb on a free display that the server picks itself, and openbox on
# it, with Wine drawing the windows' frames itself; it returns once the window
# manager runs, with DISPLAY set. Sessions therefore run side by side.
# Everything it started is stopped, and the temporary directory removed, when
# the script exits. Functions: wine_session_start, wine_session_stop,
# wine_session_wait_for COMMAND..., wine_reg_set KEY NAME VALUE.

WINE_SESSION_DIR=
WINE_SESSION_PIDS=()

wine_session_fail() {
  echo "wine_session: $*" >&2
  exit 1
}

wine_session_start() {
  local display=${1-}
  [ -z "$display" ] || [ "$display" = display ] || wine_session_fail "unknown option $display"
  command -v wine >/dev/null || wine_session_fail "wine is not installed"
  WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/mmmil-wine.XXXXXX")
  trap wine_session_stop EXIT
  # A test stopped by CTest's time-out or by hand still cleans up.
  trap 'exit 143' TERM INT HUP
  export WINEPREFIX=$WINE_SESSION_DIR/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEARCH

  if [ -n "$display" ]; then
    wine_session_start_display
  else
    unset DISPLAY
  fi

  wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1 ||
    wine_session_fail "wineboot failed: $(cat "$WINE_SESSION_DIR/wineboot.log")"
  if [ -n "$display" ]; then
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

# Runs COMMAND until it succeeds, for at most 60 seconds; returns 1 when it
# never does.
wine_session_wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

wine_session_window_manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

wine_session_start_display() {
  command -v Xvfb >/dev/null || wine_session_fail "Xvfb is not installed"
  command -v xprop >/dev/null || wine_session_fail "xprop is not installed"
  # With -displayfd and no display number, the server takes the first free
  # display and writes its number once it accepts clients.
  local ready=$WINE_SESSION_DIR/display number=''
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
    3>"$ready" >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_PIDS+=($!)
  read -r -t 30 number <"$ready" || true
  [ -n "$number" ] || wine_session_fail "Xvfb did not start: $(cat "$WINE_SESSION_DIR/xvfb.log")"
  export DISPLAY=":$number"
  openbox --sm-disable >"$WINE_SESSION_DIR/openbox.log" 2>&1 &
  WINE_SESSION_PIDS+=($!)
  if ! wine_session_wait_for wine_session_window_manager_runs; then
    local state=running
    kill -0 "${WINE_SESSION_PIDS[-1]}" 2>/dev/null || state=ended
    wine_session_fail "openbox ($state) did not start on $DISPLAY: $(cat "$WINE_SESSION_DIR/openbox.log")"
  fi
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
