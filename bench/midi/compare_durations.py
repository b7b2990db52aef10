#!/usr/bin/python3
"""Durations of a folder of real MIDI files: tvlib against mido and midicsv, side by side.

Builds a folder of about 200 real files (the game music sets Debian ships in openttd-openmsx
and planetblupi-music-midi, and abcmidi's example tunes converted by abc2midi; files are
repeated under new names to reach the count), then times (best of three runs):
  - tvlib duration on every file in one process (whole process, start-up included),
  - mido parsing every file and taking its length, in one process (import excluded),
  - midicsv run once per file,
and prints the ratios (mido is timed once: it takes over a minute).

usage: compare_durations.py TVLIB [FOLDER]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import mido

SOURCES = [
    ("/usr/share/games/openttd/baseset/openmsx/*.mid", 4),
    ("/usr/share/planetblupi/music/*.mid", 1),
]


def build_folder(folder):
    os.makedirs(folder, exist_ok=True)
    count = 0
    for pattern, copies in SOURCES:
        for path in sorted(glob.glob(pattern)):
            for copy in range(copies):
                count += 1
                shutil.copy(path, os.path.join(folder, f"{count:03d}-{os.path.basename(path)}"))
    with tempfile.TemporaryDirectory() as scratch:
        for abc in sorted(glob.glob("/usr/share/doc/abcmidi/examples/*.abc")):
            out = os.path.join(scratch, os.path.basename(abc)[:-4] + ".mid")
            subprocess.run(["abc2midi", abc, "-o", out], capture_output=True, check=False)
            if os.path.exists(out):
                for copy in range(6):
                    count += 1
                    shutil.copy(out, os.path.join(folder, f"{count:03d}-{os.path.basename(out)}"))
    return sorted(glob.glob(os.path.join(folder, "*.mid")))


def best_of(runs, action):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        action()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tvlib = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="tv-midi-folder-")
    files = build_folder(folder)
    size = sum(os.path.getsize(f) for f in files)
    print(f"folder: {folder}: {len(files)} files, {size / 1e6:.2f} MB")

    def run_tvlib():
        done = subprocess.run([tvlib, "duration", *files], capture_output=True, text=True,
                              check=True)
        assert len(done.stdout.splitlines()) == len(files)

    def run_mido():
        for f in files:
            mido.MidiFile(f).length

    def run_midicsv():
        for f in files:
            subprocess.run(["midicsv", f], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=False)

    t_tvlib = best_of(3, run_tvlib)
    t_mido = best_of(1, run_mido)  # over a minute a run
    t_midicsv = best_of(3, run_midicsv)
    print(f"tvlib duration, one process:   {t_tvlib * 1e3:9.1f} ms")
    print(f"mido parse + length:           {t_mido * 1e3:9.1f} ms")
    print(f"midicsv, one run per file:     {t_midicsv * 1e3:9.1f} ms")
    print(f"mido / tvlib:    {t_mido / t_tvlib:7.1f}x  (goal: at least 200x)")
    print(f"midicsv / tvlib: {t_midicsv / t_tvlib:7.1f}x  (goal: at least 5x)")


if __name__ == "__main__":
    main()
