#!/usr/bin/env python3
"""Kelvane's captured frames of the golden presentation against reference
images (needs an X display).

usage: golden_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR GOLDENDIR

With MORV_UPDATE_GOLDEN=1 the captured frames replace the references: look at
every one of them before committing.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import leak_checks

kelvane, stage, shaders, synctrack, make, rundir, goldendir = sys.argv[1:8]
WIDTH, HEIGHT, FPS = 192, 108, 4
# Captured frame number (at 4 frames a second, 4 sync rows a frame) of each reference.
GOLDEN = {
    "home": 1,      # row 4: camera at rest; strip frame 1, veil at half opacity
    "camera": 3,    # row 12: camera moved and zoomed, parallax 500; strip frame 3
    "fades": 5,     # row 20: second scene, entity on its tracks, black 0.5 then white 0.25
}
# llvmpipe may round a level differently, or place an edge a pixel over.
TOLERANCE = 4
OUTLIERS = 40

leak_checks()
update = os.environ.get("MORV_UPDATE_GOLDEN") == "1"


def rgb(png):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    if len(raw) != WIDTH * HEIGHT * 3:
        raise SystemExit("%s: %d bytes of RGB, expected %d x %d" % (png, len(raw), WIDTH, HEIGHT))
    return raw


def write_diff(path, actual, expected):
    """Grey picture with the pixels beyond the tolerance in red."""
    out = bytearray()
    for i in range(0, len(actual), 3):
        worst = max(abs(actual[i + c] - expected[i + c]) for c in range(3))
        grey = sum(expected[i:i + 3]) // 6
        out.extend((255, 0, 0) if worst > TOLERANCE else (grey, grey, grey))
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", "%dx%d" % (WIDTH, HEIGHT), "-i", "-", path], input=bytes(out), check=True)


def compare(name, frame):
    """Returns a failure text, or None."""
    actual = rgb(frame)
    expected = rgb(os.path.join(goldendir, name + ".png"))
    outliers = 0
    worst = (0, 0, 0)
    for i in range(0, len(actual), 3):
        difference = max(abs(actual[i + c] - expected[i + c]) for c in range(3))
        if difference > TOLERANCE:
            outliers += 1
        if difference > worst[0]:
            worst = (difference, (i // 3) % WIDTH, (i // 3) // WIDTH)
    if outliers <= OUTLIERS:
        return None
    kept = os.path.join(rundir, name + "-actual.png")
    shutil.copy(frame, kept)
    write_diff(os.path.join(rundir, name + "-diff.png"), actual, expected)
    return ("%s: %d pixels differ by more than %d levels (at most %d allowed); worst %d at (%d, %d) from the top left;"
            " see %s and %s-diff.png" % (name, outliers, TOLERANCE, OUTLIERS, worst[0], worst[1], worst[2], kept,
                                          os.path.join(rundir, name)))


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack, "golden"], check=True)
frames = os.path.join(rundir, "frames") + "/"
last = max(GOLDEN.values())
run = subprocess.run([kelvane, "--capture", frames, "--fps", str(FPS), "--to", str((last + 1) / FPS),
                      "--width", str(WIDTH), "--height", str(HEIGHT)],
                     cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
if run.returncode != 0:
    print(run.stderr[-2000:])
    raise SystemExit("golden capture failed with status %d" % run.returncode)

failures = []
for name, number in GOLDEN.items():
    frame = os.path.join(frames, "frame_%05d.png" % number)
    if not os.path.exists(frame):
        failures.append("%s: frame %d was not captured" % (name, number))
    elif update:
        os.makedirs(goldendir, exist_ok=True)
        shutil.copy(frame, os.path.join(goldendir, name + ".png"))
        print("updated %s from frame %d" % (os.path.join(goldendir, name + ".png"), number))
    else:
        failure = compare(name, frame)
        if failure:
            failures.append(failure)

for failure in failures:
    print("FAIL " + failure)
print("kelvane_golden: %d of %d frames differ" % (len(failures), len(GOLDEN)))
sys.exit(1 if failures else 0)
