#!/usr/bin/env bash
# Cross-builds the number core and the converter with their tests for other
# processors and runs the tests under qemu-user: scripts/test_ports.sh [ARCH...]
# with ARCH among aarch64, armhf, i686, riscv64, ppc64el and s390x (all six
# when none is named). Each uses the CMake preset of its name (Debian's cross
# compiler, warnings as errors, no window) and checks, among the rest, every
# result against those recorded from the x87. Prints each port's build and
# test time. Called by scripts/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

all=(aarch64 armhf i686 riscv64 ppc64el s390x)
ports=("$@")
[ ${#ports[@]} -gt 0 ] || ports=("${all[@]}")
for port in "${ports[@]}"; do
  case " ${all[*]} " in
    *" $port "*) ;;
    *) echo "unknown port '$port'; the ports are: ${all[*]}" >&2; exit 2 ;;
  esac
done

ensure_packages "${CORE_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"

jobs=$(nproc)
times=()
for port in "${ports[@]}"; do
  echo "=== port $port"
  start=$SECONDS
  cmake --preset "$port" --log-level=WARNING
  cmake --build --preset "$port" -j"$jobs"
  built=$SECONDS
  ctest --preset "$port" -j"$jobs"
  times+=("$(printf '  %-8s build %4d s, tests %4d s' "$port" $((built - start)) $((SECONDS - built)))")
done
echo "=== port times"
printf '%s\n' "${times[@]}"
