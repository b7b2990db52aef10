#!/usr/bin/python3
"""Figures for big libraries, each beside its peer in the same run.

For each size (default 100,000 and 200,000 generated titles, built with make_library):
- import: 1,000 small MIDI files imported by one tvlib process into a copy of the big library,
  with --no-duplicates and without, beside the same import into an empty library;
- list: `tvlib list` of the big library beside `cat` of its files;
- start-up: the program started on the big library, to the end of its deferred start-up (the
  window usable), and its resident memory then, beside the same with an empty library;
- window import: the same 1,000 files handed to the running program as a folder (as a second
  start or a drop hands them over), beside `tvlib import` of them into a copy of the library.
Best of three runs each; the machine's load is printed with the figures.

usage: big_library_bench.py BUILD-FOLDER [TITLES ...]
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

IMPORTS = 1000
RUNS = 3


def small_smf(i):
    # One note whose pitch varies, so the files differ; 480 ticks a quarter.
    track = bytes([0, 0x90, 40 + i % 50, 64, 0x83, 0x60, 0x80, 40 + i % 50, 0, 0, 0xFF, 0x2F, 0])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(
        ">I", len(track)) + track


def best_of(action, runs=RUNS):
    return min(action() for _ in range(runs))


def timed(args, **kw):
    start = time.perf_counter()
    done = subprocess.run(args, capture_output=True, **kw)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{args[:3]} failed (exit {done.returncode}): {done.stderr[:500]}")
    return elapsed, done


def load():
    return "load average " + ", ".join(f"{x:.2f}" for x in os.getloadavg())


def copy_library(source, target):
    shutil.rmtree(target, ignore_errors=True)
    if source:
        shutil.copytree(source, target, ignore=shutil.ignore_patterns("*.lock"))
    else:
        os.makedirs(target)


def tvlib_import(tvlib, env, lib, files, options):
    elapsed, done = timed([tvlib, "--folder", lib, "import"] + options + files, env=env,
                          text=True)
    statuses = [line.split("\t", 1)[0] for line in done.stdout.splitlines()]
    if statuses != ["OK"] * len(files):
        sys.exit(f"import failed: {done.stdout[:300]}")
    return elapsed


class Program:
    """Tunevarium started offscreen in a program folder of its own holding `library`."""

    def __init__(self, exe, scratch, library):
        self.root = os.path.join(scratch, "program")
        shutil.rmtree(self.root, ignore_errors=True)
        prog = os.path.join(self.root, "prog")
        copy_library(library, prog)
        shutil.copy2(exe, prog)
        with open(os.path.join(prog, "Tunevarium.ini"), "wb") as f:
            # No first-start guide and no reminder to scan: a dialog would hold the start-up.
            f.write(b"[Initialization]\r\nInitialization=1\r\n"
                    b"[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n")
        runtime = os.path.join(self.root, "run")
        home = os.path.join(self.root, "home")
        os.makedirs(runtime, mode=0o700)
        self.exe = os.path.join(prog, "Tunevarium")
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                        HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"),
                        QT_LOGGING_RULES="tunevarium.startup=true")

    def start(self):
        """Answers seconds to the end of the deferred start-up."""
        t0 = time.perf_counter()
        self.process = subprocess.Popen([self.exe], env=self.env, cwd=self.root,
                                        stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        text=True)
        self.wait_for("deferred start-up complete")
        return time.perf_counter() - t0

    def wait_for(self, text):
        for line in self.process.stderr:
            if text in line:
                return line
        sys.exit(f"the program ended before reporting '{text}'")

    def cpu_seconds(self):
        """User and system time the program has used: steadier than the clock on a busy
        machine."""
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def resident_mb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def hand_over_folder(self, folder):
        """Answers the milliseconds the running program reports for importing `folder`."""
        subprocess.run([self.exe, folder], env=self.env, cwd=self.root, check=True,
                       capture_output=True, timeout=60)
        line = self.wait_for("folder import:")
        return int(re.search(r" in (\d+) ms", line).group(1)) / 1000

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()


def program_run(exe, scratch, library, folder=None):
    program = Program(exe, scratch, library)
    ready = program.start()
    cpu = program.cpu_seconds()
    # Memory is read once the start-up work has settled.
    time.sleep(1)
    resident = program.resident_mb()
    imported = program.hand_over_folder(folder) if folder else None
    program.stop()
    return ready, resident, imported, cpu


def bench_size(build, scratch, titles, files, env):
    tvlib = os.path.join(build, "tools/tvlib/tvlib")
    make_library = os.path.join(build, "tests/app/make_library")
    exe = os.path.join(build, "src/app/Tunevarium")
    big = os.path.join(scratch, f"big{titles}")
    subprocess.run([make_library, big, str(titles), "10", "0"], check=True, env=env,
                   capture_output=True)
    lib = os.path.join(scratch, "lib")
    print(f"== {titles} titles ({load()})")

    def import_run(source, options):
        def run():
            copy_library(source, lib)
            return tvlib_import(tvlib, env, lib, files, options)
        return run

    print(f"import of {IMPORTS} files by tvlib, seconds (best of {RUNS}):")
    rows = (("into the empty library", None, []),
            ("into the empty library, --no-duplicates", None, ["--no-duplicates"]),
            (f"into {titles} titles", big, []),
            (f"into {titles} titles, --no-duplicates", big, ["--no-duplicates"]))
    for name, source, options in rows:
        print(f"  {name:50}{best_of(import_run(source, options)):8.3f}")

    library_files = sorted(os.path.join(big, n) for n in os.listdir(big)
                           if os.path.isfile(os.path.join(big, n)) and not n.endswith(".lock"))

    def list_run():
        elapsed, done = timed([tvlib, "--folder", big, "list"], env=env)
        lines = done.stdout.count(b"\n")
        if lines != titles:
            sys.exit(f"list printed {lines} lines for {titles} titles")
        return elapsed

    t_list = best_of(list_run)
    t_cat = best_of(lambda: timed(["cat"] + library_files)[0])
    size = sum(os.path.getsize(f) for f in library_files) / 1e6
    print(f"list, milliseconds (best of {RUNS}; {load()}):")
    print(f"  {'tvlib list':50}{t_list * 1000:8.1f}")
    print(f"  {f'cat of the library files ({size:.1f} MB)':50}{t_cat * 1000:8.1f}")
    print(f"  list / cat: {t_list / t_cat:.1f}x (goal: under 5x)")

    if not os.path.exists(exe):
        print(f"  (no program at {exe}: start-up and window import left out)")
        return
    folder = os.path.dirname(files[0])
    empty = [program_run(exe, scratch, None) for _ in range(RUNS)]
    loaded = [program_run(exe, scratch, big, folder) for _ in range(RUNS)]
    print(f"start-up to a usable window (clock, and the program's processor time), and resident "
          f"memory then (best of {RUNS}; {load()}):")
    for name, runs in (("empty library", empty), (f"{titles} titles", loaded)):
        print(f"  {name:36}{min(r[0] for r in runs) * 1000:8.1f} ms clock"
              f"{min(r[3] for r in runs) * 1000:8.1f} ms cpu{min(r[1] for r in runs):8.1f} MB")
    t_peer = best_of(import_run(big, []))
    t_window = min(r[2] for r in loaded)
    print(f"import of {IMPORTS} files into {titles} titles, seconds (best of {RUNS}; {load()}):")
    print(f"  {'handed to the running program as a folder':50}{t_window:8.3f}")
    print(f"  {'tvlib import of the same files':50}{t_peer:8.3f}")
    print(f"  window / tvlib: {t_window / t_peer:.1f}x (goal: at most 2x)")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [100000, 200000]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as scratch:
        files = []
        os.makedirs(os.path.join(scratch, "in"))
        for i in range(IMPORTS):
            path = os.path.join(scratch, "in", f"new tune {i:04d}.mid")
            with open(path, "wb") as f:
                f.write(small_smf(i))
            files.append(path)
        for titles in sizes:
            bench_size(build, scratch, titles, files, env)


if __name__ == "__main__":
    main()
