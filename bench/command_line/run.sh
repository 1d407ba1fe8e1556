#!/usr/bin/env bash
# The command line's speed, each ratio measured in one hyperfine run:
#  - start-up: "mmmil --mm 5" against /bin/true (goal: at most 2 times);
#  - the filter over 1,000,000 lines of "12345.67" against
#    mawk '{printf "%.2f\n", $1/0.0254}' (goal: at least 2 times as fast);
#  - the same over 1,000,000 different texts of that shape (seeded): a line
#    equal to the one before leaves the field as it is, as in the window, so
#    only different lines show the cost of a conversion;
#  - the filter's peak resident size (GNU time's maximum resident set size)
#    on 200 MB of zeros without a newline, on a 10 MB line of digits followed
#    by "5", and on 2 GB of /dev/zero (goal: under 64 MiB on any input).
#
#   bash bench/command_line/run.sh [BUILD]     (default build/release)
#
# Prints hyperfine's tables, the ratios and the peak sizes; the figures of
# the last run are kept in bench/command_line/results.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${COMMAND_LINE_BENCH_PACKAGES[@]}"

build=${1:-build/release}
program=$build/bin/mmmil
[ -x "$program" ] || { echo "build $program first (cmake --build $build --target mmmil_command)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mawk 'BEGIN { for (i = 0; i < 1000000; i++) print "12345.67" }' >"$work/lines.txt"
mawk 'BEGIN { srand(1); for (i = 0; i < 1000000; i++)
              printf "%d.%02d\n", int(rand() * 100000), int(rand() * 100) }' >"$work/varied.txt"

# mawk rounds doubles, not the window's values; say so when that shows.
for input in lines varied; do
  "$program" --mm --separator=. <"$work/$input.txt" >"$work/ours.txt"
  mawk '{printf "%.2f\n", $1/0.0254}' "$work/$input.txt" >"$work/mawk.txt"
  cmp -s "$work/ours.txt" "$work/mawk.txt" || echo "note: the outputs for $input.txt differ" >&2
done

hyperfine -N --warmup 20 --runs 300 --export-json "$work/start.json" \
  '/bin/true' "$program --mm 5"
hyperfine --warmup 2 --runs 15 --export-json "$work/filter.json" \
  "$program --mm --separator=. <$work/lines.txt" \
  "mawk '{printf \"%.2f\\n\", \$1/0.0254}' <$work/lines.txt"
hyperfine --warmup 2 --runs 15 --export-json "$work/varied.json" \
  "$program --mm --separator=. <$work/varied.txt" \
  "mawk '{printf \"%.2f\\n\", \$1/0.0254}' <$work/varied.txt"

# For a pair of commands: the means, the fastest runs and the mean CPU times
# (user and system) of both in ms, then the three ratios of the second over
# the first. On a loaded machine the CPU times are the steadiest.
ratio() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]
cpu = [x["user"] + x["system"] for x in r]
print(" ".join("%.2f" % v for v in (r[0]["mean"]*1e3, r[1]["mean"]*1e3, r[0]["min"]*1e3,
      r[1]["min"]*1e3, cpu[0]*1e3, cpu[1]*1e3, r[1]["mean"]/r[0]["mean"], r[1]["min"]/r[0]["min"],
      cpu[1]/cpu[0])))' "$1"
}
line() {  # title first second json goal
  local v
  read -r -a v < <(ratio "$4")
  printf '%s\n  %-14s mean %9.2f ms  fastest %9.2f ms  CPU %9.2f ms\n' "$1" "$2" "${v[0]}" "${v[2]}" "${v[4]}"
  printf '  %-14s mean %9.2f ms  fastest %9.2f ms  CPU %9.2f ms\n' "$3" "${v[1]}" "${v[3]}" "${v[5]}"
  printf '  ratio          mean %9.2f     fastest %9.2f     CPU %9.2f     (%s)\n' "${v[6]}" "${v[7]}" "${v[8]}" "$5"
}
# The peak resident size in KiB of the filter on the output of a shell
# command.
peak() {
  sh -c "$1" | /usr/bin/time -f %M -o "$work/peak.txt" "$program" --mm >/dev/null || true
  tail -n 1 "$work/peak.txt"  # after a line on a non-zero exit status
}
peaks=(
  "$(peak "head -c 200000000 /dev/zero | tr '\\0' 0")"
  "$(peak "head -c 10000000 /dev/zero | tr '\\0' 1; printf '\\n5\\n'")"
  "$(peak "head -c 2000000000 /dev/zero")"
)
{
  echo "$(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  line "start-up" /bin/true "mmmil --mm 5" "$work/start.json" "mmmil over /bin/true; goal <= 2"
  line "filter, 1,000,000 lines of 12345.67" mmmil mawk "$work/filter.json" \
    "mawk over mmmil; goal >= 2"
  line "filter, 1,000,000 different texts" mmmil mawk "$work/varied.json" "mawk over mmmil"
  echo "filter, peak resident size (goal < 65536 KiB)"
  printf '  %-40s %7s KiB\n' "200 MB of zeros, no newline" "${peaks[0]}" \
    "a 10 MB line, then 5" "${peaks[1]}" "2 GB of /dev/zero" "${peaks[2]}"
} | tee bench/command_line/results.txt
