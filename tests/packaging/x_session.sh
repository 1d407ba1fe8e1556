# shellcheck shell=bash
# An X server of its own for a package test: Xvfb on a display that the
# server picks itself (other X servers may run beside it), with the openbox
# window manager. Sourced; needs the caller's scratch directory in work.

x_server_pid=''
x_manager_pid=''

# Polls a command until it succeeds, for up to 20 seconds.
wait_for() {
  for _ in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: timed out waiting for: $*" >&2
  return 1
}

start_x_session() {
  mkfifo "${work:?}/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$work/displayfd" 2>"$work/xvfb.log" &
  x_server_pid=$!
  local number=''
  if ! read -r -t 20 number <"$work/displayfd" || [ -z "$number" ]; then
    cat "$work/xvfb.log" >&2
    echo "FAIL: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  x_manager_pid=$!
  wait_for sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
}

stop_x_session() {
  local pid
  for pid in "$x_manager_pid" "$x_server_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  x_manager_pid=''
  x_server_pid=''
}

# The window's outer rectangle, frame included: "X Y WIDTH HEIGHT".
outer_rectangle() {
  local window=$1 extents left right top bottom
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"$extents"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local x y
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  echo "$((x - left)) $((y - top)) $((WIDTH + left + right)) $((HEIGHT + top + bottom))"
}
