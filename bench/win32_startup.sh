#!/usr/bin/env bash
# Size and start-up of the Windows program (figures, not a test):
#
#   bash bench/win32_startup.sh [ROUNDS]
#
# Builds the windows preset if needed, prints the size of the stripped
# mmmil.exe against its 300 KB budget, then starts mmmil.exe and a minimal
# Win32 program (bench/win32/minimal_window.cc, one window) side by side under
# Wine in Xvfb, with one running wineserver, in alternating rounds. Each
# start-up is measured inside Wine by window_probe.exe, from CreateProcess
# until the program's window is shown and the program waits for input; the
# window is then closed. Prints the medians and their ratio (goal: within
# 10%).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-21}

build=build/windows
# The reference program is built with the benchmarks only.
cmake --preset windows -DMMMIL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target mmmil minimal_window window_probe >/dev/null
mmmil=$build/src/main_window/mmmil.exe
minimal=$build/bench/win32/minimal_window.exe
probe=$build/tests/wine/window_probe.exe

size=$(stat -c %s "$mmmil")
budget=$((300 * 1024))
printf 'mmmil.exe: %d bytes (%.1f KB), budget 300 KB: %s\n' "$size" "$(awk "BEGIN { print $size / 1024 }")" \
  "$([ "$size" -lt "$budget" ] && echo within || echo OVER)"
printf 'minimal_window.exe: %d bytes\n' "$(stat -c %s "$minimal")"

source tests/wine/wine_session.sh
wine_session_start display
# The probe stays up through all the rounds, so one wineserver serves every
# start, as on a desktop where Wine is already running. A first start of each
# loads the DLLs into the page cache.
wine "$probe" startup 2 "Minimal window" "$minimal" "mm <-> mil" "$mmmil" >/dev/null

samples=$(wine "$probe" startup "$rounds" "Minimal window" "$minimal" "mm <-> mil" "$mmmil" |
  tr -d '\r')
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
minimum() { sort -g | head -1; }
quartiles() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f to %.1f", v[int(NR / 4) + 1], v[int(3 * NR / 4) + 1] }'; }
times_of() { awk -v p="$1" '$2 == p { print $3 }' <<<"$samples"; }
# The ratio within each round, where both programs met the same load.
ratio=$(awk '{ t[$1, $2] = $3 } END { for (r = 0; (r, 0) in t; r++) print t[r, 1] / t[r, 0] }' \
  <<<"$samples" | median)
printf 'start-up under Wine, %d rounds (ms from CreateProcess to the shown, idle window):\n' \
  "$rounds"
printf '                         median  quartiles        fastest\n'
for program in 0 1; do
  printf '  %-21s %7.1f  %-15s  %7.1f\n' "$([ "$program" = 0 ] && echo "minimal Win32 program" || echo mmmil.exe)" \
    "$(times_of $program | median)" "$(times_of $program | quartiles)" "$(times_of $program | minimum)"
done
printf '  mmmil / minimal: median of the rounds'"'"' ratios %.3f, fastest to fastest %.3f (goal: at most 1.100)\n' \
  "$ratio" "$(awk "BEGIN { print $(times_of 1 | minimum) / $(times_of 0 | minimum) }")"
# The machine's load, which the figures above depend on.
printf '  load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
