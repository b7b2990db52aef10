#!/usr/bin/python3
"""Archiving 1,000 real-sized titles into one ZIP archive, beside zip -9 -j of the same files.

The titles are the game music Debian ships in openttd-openmsx (31 real files of 5-60 KB),
imported under new names up to 1,000 titles with tvlib (set-up, not timed). tvlib export
writes them out again; those exported files are what zip -9 -j packs. Each round runs
"tvlib archive" (every title: exported from the library, written deflated at level 9, scratch
files removed; start-up included) and zip -9 -j one after the other into fresh archives; the
best of three rounds is printed for each, and their ratio.

usage: archive_bench.py TVLIB [COUNT]
"""
import glob
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

SOURCE = "/usr/share/games/openttd/baseset/openmsx/*.mid"
ROUNDS = 5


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


def timed(args):
    """Wall-clock seconds and the processor seconds (user + system) the process used."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(args, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if done.returncode != 0:
        sys.exit(f"{args[0]} failed (exit {done.returncode}): {done.stdout[:300]} {done.stderr[:300]}")
    return elapsed, cpu


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tvlib = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "in")
        lib = os.path.join(scratch, "lib")
        exported = os.path.join(scratch, "exported")
        for d in (source, lib, exported):
            os.makedirs(d)
        files = build_folder(source, count)
        imported = subprocess.run([tvlib, "--folder", lib, "import"] + files,
                                  capture_output=True, text=True)
        if imported.returncode != 0:
            sys.exit(f"import failed: {imported.stdout[:300]} {imported.stderr[:300]}")
        keys = [str(k) for k in range(1, count + 1)]
        export = subprocess.run([tvlib, "--folder", lib, "export", exported] + keys,
                                capture_output=True, text=True)
        if export.returncode != 0:
            sys.exit(f"export failed: {export.stdout[:300]} {export.stderr[:300]}")
        midis = sorted(glob.glob(os.path.join(exported, "*.mid")))
        total = sum(os.path.getsize(f) for f in midis)

        ours, theirs = [], []
        for round_ in range(ROUNDS):
            a = os.path.join(scratch, f"tvlib{round_}.zip")
            z = os.path.join(scratch, f"zip{round_}.zip")
            ours.append(timed([tvlib, "--folder", lib, "archive", a]))
            theirs.append(timed(["zip", "-q", "-9", "-j", z] + midis))
        with zipfile.ZipFile(a) as archive:
            if len(archive.namelist()) != count or archive.testzip() is not None:
                sys.exit("the archive does not hold every title intact")
        t_ours, t_zip = min(w for w, _ in ours), min(w for w, _ in theirs)
        c_ours, c_zip = min(c for _, c in ours), min(c for _, c in theirs)
        mb = total / 1e6
        print(f"{count} titles, {mb:.1f} MB, {total / count / 1024:.1f} KB a title on average; "
              f"best of {ROUNDS} rounds")
        print(f"{'':16}{'seconds':>9}{'cpu s':>7}{'titles/s':>10}{'MB/s':>8}"
              f"{'archive/original':>18}")
        for name, t, c, path in (("tvlib archive", t_ours, c_ours, a),
                                 ("zip -9 -j", t_zip, c_zip, z)):
            print(f"{name:16}{t:9.2f}{c:7.2f}{count / t:10.0f}{mb / t:8.2f}"
                  f"{os.path.getsize(path) / total:18.3f}")
        print(f"tvlib archive / zip -9 -j: {t_ours / t_zip:.2f}x wall clock, "
              f"{c_ours / c_zip:.2f}x processor time")
        print("rounds (wall s, tvlib/zip): "
              + ", ".join(f"{o[0]:.2f}/{t[0]:.2f}" for o, t in zip(ours, theirs)))


if __name__ == "__main__":
    main()
