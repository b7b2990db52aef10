#!/usr/bin/env bash
# Resident memory of the running program with a library of 100,000 titles (40 categories,
# 5,000 performers, 20 albums) loaded, offscreen. Usage: bench/app/program_memory.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/prog" "$work/run" && chmod 700 "$work/run"
cp "$build/src/app/Tunevarium" "$work/prog/"
"$build/bench/lists/lists_bench" --write-library "$work/prog"

export XDG_RUNTIME_DIR="$work/run" HOME="$work" QT_QPA_PLATFORM=offscreen \
  QT_LOGGING_RULES="tunevarium.startup=true"
start=$(date +%s%N)
"$work/prog/Tunevarium" 2>"$work/log" &
pid=$!
until grep -q "deferred start-up complete" "$work/log"; do
  kill -0 "$pid" 2>/dev/null || { cat "$work/log"; exit 1; }
  sleep 0.05
done
ready=$(( ($(date +%s%N) - start) / 1000000 ))
sleep 1
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
printf 'start-up to library loaded (100,000 titles)  %6d ms\n' "$ready"
awk -v kb="$rss" 'BEGIN { printf "resident memory with the library loaded      %6.1f MB (goal: under 200 MB)\n", kb / 1024 }'
kill -TERM "$pid"; wait "$pid" || true
