# shellcheck shell=bash
# A Wine session for one test, to be sourced by a bash script:
#
#   source tests/wine/wine_session.sh
#   wine_session_start [display]
#
# It makes a fresh Wine prefix in a temporary directory (wine_prefix.sh, with
# Wine's debug output off), so that the session has a
# Wine server of its own; with "display" it also starts an X session of its
# own (tests/x_session.sh: Xvfb on a display that the server picks, with
# openbox), in which Wine draws the windows' frames itself. Sessions
# therefore run side by side. Everything it started is stopped, and the
# temporary directory removed, when the script exits. Functions:
# wine_session_start, wine_session_stop, wine_reg_set KEY NAME VALUE, and
# those of tests/x_session.sh.

source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"

WINE_SESSION_DIR=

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
    x_session_start window-manager
  else
    unset DISPLAY
  fi

  wine_prefix_make >"$WINE_SESSION_DIR/wineboot.log" 2>&1 ||
    wine_session_fail "the new prefix could not be made: $(cat "$WINE_SESSION_DIR/wineboot.log")"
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

# Sets a string value in the prefix's registry, through the running server.
# A failure says what reg.exe and Wine printed (its errors shown) and the
# exit code.
wine_reg_set() {
  local log=$WINE_SESSION_DIR/reg.log code=0
  WINEDEBUG=err+all wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >"$log" 2>&1 || code=$?
  [ "$code" -eq 0 ] ||
    wine_session_fail "could not set $1\\$2 (exit code $code): $(cat "$log")"
}

wine_session_stop() {
  local status=$?
  if [ -n "${WINEPREFIX-}" ] && [ -d "$WINEPREFIX" ]; then
    # Only this session's own server: it ends every process of the prefix.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  x_session_stop
  [ -z "$WINE_SESSION_DIR" ] || rm -rf "$WINE_SESSION_DIR"
  WINE_SESSION_DIR=
  return $status
}
