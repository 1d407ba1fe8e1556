#!/usr/bin/env bash
# Measures which lines and branches of the number core and the converter the
# tests reach: a debug build with GCC's coverage counters in build/coverage,
# the core's and the converter's tests, then gcovr's summary per file (lines,
# then branches; the branches that only exceptions take are left out).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${COVERAGE_PACKAGES[@]}"

build=build/coverage
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMMMIL_BUILD_GUI=OFF \
  -DCMAKE_CXX_FLAGS="--coverage -O0" -DCMAKE_EXE_LINKER_FLAGS=--coverage --log-level=WARNING
cmake --build "$build" -j"$(nproc)" --target number_text_tests converter_tests
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" -j"$(nproc)" -E 'CommandLine|FastMath' \
  --output-on-failure >/dev/null
filters=(--root . --filter 'src/number_text/' --filter 'src/converter/'
         --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${filters[@]}" "$build"
gcovr "${filters[@]}" --branches "$build"
