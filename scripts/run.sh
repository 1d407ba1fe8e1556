#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root or through sudo), builds mmmil
# and starts its window. Needs a display (an X11 or Wayland session).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "mmmil needs a display: run this inside a desktop session (DISPLAY is not set)." >&2
  exit 1
fi

cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DMMMIL_BUILD_TESTS=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target mmmil
exec build/run/src/main_window/mmmil
