#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# The MIDI reader and the version reader of plug-in libraries take files from anywhere: their
# tests also run under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of
# their own.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON \
  -DTV_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs" --target midi_tests shell_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-sanitize/tests/midi/midi_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-sanitize/tests/shell/shell_tests --gtest_filter='PeVersion*'

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
