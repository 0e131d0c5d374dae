#!/usr/bin/env python3
"""Edit -> new picture with Kelvane --watch on a copy of the staged sample
presentation: repeated edits of the tracks' text and of the scenes file, each
timed by the player from the change being taken (after the watcher's quiet
time) to the first frame of the new show presented. Needs a display.

Prints "figure NAME VALUE UNIT" lines for bench/run: the median and the
worst of each kind of edit, and the quiet time the watcher waits after the
last write (not included in the figures).

usage: reload_bench.py STAGE_DIR [EDITS]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../common"))
from stage_copy import copy_stage

stage = os.path.abspath(sys.argv[1])
edits = int(sys.argv[2]) if len(sys.argv) > 2 else 12
REPORT = re.compile(r"^Kelvane: reloaded in ([\d.]+) ms; the new picture was presented ([\d.]+) ms after the change "
                    r"was taken \((\d+) ms after the last write\)$")

work = copy_stage(stage, "kelvane-reload-bench-")
try:
    log_path = os.path.join(work, "..", os.path.basename(work) + ".log")
    log = open(log_path, "w")
    player = subprocess.Popen([os.path.join(work, "Kelvane"), "--watch", "--width", "640", "--height", "360"],
                              cwd=work, stdout=subprocess.DEVNULL, stderr=log)
    time.sleep(3.0)

    def save(name, old, new):
        path = os.path.join(work, "data", name)
        with open(path) as f:
            text = f.read()
        assert old in text, (name, old)
        with open(path + ".new", "w") as f:
            f.write(text.replace(old, new, 1))
        os.replace(path + ".new", path)

    def reports():
        with open(log_path) as f:
            return [m for m in (REPORT.match(line) for line in f.read().splitlines()) if m]

    results = {"tracks": [], "scenes": []}
    for i in range(edits):
        for kind, name, old, new in (
                ("tracks", "kelvane.tracks", "track \"[OVL:White]\"", "track \"[OVL:White]\"  # %d" % i),
                ("scenes", "kelvane.scenes", "moon.scale = float(1.4)", "moon.scale = float(1.4%d)" % (i % 10))):
            before = len(reports())
            save(name, old, new)
            deadline = time.time() + 10
            while len(reports()) == before and time.time() < deadline:
                time.sleep(0.02)
            found = reports()
            if len(found) > before:
                results[kind].append((float(found[-1].group(1)), float(found[-1].group(2))))
            save(name, new, old)
            deadline = time.time() + 10
            while len(reports()) < before + 2 and time.time() < deadline:
                time.sleep(0.02)
    player.terminate()
    player.wait(timeout=30)
    log.close()
    quiet = reports()[0].group(3) if reports() else "50"
    for kind, values in results.items():
        if not values:
            print("reload_bench: no reload of the %s was reported (see %s)" % (kind, log_path), file=sys.stderr)
            sys.exit(1)
        pictures = [v[1] for v in values]
        builds = [v[0] for v in values]
        print("figure edit_%s_to_picture %.2f ms" % (kind, statistics.median(pictures)))
        print("figure edit_%s_to_picture_worst %.2f ms" % (kind, max(pictures)))
        print("figure edit_%s_reload %.2f ms" % (kind, statistics.median(builds)))
    print("figure watch_quiet_time %s ms" % quiet)
finally:
    shutil.rmtree(work, ignore_errors=True)
