#!/usr/bin/python3
"""Figures for a big library, each beside its peer in the same run.

A library of TITLES generated titles (default 100,000) is built once with make_library; then:
- import: 1,000 small MIDI files imported by one tvlib process into a copy of the big library,
  with --no-duplicates and without, beside the same import into an empty library;
- list: `tvlib list` of the big library beside `cat` of its files.
Best of three runs each.

usage: big_library_bench.py BUILD-FOLDER [TITLES]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

IMPORTS = 1000


def small_smf(i):
    # One note whose pitch varies, so the files differ; 480 ticks a quarter.
    track = bytes([0, 0x90, 40 + i % 50, 64, 0x83, 0x60, 0x80, 40 + i % 50, 0, 0, 0xFF, 0x2F, 0])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(
        ">I", len(track)) + track


def best_of(runs, action):
    return min(action() for _ in range(runs))


def timed(args, **kw):
    start = time.perf_counter()
    done = subprocess.run(args, capture_output=True, **kw)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{args[:3]} failed (exit {done.returncode}): {done.stderr[:500]}")
    return elapsed, done


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    titles = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    tvlib = os.path.join(build, "tools/tvlib/tvlib")
    make_library = os.path.join(build, "tests/app/make_library")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as scratch:
        big = os.path.join(scratch, "big")
        subprocess.run([make_library, big, str(titles), "10", "0"], check=True, env=env,
                       capture_output=True)
        files = []
        os.makedirs(os.path.join(scratch, "in"))
        for i in range(IMPORTS):
            path = os.path.join(scratch, "in", f"new tune {i:04d}.mid")
            with open(path, "wb") as f:
                f.write(small_smf(i))
            files.append(path)

        def import_run(source, options):
            def run():
                lib = os.path.join(scratch, "lib")
                shutil.rmtree(lib, ignore_errors=True)
                if source:
                    shutil.copytree(source, lib)
                else:
                    os.makedirs(lib)
                elapsed, done = timed([tvlib, "--folder", lib, "import"] + options + files,
                                      env=env, text=True)
                statuses = [line.split("\t", 1)[0] for line in done.stdout.splitlines()]
                if statuses != ["OK"] * IMPORTS:
                    sys.exit(f"import failed: {done.stdout[:300]}")
                return elapsed
            return run

        print(f"import of {IMPORTS} files, seconds (best of 3):")
        rows = (("into the empty library", None, []),
                ("into the empty library, --no-duplicates", None, ["--no-duplicates"]),
                (f"into {titles} titles", big, []),
                (f"into {titles} titles, --no-duplicates", big, ["--no-duplicates"]))
        for name, source, options in rows:
            print(f"  {name:44}{best_of(3, import_run(source, options)):8.3f}")

        library_files = sorted(os.path.join(big, n) for n in os.listdir(big)
                               if os.path.isfile(os.path.join(big, n)))

        def list_run():
            elapsed, done = timed([tvlib, "--folder", big, "list"], env=env)
            lines = done.stdout.count(b"\n")
            if lines != titles:
                sys.exit(f"list printed {lines} lines for {titles} titles")
            return elapsed

        def cat_run():
            return timed(["cat"] + library_files)[0]

        t_list = best_of(3, list_run)
        t_cat = best_of(3, cat_run)
        size = sum(os.path.getsize(f) for f in library_files) / 1e6
        print(f"list of {titles} titles, milliseconds (best of 3):")
        print(f"  {'tvlib list':44}{t_list * 1000:8.1f}")
        print(f"  {f'cat of the library files ({size:.1f} MB)':44}{t_cat * 1000:8.1f}")
        print(f"  list / cat: {t_list / t_cat:.1f}x")


if __name__ == "__main__":
    main()
