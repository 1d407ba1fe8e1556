#!/usr/bin/env bash
# The command line's speed, each ratio measured in one hyperfine run:
#  - start-up: "mmmil --mm 5" against /bin/true (goal: at most 2 times);
#  - the filter over 1,000,000 lines of "12345.67" against
#    mawk '{printf "%.2f\n", $1/0.0254}' (goal: at least 2 times as fast);
#  - the same over 1,000,000 different texts of that shape (seeded): a line
#    equal to the one before leaves the field as it is, as in the window, so
#    only different lines show the cost of a conversion.
#
#   bash bench/command_line/run.sh [BUILD]     (default build/release)
#
# Prints hyperfine's tables and the two ratios; the figures of the last run
# are kept in bench/command_line/results.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${COMMAND_LINE_BENCH_PACKAGES[@]}"

build=${1:-build/release}
program=$build/bin/mmmil
[ -x "$program" ] || { echo "build $program first (cmake --build $build --target mmmil_command)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
yes 12345.67 | head -n 1000000 >"$work/lines.txt"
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

ratio() {  # json: means and the ratio of the second over the first, then the same of the minima
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]
print("%.2f %.2f %.2f %.2f %.2f %.2f" % (r[0]["mean"]*1e3, r[1]["mean"]*1e3, r[1]["mean"]/r[0]["mean"],
      r[0]["min"]*1e3, r[1]["min"]*1e3, r[1]["min"]/r[0]["min"]))' "$1"
}
read -r t_true t_mm start_ratio m_true m_mm start_min_ratio < <(ratio "$work/start.json")
read -r t_ours t_mawk filter_ratio m_ours m_mawk filter_min_ratio < <(ratio "$work/filter.json")
read -r v_ours v_mawk varied_ratio n_ours n_mawk varied_min_ratio < <(ratio "$work/varied.json")
{
  echo "$(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); hyperfine mean (fastest run)"
  printf 'start-up: /bin/true %.2f (%.2f) ms, mmmil --mm 5 %.2f (%.2f) ms: %.2f (%.2f) times /bin/true; goal <= 2\n' \
    "$t_true" "$m_true" "$t_mm" "$m_mm" "$start_ratio" "$start_min_ratio"
  printf 'filter, 1,000,000 lines: mmmil %.1f (%.1f) ms, mawk %.1f (%.1f) ms: mawk takes %.2f (%.2f) times as long; goal >= 2\n' \
    "$t_ours" "$m_ours" "$t_mawk" "$m_mawk" "$filter_ratio" "$filter_min_ratio"
  printf 'filter, 1,000,000 different texts: mmmil %.1f (%.1f) ms, mawk %.1f (%.1f) ms: mawk takes %.2f (%.2f) times as long\n' \
    "$v_ours" "$n_ours" "$v_mawk" "$n_mawk" "$varied_ratio" "$varied_min_ratio"
} | tee bench/command_line/results.txt
