#!/usr/bin/env bash
# Start-up, memory and keystroke cost of mmmil's window against minimal Qt 6
# programs with the same widgets, all built in this run (Release).
#
#   bash bench/gui/run_gui_bench.sh [ROUNDS]
#
# Start-up: from just before exec to the window mapped, and to its mil field
# painted (a pixel of its silver background on the screen), under Xvfb
# (tests/x_session.sh) without a window manager; resident
# memory 300 ms after that. The two programs start in turn, ROUNDS times each
# (default 21); the medians are compared.
# On Wayland: from just before exec to the first frame committed (a surface's
# commit with a buffer attached) under weston's headless backend, and
# resident memory 300 ms after that, with the number of graphics drivers
# mapped (Mesa's dri/ drivers and its EGL library); the minimal program runs
# with Qt's own frame, as a bare Qt program does, and with it turned off.
# Keystrokes: mean time of one keystroke with repainting, offscreen, ROUNDS
# runs of each program in turn; the medians are compared.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}" xvfb libx11-dev weston qt6-wayland

rounds=${1:-21}
build=build/bench-gui
cmake -S bench/gui -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target mmmil mmmil_command minimal_window startup_probe wayland_probe \
  keystroke_bench \
  >/dev/null

work=$(mktemp -d)
source tests/x_session.sh
weston_pid=
cleanup() {
  [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true
  x_session_stop
  rm -rf "$work"
}
trap cleanup EXIT
x_session_start

# weston on a socket of its own, for the Wayland figures.
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime weston --backend=headless-backend.so --use-pixman --width=1280 \
  --height=1024 --socket=mmmil-bench --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$work/runtime/mmmil-bench" ] && break; sleep 0.1; done
[ -S "$work/runtime/mmmil-bench" ] || { cat "$work/weston.log"; exit 1; }
on_wayland() {
  env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=mmmil-bench QT_QPA_PLATFORM=wayland \
    LC_ALL=C.UTF-8 "$@"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A pixel of the mil field's silver background, on a screen without a window
# manager (the client area at 300, 322).
probe=("$build/startup_probe" 550 422 c0c0c0)
# The program a user starts, which starts the window program; and the window
# program started directly, to show what starting it through bin/mmmil costs.
mmmil=$build/bin/mmmil
window=$build/libexec/mmmil/mmmil
minimal=$build/minimal_window
for program in "$mmmil" "$window" "$minimal"; do "${probe[@]}" "$program" >/dev/null; done  # warm caches
for round in $(seq "$rounds"); do
  LC_ALL=C.UTF-8 "${probe[@]}" "$mmmil" >>"$work/mmmil.txt"
  LC_ALL=C.UTF-8 "${probe[@]}" "$window" >>"$work/window.txt"
  LC_ALL=C.UTF-8 "${probe[@]}" "$minimal" >>"$work/minimal.txt"
done
wprobe=$build/wayland_probe
for program in "$mmmil" "$minimal"; do on_wayland "$wprobe" "$program" >/dev/null; done  # warm caches
for round in $(seq "$rounds"); do
  on_wayland "$wprobe" "$mmmil" >>"$work/wl_mmmil.txt"
  on_wayland "$wprobe" "$minimal" >>"$work/wl_minimal.txt"
  on_wayland env QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$wprobe" "$minimal" >>"$work/wl_bare.txt"
done
for round in $(seq "$rounds"); do
  "$build/keystroke_bench" mmmil 2000 >>"$work/keys_mmmil.txt"
  "$build/keystroke_bench" minimal 2000 >>"$work/keys_minimal.txt"
done

minimum() { sort -g | head -n 1; }

report() {  # name column file_mmmil file_minimal unit
  local ours theirs ours_min theirs_min
  ours=$(awk -v c="$2" '{ print $c }' "$3" | median)
  theirs=$(awk -v c="$2" '{ print $c }' "$4" | median)
  ours_min=$(awk -v c="$2" '{ print $c }' "$3" | minimum)
  theirs_min=$(awk -v c="$2" '{ print $c }' "$4" | minimum)
  awk -v n="$1" -v a="$ours" -v b="$theirs" -v c="$ours_min" -v d="$theirs_min" -v u="$5" \
    'BEGIN { printf "%-27s %9.2f %9.2f %-3s ratio %.3f   best %9.2f %9.2f ratio %.3f\n",
             n, a, b, u, a / b, c, d, c / d }'
}
echo "$rounds rounds each; medians: mmmil, minimal Qt, ratio; best: mmmil, minimal Qt, ratio"
report "exec to window mapped" 1 "$work/mmmil.txt" "$work/minimal.txt" ms
report "exec to window painted" 2 "$work/mmmil.txt" "$work/minimal.txt" ms
report "CPU time to painted" 5 "$work/mmmil.txt" "$work/minimal.txt" ms
report "resident memory" 3 "$work/mmmil.txt" "$work/minimal.txt" KiB
report "one keystroke (offscreen)" 1 "$work/keys_mmmil.txt" "$work/keys_minimal.txt" us
echo "on Wayland (weston, headless), mmmil against minimal Qt with Qt's frame:"
report "exec to first frame" 1 "$work/wl_mmmil.txt" "$work/wl_minimal.txt" ms
report "resident memory" 2 "$work/wl_mmmil.txt" "$work/wl_minimal.txt" KiB
echo "on Wayland, mmmil against minimal Qt with Qt's frame turned off:"
report "exec to first frame" 1 "$work/wl_mmmil.txt" "$work/wl_bare.txt" ms
report "resident memory" 2 "$work/wl_mmmil.txt" "$work/wl_bare.txt" KiB
echo "resident memory of mmmil on Wayland against X11:"
awk -v a="$(awk '{ print $2 }' "$work/wl_mmmil.txt" | median)" \
    -v b="$(awk '{ print $3 }' "$work/mmmil.txt" | median)" \
  'BEGIN { printf "%-27s %9.2f %9.2f KiB ratio %.3f\n", "Wayland / X11", a, b, a / b }'
echo "graphics drivers mapped on Wayland: mmmil $(awk '{ print $4 }' "$work/wl_mmmil.txt" | sort -u | tr '\n' ' ')," \
  "minimal Qt $(awk '{ print $4 }' "$work/wl_minimal.txt" | sort -u | tr '\n' ' ')," \
  "with its frame off $(awk '{ print $4 }' "$work/wl_bare.txt" | sort -u | tr '\n' ' ')"
echo "exit codes on Wayland on SIGTERM: $(awk '{ print $3 }' "$work/wl_mmmil.txt" | sort -u | tr '\n' ' ')"
echo "started through bin/mmmil against the window program started directly:"
report "exec to window painted" 2 "$work/mmmil.txt" "$work/window.txt" ms
report "CPU time to painted" 5 "$work/mmmil.txt" "$work/window.txt" ms
echo "exit codes of mmmil on SIGTERM: $(awk '{ print $4 }' "$work/mmmil.txt" | sort -u | tr '\n' ' ')"
