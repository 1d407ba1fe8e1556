# shellcheck shell=bash
# An X session of its own for one test, sourced by the tests' bash scripts:
#
#   source tests/x_session.sh
#   x_session_start [window-manager]
#   x_session_wait_for COMMAND...
#
# x_session_start starts Xvfb (1280x1024, or the WIDTHxHEIGHT of
# X_SESSION_SCREEN; 24 bits, 96 pixels per inch) on a display that the
# server picks itself once it accepts clients, so sessions run side by side,
# and with "window-manager" the openbox window manager on it; it returns
# once the window manager runs, with DISPLAY set. Everything
# it started is stopped, and its scratch directory removed, by
# x_session_stop, which runs when the script exits (a script with an exit
# trap of its own calls it from there).
#
# Every wait of the window tests on a condition (x_session_wait_for, the
# waits of the scripts that source this one, and those of a test that runs
# under "x_session.sh run") gives up after MMMIL_WAIT_SECONDS, 60 seconds:
# a first start of a Windows program in a fresh Wine prefix on a loaded
# machine takes half a minute.
#
# Run as a program, it starts a session and runs a command in it:
#
#   x_session.sh run [window-manager] COMMAND...
#
# and returns the command's exit code.

export MMMIL_WAIT_SECONDS=60

X_SESSION_DIR=
X_SESSION_PIDS=()

x_session_fail() {
  echo "x_session: $*" >&2
  exit 1
}

# Runs COMMAND until it succeeds, for at most MMMIL_WAIT_SECONDS; returns 1
# when it never does.
x_session_wait_for() {
  local deadline=$((SECONDS + MMMIL_WAIT_SECONDS))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

x_session_window_manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

x_session_start() {
  local manager=${1-}
  [ -z "$manager" ] || [ "$manager" = window-manager ] ||
    x_session_fail "unknown option $manager"
  command -v Xvfb >/dev/null || x_session_fail "Xvfb is not installed"
  X_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/mmmil-x.XXXXXX")
  [ -n "$(trap -p EXIT)" ] || trap x_session_stop EXIT
  # A test stopped by CTest's time-out or by hand still cleans up.
  trap 'exit 143' TERM INT HUP
  # With -displayfd and no display number, the server takes the first free
  # display and writes its number once it accepts clients.
  local ready=$X_SESSION_DIR/display number=''
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 "${X_SESSION_SCREEN:-1280x1024}x24" -nolisten tcp -noreset -dpi 96 \
    3>"$ready" >"$X_SESSION_DIR/xvfb.log" 2>&1 &
  X_SESSION_PIDS+=($!)
  read -r -t "$MMMIL_WAIT_SECONDS" number <"$ready" || true
  [ -n "$number" ] || x_session_fail "Xvfb did not start: $(cat "$X_SESSION_DIR/xvfb.log")"
  export DISPLAY=":$number"
  [ -n "$manager" ] || return 0
  command -v xprop >/dev/null || x_session_fail "xprop is not installed"
  openbox --sm-disable >"$X_SESSION_DIR/openbox.log" 2>&1 &
  X_SESSION_PIDS+=($!)
  if ! x_session_wait_for x_session_window_manager_runs; then
    local state=running
    kill -0 "${X_SESSION_PIDS[-1]}" 2>/dev/null || state=ended
    x_session_fail "openbox ($state) did not start on $DISPLAY: $(cat "$X_SESSION_DIR/openbox.log")"
  fi
}

# Stops the session's processes, last started first, and keeps the exit
# status of the script.
x_session_stop() {
  local status=$? pid i
  for ((i = ${#X_SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${X_SESSION_PIDS[$i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  X_SESSION_PIDS=()
  [ -z "$X_SESSION_DIR" ] || rm -rf "$X_SESSION_DIR"
  X_SESSION_DIR=
  return $status
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ "${1-}" = run ] || x_session_fail "usage: x_session.sh run [window-manager] COMMAND..."
  shift
  if [ "${1-}" = window-manager ]; then
    shift
    x_session_start window-manager
  else
    x_session_start
  fi
  # In the background, so that a TERM from CTest's time-out ends the session
  # at once, the command with it.
  "$@" &
  X_SESSION_PIDS+=($!)
  status=0
  wait "$!" || status=$?
  exit "$status"
fi
