#!/usr/bin/env bash
# Builds mmmil and runs every test: the release build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a regression run of
# the fuzz targets (clang's libFuzzer) over their seed corpora, then the
# Windows build (mingw-w64) with its tests under Wine. Every build uses a CI
# preset of CMakePresets.json, in which a compiler warning fails the build.
# Installs any missing Debian packages first. Needs no display: the window
# tests use Qt's offscreen platform, and the X11 session test and the Wine
# window tests start their own X servers.
#
# Each stage prints its time when it ends ("stage NAME: N s"), and a summary
# of all of them follows at the end, also when a stage fails. A new stage is a
# function run through `stage NAME FUNCTION`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=$(nproc)

stage_names=()
stage_seconds=()

# Runs the command, then prints and records how long it took.
stage() {
  local name=$1
  shift
  echo "=== stage $name"
  local start=$SECONDS
  "$@"
  local took=$((SECONDS - start))
  echo "stage $name: $took s"
  stage_names+=("$name")
  stage_seconds+=("$took")
}

# Prints every finished stage's time and the total, when the script ends.
print_stage_summary() {
  local status=$?
  echo "=== stage times"
  local i
  for i in "${!stage_names[@]}"; do
    printf '  %-18s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf '  %-18s %5d s\n' "total" "$SECONDS"
  [ "$status" -eq 0 ] || echo "failed after the stages above (exit code $status)"
  if [ -n "${ports_pid:-}" ] && kill -0 "$ports_pid" 2>/dev/null; then
    kill -- -"$ports_pid" 2>/dev/null || true
  fi
}
trap print_stage_summary EXIT

install_packages() {
  ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}" "${GUI_TEST_PACKAGES[@]}" \
    "${FUZZ_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}" \
    "${PACKAGING_TEST_PACKAGES[@]}" "${CROSS_PACKAGES[@]}" "${WEB_PACKAGES[@]}" \
    "${WEB_TEST_PACKAGES[@]}"
}

# The ports (the core and the converter cross-built for 64-bit ARM, 32-bit ARM
# and IBM Z, big-endian, with their tests under qemu-user; scripts/test_ports.sh
# alone runs all six) build and run at the lowest priority beside the other
# stages, on the processor time that those leave idle while they wait on X
# servers, Wine and the tests' own deadlines. The last stage waits for them.
ports_log=build/ports.log
start_ports() {
  mkdir -p build
  # A process group of their own (set -m), so that a failing stage ends them
  # all by its id; the same session, since the kernel shares the processor
  # between sessions alike (autogroups) whatever their priority.
  set -m
  nice -n 19 bash scripts/test_ports.sh aarch64 armhf s390x >"$ports_log" 2>&1 &
  ports_pid=$!
  set +m
  ports_start=$SECONDS
}

wait_for_ports() {
  local status=0
  wait "$ports_pid" || status=$?
  cat "$ports_log"
  echo "the ports ran beside the other stages for $((SECONDS - ports_start)) s"
  return "$status"
}

# Configures and builds a preset.
build_preset() {
  cmake --preset "$1" --log-level=WARNING
  cmake --build --preset "$1" -j"$jobs"
}

test_preset() {
  ctest --preset "$1" -j"$jobs"
}

# Each fuzz target runs every seed, then a fixed number of mutations from a
# fixed seed: a regression run, not a time-boxed search. New inputs go to a
# scratch directory, never into the seed corpus. run_fuzz_targets BUILD TARGET...
# runs the named targets of one fuzz build.
run_fuzz_targets() {
  local build=$1 target work log
  shift
  for target in "$@"; do
    work="$build/regression/$target"
    log="$build/$target.log"
    rm -rf "$work"
    mkdir -p "$work"
    if ! "$build/fuzz/${target}_fuzzer" -seed=1 -runs=20000 -artifact_prefix="$build/" \
      "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
      cat "$log"
      echo "The fuzz target ${target}_fuzzer failed; the input is in $build/." >&2
      return 1
    fi
    echo "$build: ${target}_fuzzer: $(tail -n 1 "$log")"
  done
}

# Every target checks number_text against the x87 of the machine; the
# differential one compares reading, rendering and conversion bit for bit.
run_all_fuzz_targets() {
  run_fuzz_targets build/fuzz number_text converter differential
}

stage packages install_packages
start_ports

stage release-build build_preset ci-release
stage release-tests test_preset ci-release

# The sanitizer build includes the window: the toolkit's object lifetimes are
# what it checks best.
stage sanitize-build build_preset ci-sanitize
stage sanitize-tests test_preset ci-sanitize

# The fuzz targets exercise the number core and the converter only, so the
# fuzz builds leave out the toolkit and the program.
stage fuzz-build build_preset ci-fuzz
stage fuzz-run run_all_fuzz_targets

stage windows-build build_preset ci-windows
stage windows-tests test_preset ci-windows

# The page for web browsers, in headless Chromium, against the release
# build's command line; Debian's Python, which has Selenium.
stage web-build build_preset web
stage web-tests /usr/bin/python3 tests/web/test_page.py build/web/site build/release/bin/mmmil

# The Debian package, built anew by dpkg-buildpackage with its plain tests,
# the Debian source package, the Windows installer and the portable zip from
# build/windows above, and their tests (lintian, the installed metadata, the
# program from each package on its own X server).
# The Debian package's build leaves out its tests (DEB_BUILD_OPTIONS=nocheck,
# as Debian's builders spell it): they are the release tests above, on the
# same sources. Built from the source package, it runs them.
stage packages-build env DEB_BUILD_OPTIONS=nocheck bash scripts/package.sh
stage packages-tests bash tests/packaging/test_packages.sh

stage ports wait_for_ports
