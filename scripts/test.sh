#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# What reads files from anywhere or lays out bytes itself runs again under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own: the MIDI reader (with the fuzzer's
# corpus and past findings), the title store, the grid rows made from stored records, the ZIP
# reader and writer, the message bus, and the version reader of plug-in libraries.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON \
  -DTV_BUILD_BENCH=OFF -DTV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-sanitize -j "$jobs" --target midi_tests store_tests grid_model_tests zip_tests \
  platform_tests shell_tests
for suite in midi/midi_tests store/store_tests gridmodel/grid_model_tests zip/zip_tests \
  platform/platform_tests; do
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-sanitize/tests/$suite"
done
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-sanitize/tests/shell/shell_tests --gtest_filter='PeVersion*'

# The sequencer's audio thread against the control thread, under ThreadSanitizer. Races inside
# libraries built without it (OpenMP, PulseAudio) are suppressed in tests/playback/tsan.supp. Qt
# starts processes with clone() sharing the parent's memory, which ThreadSanitizer does not
# follow and which leaves its records of the parent's stack stale: the tests that start a
# process run in a second invocation, after every other test.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE_THREAD=ON \
  -DTV_BUILD_BENCH=OFF -DTV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target playback_tests
# The fallback tests hold the pace of a switched output to 20 ms, which the instrumented build
# cannot keep; the same switch runs here through the sound-server test.
starting='ManualSequencerTest.ARealTitleRendersToAudioForItsWholeLength:DesktopOutputTest.*'
for filter in "-$starting:OutputFallbackTest.*" "$starting"; do
  TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:suppressions=$PWD/tests/playback/tsan.supp \
    build-tsan/tests/playback/playback_tests --gtest_filter="$filter"
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
