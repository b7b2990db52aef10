#!/usr/bin/env python3
"""Times the start of Tunevarium with an empty library: from exec to the main window published
on the message bus, and to the deferred start-up complete, and the time the program reports for
registering its document type. Median of N runs, printed.

usage: startup_bench.py [build-folder] [runs]
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def one_run(exe, first_start, kept):
    """kept: a folder that a later start keeps from the runs before (the installed program,
    its settings file, the user's desktop entry, icons and registry), as a user's are."""
    with tempfile.TemporaryDirectory() as scratch:
        root = kept or scratch
        prog = os.path.join(root, "prog")
        runtime = os.path.join(root, "run")
        home = os.path.join(root, "home")
        if not os.path.exists(os.path.join(prog, "Tunevarium")):
            os.makedirs(prog)
            os.makedirs(runtime, mode=0o700)
            shutil.copy2(exe, prog)
            for icon in ("TVicon.svg", "TVicon-48.png", "TVicon-256.png"):
                shipped = os.path.join(os.path.dirname(exe), icon)
                if os.path.exists(shipped):
                    shutil.copy2(shipped, prog)
        if not first_start:
            with open(os.path.join(prog, "Tunevarium.ini"), "wb") as f:
                f.write(b"[Initialization]\r\nInitialization=1\r\n")
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "XDG_RUNTIME_DIR": runtime,
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "QT_LOGGING_RULES": "tunevarium.startup=true",
        })
        t0 = time.perf_counter()
        p = subprocess.Popen([os.path.join(prog, "Tunevarium")], env=env, cwd=root,
                             stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        published = ready = registered = None
        for line in p.stderr:
            now = (time.perf_counter() - t0) * 1000.0
            if "document type registered in" in line:
                registered = float(line.rsplit(" in ", 1)[1].split()[0])
            if "published on the bus" in line and published is None:
                published = now
            if "deferred start-up complete" in line:
                ready = now
                break
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=10)
        if published is None or ready is None:
            raise SystemExit("the program did not report its start-up")
        return published, ready, registered


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    exe = os.path.join(build, "src", "app", "Tunevarium")
    if not os.path.exists(exe):
        raise SystemExit(f"no program at {exe}: build the Tunevarium target first")
    with tempfile.TemporaryDirectory() as kept:
        one_run(exe, True, None)  # warm the file cache
        one_run(exe, False, kept)  # the install and the user's folder as a first start left them
        for first_start in (True, False):
            results = [one_run(exe, first_start, None if first_start else kept)
                       for _ in range(runs)]
            pub = statistics.median(r[0] for r in results)
            ready = statistics.median(r[1] for r in results)
            label = "first start (no settings file)" if first_start else "later start"
            print(f"{label:32s} median of {runs}: window published {pub:6.1f} ms, "
                  f"deferred start-up complete {ready:6.1f} ms "
                  f"(min {min(r[0] for r in results):.1f} / {min(r[1] for r in results):.1f})")
            registering = [r[2] for r in results if r[2] is not None]
            if registering:
                print(f"{'':32s} registering the document type: median "
                      f"{statistics.median(registering):.2f} ms, max {max(registering):.2f} ms")


if __name__ == "__main__":
    main()
