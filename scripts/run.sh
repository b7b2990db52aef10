#!/usr/bin/env bash
# Installs what is missing, builds, installs the program into a folder of its own and starts it.
# The library lives beside the installed program, never inside the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
prefix="${TUNEVARIUM_HOME:-$HOME/.local/opt/Tunevarium}"

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_BUILD_TESTS=OFF -DTV_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
cmake --install build-release --prefix "$prefix" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$prefix/Tunevarium" "$@"
fi
exec "$prefix/Tunevarium" "$@"
