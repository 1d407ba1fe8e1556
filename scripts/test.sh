#!/usr/bin/env bash
# Builds mmmil and runs every test: the release build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a regression run of
# the fuzz targets (clang's libFuzzer) over their seed corpora, then the
# Windows build (mingw-w64) with its tests under Wine. Installs any missing
# Debian packages first. Needs no display: the window tests use Qt's offscreen
# platform, and the X11 session test and the Wine window tests start their own
# X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}" "${GUI_TEST_PACKAGES[@]}" \
  "${FUZZ_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMMMIL_BUILD_BENCH=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

# The sanitizer build includes the window: the toolkit's object lifetimes are
# what it checks best. Leaks that LeakSanitizer finds inside system libraries
# under Qt are suppressed by name, nothing else.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMMMIL_SANITIZE=ON
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# Each fuzz target runs every seed, then a fixed number of mutations from a
# fixed seed: a regression run, not a time-boxed search. New inputs go to a
# scratch directory, never into the seed corpus.
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMMMIL_BUILD_FUZZ=ON -DMMMIL_BUILD_TESTS=OFF
cmake --build build/fuzz -j"$jobs"
for target in number_text converter; do
  work="build/fuzz/regression/$target"
  log="build/fuzz/$target.log"
  rm -rf "$work"
  mkdir -p "$work"
  if ! "build/fuzz/fuzz/${target}_fuzzer" -seed=1 -runs=20000 -artifact_prefix=build/fuzz/ \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    cat "$log"
    echo "The fuzz target ${target}_fuzzer failed; the input is in build/fuzz/." >&2
    exit 1
  fi
  echo "${target}_fuzzer: $(tail -n 1 "$log")"
done

cmake --preset windows
cmake --build build/windows -j"$jobs"
ctest --test-dir build/windows --output-on-failure -j"$jobs"

# The software path, and the core on 64-bit ARM and 32-bit x86 under qemu-user.
bash scripts/test_other_paths.sh
