# shellcheck shell=bash
# The helpers of the tests that drive a program in a session of its own
# (tests/x_session.sh, sourced here too): the session tests and the package
# tests source this file once. Each script sets work (its scratch directory)
# and program_pid (the program under test, or empty) before it calls these.

# shellcheck source=tests/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok: $*"; }

expect_equal() {
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
  ok "$1 = '$3'"
}

# Polls a command until it succeeds, within the sessions' deadline.
wait_for() {
  x_session_wait_for "$@" >/dev/null 2>&1 || fail "timed out waiting for: $*"
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Ends the program under test if it still runs, and waits for it.
stop_program() {
  if [ -n "${program_pid:-}" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
}

# What the scripts run at exit: the program, the X session and the scratch
# directory go.
session_cleanup() {
  stop_program
  x_session_stop
  rm -rf "$work"
}

# The focused field's whole text, through the clipboard.
clipboard_text=''
clipboard_taken() {
  clipboard_text=$(xclip -selection clipboard -o 2>/dev/null) && [ "$clipboard_text" != 'stale' ]
}
focused_text() {
  printf 'stale' | xclip -selection clipboard -i
  xdotool key --delay 40 ctrl+a ctrl+c
  x_session_wait_for clipboard_taken || fail "the focused field's text never reached the clipboard"
  printf '%s' "$clipboard_text"
}
