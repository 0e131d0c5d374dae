#!/usr/bin/env python3
"""The staged sample presentation: Kelvane --check finds nothing in it, and a
capture of its first seconds has no warnings (needs an X display)."""
import os
import re
import subprocess
import sys

stage, morvconf, frames = (os.path.abspath(a) for a in sys.argv[1:4])
data = os.path.join(stage, "data")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../support"))
from morvtest import check, failures, leak_checks

leak_checks()


# The player's own check of the run directory: every file loads, every name
# refers to something and every track file is bound.
check_run = subprocess.run([os.path.join(stage, "Kelvane"), "--check"], cwd=stage, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=300)
check("check status", check_run.returncode == 0, check_run.stdout[-3000:] + check_run.stderr[-2000:])
check("check finds nothing", check_run.stdout.splitlines()[-1:] == ["Kelvane --check: no findings"],
      check_run.stdout[-3000:])
# The scene list numbers the scenes that the tracks choose by number.
listed = subprocess.run([morvconf, "keys", os.path.join(data, "kelvane.scenes"), "scenes"], stdout=subprocess.PIPE,
                        text=True, check=True).stdout
scene_names = [line.split("\t")[3] for line in listed.splitlines()]
check("scene order", scene_names == ["intro", "scene2", "finale"], str(scene_names))

# The player loads it all and captures the first 4 seconds without a word on
# standard error besides its progress.
run = subprocess.run([os.path.join(stage, "Kelvane"), "--capture", frames + "/", "--overwrite", "--fps", "8", "--to", "4",
                      "--width", "320", "--height", "180"],
                     cwd=stage, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
check("capture exit status", run.returncode == 0, run.stderr[-2000:])
# A machine without a sound card says so once; captures do not use it.
environment = re.compile(r'^gl44-glfw: no sound output \(.*\); playing silently in real time$')
progress = re.compile(r'^Kelvane: capture frame \d+/\d+ \(\s*\d+%\), [\d.]+ fps, [\d:]+ left$|^Kelvane: captured \d+ frames')
noise = [line for line in run.stderr.replace("\r", "\n").splitlines() if line.strip() and not progress.match(line)
         and not environment.match(line)]
check("no warnings", not noise, "\n".join(noise[:20]))
check("no trigger before 20 s", run.stdout == "", run.stdout)
written = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
check("frame count", len(written) == 32, str(len(written)))


def mean_brightness(png):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return sum(raw) / max(len(raw), 1)


if len(written) == 32:
    # It fades in from black over the first bar (2 s).
    first, later = mean_brightness(os.path.join(frames, written[0])), mean_brightness(os.path.join(frames, written[-1]))
    check("starts black", first < 2, str(first))
    check("desert visible", later > 25, str(later))

if failures:
    print("%d failure(s): %s" % (len(failures), ", ".join(failures)))
    sys.exit(1)
print("sample presentation: all checks passed")
