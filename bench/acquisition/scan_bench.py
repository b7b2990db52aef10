#!/usr/bin/python3
"""The drive scan's walk beside find(1), then the import of what it found beside tvlib import.

Makes a tree of 100,000 files in 10,000 folders (100 folders of 100, ten files a folder), 1,000 of
them MIDI files with the spellings a disk holds (.mid, .MID, .midi), the rest other files.
The MIDI files are copies of the real game music Debian ships in openttd-openmsx when it is
installed, otherwise a small generated Standard MIDI File. With the tree warm in the page cache:
  1. walk_bench (the walk as a process) and `find DIR -iname '*.mid*'`, alternately, best of 7,
     in wall time and CPU time;
  2. `tvlib scan` of the tree (walk and import of the 1,000 files) and `tvlib import` of the same
     1,000 files, each into a fresh library, alternately, best of 5,
     in wall time and in CPU time (wall time follows the disk, which other work may share).

usage: scan_bench.py WALK_BENCH TVLIB
"""
import glob
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SOURCE = "/usr/share/games/openttd/baseset/openmsx/*.mid"
FOLDERS = 10_000
PER_FOLDER = 10
MIDI_EVERY = 100  # one MIDI file in every 100 files


def small_smf():
    track = b"".join(bytes([0, 0x90, 60, 100, 96, 0x80, 60, 0]) for _ in range(16)) + b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track


def build_tree(root):
    real = [open(p, "rb").read() for p in sorted(glob.glob(SOURCE))
            if 5 * 1024 <= os.path.getsize(p) <= 60 * 1024] or [small_smf()]
    spellings = (".mid", ".MID", ".midi")
    midi = []
    n = 0
    for top in range(FOLDERS // 100):
        for sub in range(100):
            folder = os.path.join(root, f"artist{top:03d}", f"album{sub:03d}")
            os.makedirs(folder)
            for i in range(PER_FOLDER):
                if n % MIDI_EVERY == 0:
                    path = os.path.join(folder, f"tune{i}{spellings[(n // MIDI_EVERY) % 3]}")
                    with open(path, "wb") as f:
                        f.write(real[(n // MIDI_EVERY) % len(real)])
                    midi.append(path)
                else:
                    with open(os.path.join(folder, f"file{i}.dat"), "wb") as f:
                        f.write(b"x" * 64)
                n += 1
    return midi


def timed(cmd):
    """Wall seconds and output; the process's CPU seconds (user + system) go to timed.cpu."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    timed.cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if done.returncode != 0:
        sys.exit(f"{cmd[0]} failed (exit {done.returncode}): {done.stderr[:500]}")
    return elapsed, done.stdout


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    walk_bench, tvlib = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        root = os.path.join(scratch, "tree")
        midi = build_tree(root)
        # Warm the page cache and check both count the same files.
        _, out = timed([walk_bench, root])
        _, found = timed(["find", root, "-iname", "*.mid*"])
        if out.split()[1] != str(len(midi)) or len(found.splitlines()) != len(midi):
            sys.exit(f"counts differ: walk {out.strip()}, find {len(found.splitlines())}, "
                     f"made {len(midi)}")
        t_walk = t_find = c_walk = c_find = None
        for _ in range(7):
            w, _ = timed([walk_bench, root])
            cw = timed.cpu
            f, _ = timed(["find", root, "-iname", "*.mid*"])
            cf = timed.cpu
            t_walk = w if t_walk is None else min(t_walk, w)
            t_find = f if t_find is None else min(t_find, f)
            c_walk = cw if c_walk is None else min(c_walk, cw)
            c_find = cf if c_find is None else min(c_find, cf)
        print(f"tree: {FOLDERS * PER_FOLDER} files in {FOLDERS + FOLDERS // 100 + 1} folders, "
              f"{len(midi)} MIDI")
        print(f"{'walk':28}{'seconds':>9}{'CPU s':>8}")
        print(f"{'walk_bench (the scan walk)':28}{t_walk:9.3f}{c_walk:8.3f}")
        print(f"{'find -iname *.mid*':28}{t_find:9.3f}{c_find:8.3f}")
        print(f"walk / find: {t_walk / t_find:.2f}x wall, {c_walk / c_find:.2f}x CPU")

        def fresh(cmd_tail):
            lib = tempfile.mkdtemp(dir=scratch)
            elapsed, out = timed([tvlib, "--folder", lib] + cmd_tail)
            fresh.cpu = timed.cpu
            shutil.rmtree(lib)
            return elapsed, out

        cpu = {"scan": None, "import": None}

        def keep_cpu(name):
            cpu[name] = fresh.cpu if cpu[name] is None else min(cpu[name], fresh.cpu)

        def scan():
            elapsed, out = fresh(["scan", root])
            keep_cpu("scan")
            if not out.splitlines()[-1].endswith(f"imported {len(midi)}"):
                sys.exit(f"scan did not import every file: {out.splitlines()[-1]}")
            return elapsed

        def import_files():
            elapsed = fresh(["import"] + sorted(midi))[0]
            keep_cpu("import")
            return elapsed

        t_scan = t_import = None
        for run in range(5):
            # Alternating which goes first keeps a busy machine from favouring one.
            if run % 2 == 0:
                s, i = scan(), import_files()
            else:
                i, s = import_files(), scan()
            t_scan = s if t_scan is None else min(t_scan, s)
            t_import = i if t_import is None else min(t_import, i)
        print(f"{'import of the MIDI files':28}{'seconds':>9}{'files/s':>10}{'CPU s':>8}")
        print(f"{'tvlib scan (walk + import)':28}{t_scan:9.2f}{len(midi) / t_scan:10.0f}"
              f"{cpu['scan']:8.2f}")
        print(f"{'tvlib import':28}{t_import:9.2f}{len(midi) / t_import:10.0f}"
              f"{cpu['import']:8.2f}")
        print(f"scan / import: {t_scan / t_import:.2f}x wall, {cpu['scan'] / cpu['import']:.2f}x CPU")


if __name__ == "__main__":
    main()
