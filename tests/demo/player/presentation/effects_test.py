#!/usr/bin/env python3
"""Shader effects end to end (needs an X display): a full-screen effect that a
"[UNIFORM]" track drives and that reads the music's time and beat, a sprite
with a pixel shader of its own beside one that draws as sprites do, and an
added sprite. A still at a time is the frame a capture shows at that time,
whether the capture starts at 0 or there.

usage: effects_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import glob
import os
import shutil
import subprocess
import sys

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
WIDTH, HEIGHT = 192, 108
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks, png_rgb
leak_checks()


def rgb(png):
    return png_rgb(png, WIDTH, HEIGHT)


def pixel(raw, x, y):
    """(x, y) from the top left, as the PNG stores it."""
    i = (y * WIDTH + x) * 3
    return tuple(raw[i:i + 3])


def near(actual, expected, tolerance=2):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def run(*args):
    return subprocess.run([kelvane, "--width", str(WIDTH), "--height", str(HEIGHT)] + list(args), cwd=rundir,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)


if os.path.exists(rundir):
    shutil.rmtree(rundir)
subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack, "effects"], check=True)

stills = run("--stills", "0,0.5,1")
check("stills exit status", stills.returncode == 0, stills.stderr[-2000:])
check("no finding of the effects", "uniform" not in stills.stderr and "shader" not in stills.stderr,
      stills.stderr[-2000:])
files = sorted(glob.glob(os.path.join(rundir, "still_*.png")))
check("three stills", len(files) == 3, str(files))
if len(files) == 3:
    by_time = {0.0: None, 0.5: None, 1.0: None}
    for name in files:
        by_time[float(os.path.basename(name)[len("still_"):-len("s.png")])] = rgb(name)
    for t, frame in sorted(by_time.items()):
        level = round(255 * min(t, 1.0))
        clock = round(255 * t / 4)
        beat = round(255 * 2 * t / 8)
        wash = (level, clock, beat)
        # Above the sprites: the effect alone.
        check("effect at %g s" % t, near(pixel(frame, 96, 5), wash), "%s, expected %s" % (pixel(frame, 96, 5), wash))
        # The grey sprite added to it.
        added = tuple(min(255, c + 128) for c in wash)
        check("added sprite at %g s" % t, near(pixel(frame, 96, 54), added),
              "%s, expected %s" % (pixel(frame, 96, 54), added))
        # Its own shader: its grey moved to blue; the other draws its texels.
        check("own shader at %g s" % t, near(pixel(frame, 36, 54), (0, 0, 128)), str(pixel(frame, 36, 54)))
        check("sprite shader at %g s" % t, near(pixel(frame, 156, 54), (128, 128, 128)), str(pixel(frame, 156, 54)))

    # The capture's frames at those times, from the start and from a seek,
    # are the stills to the byte.
    frames = os.path.join(rundir, "frames") + "/"
    capture = run("--capture", frames, "--fps", "4", "--to", "1.25")
    check("capture exit status", capture.returncode == 0, capture.stderr[-2000:])
    seeked = os.path.join(rundir, "seeked") + "/"
    capture_from = run("--capture", seeked, "--fps", "4", "--from", "0.5", "--to", "1")
    check("capture from 0.5 exit status", capture_from.returncode == 0, capture_from.stderr[-2000:])
    for t, frame in sorted(by_time.items()):
        captured = os.path.join(frames, "frame_%05d.png" % round(t * 4))
        check("capture at %g s is the still" % t, os.path.exists(captured) and rgb(captured) == frame, captured)
    first = os.path.join(seeked, "frame_00000.png")
    check("capture from 0.5 s starts at the still", os.path.exists(first) and rgb(first) == by_time[0.5], first)

print("kelvane_effects: %d failures" % len(failures))
sys.exit(1 if failures else 0)
