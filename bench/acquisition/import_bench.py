#!/usr/bin/python3
"""Silent import of 1,000 real-sized MIDI files from one folder, beside zip -9 of the same files.

The folder holds the game music Debian ships in openttd-openmsx (31 real files of 5-60 KB),
copied under new names up to 1,000 files. Each run imports the whole folder into a fresh
library with one tvlib process (start-up included) and checks every status is "OK"; zip -9
packs the same files into one archive, the floor set by deflation. Best of three runs each.

usage: import_bench.py TVLIB [COUNT]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = "/usr/share/games/openttd/baseset/openmsx/*.mid"


def build_folder(folder, count):
    real = [p for p in sorted(glob.glob(SOURCE)) if 5 * 1024 <= os.path.getsize(p) <= 60 * 1024]
    if not real:
        sys.exit(f"no real MIDI files of 5-60 KB match {SOURCE} (install openttd-openmsx)")
    files = []
    for i in range(count):
        src = real[i % len(real)]
        dst = os.path.join(folder, f"{i:04d}_{os.path.basename(src)}")
        shutil.copy(src, dst)
        files.append(dst)
    return files


def best_of(runs, action):
    best = None
    for _ in range(runs):
        elapsed = action()
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tvlib = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "in")
        os.makedirs(folder)
        files = build_folder(folder, count)
        total = sum(os.path.getsize(f) for f in files)

        def import_run():
            lib = tempfile.mkdtemp(dir=scratch)
            start = time.perf_counter()
            done = subprocess.run([tvlib, "--folder", lib, "import"] + files,
                                  capture_output=True, text=True)
            elapsed = time.perf_counter() - start
            statuses = [line.split("\t", 1)[0] for line in done.stdout.splitlines()]
            if done.returncode != 0 or statuses != ["OK"] * count:
                bad = [l for l in done.stdout.splitlines() if not l.startswith("OK\t")][:5]
                sys.exit(f"import failed (exit {done.returncode}): {bad} {done.stderr[:500]}")
            stored = os.path.getsize(os.path.join(lib, "Music.dat"))
            import_run.ratio = stored / total
            shutil.rmtree(lib)
            return elapsed

        def zip_run():
            archive = os.path.join(scratch, "all.zip")
            if os.path.exists(archive):
                os.remove(archive)
            start = time.perf_counter()
            subprocess.run(["zip", "-q", "-9", "-j", archive] + files, check=True)
            elapsed = time.perf_counter() - start
            zip_run.ratio = os.path.getsize(archive) / total
            return elapsed

        t_import = best_of(3, import_run)
        t_zip = best_of(3, zip_run)
        mb = total / 1e6
        print(f"{count} files, {mb:.1f} MB, {total / count / 1024:.1f} KB a file on average")
        print(f"{'':14}{'seconds':>9}{'files/s':>10}{'MB/s':>8}{'stored/original':>17}")
        for name, t, ratio in (("tvlib import", t_import, import_run.ratio),
                               ("zip -9", t_zip, zip_run.ratio)):
            print(f"{name:14}{t:9.2f}{count / t:10.0f}{mb / t:8.2f}{ratio:17.2f}")
        print(f"import / zip -9: {t_import / t_zip:.2f}x")


if __name__ == "__main__":
    main()
