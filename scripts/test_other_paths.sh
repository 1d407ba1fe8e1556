#!/usr/bin/env bash
# Builds and tests the number core and the converter on the paths beside the
# x87 path of x86-64: the software path on x86-64 (MMMIL_SOFT_EXTENDED=ON),
# the software path on 64-bit ARM and the x87 path on 32-bit x86, the last two
# cross-built with Debian's cross compilers and tested under qemu-user. Every
# path checks its results against those recorded on the x87 path. Called by
# scripts/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"

jobs=$(nproc)

cmake -S . -B build/soft-extended -DCMAKE_BUILD_TYPE=Release -DMMMIL_BUILD_GUI=OFF \
  -DMMMIL_SOFT_EXTENDED=ON
cmake --build build/soft-extended -j"$jobs"
ctest --test-dir build/soft-extended --output-on-failure -j"$jobs"

for triplet in aarch64-linux-gnu i686-linux-gnu; do
  cmake -S . -B "build/$triplet" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMMMIL_BUILD_GUI=OFF
  cmake --build "build/$triplet" -j"$jobs"
  ctest --test-dir "build/$triplet" --output-on-failure -j"$jobs"
done
