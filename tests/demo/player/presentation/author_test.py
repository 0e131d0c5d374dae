#!/usr/bin/env python3
"""Kelvane's live play for authors on the test presentation (needs an X
display of its own: it types into the window and reads it back).

- captures from a time inside a scene equal those from 0 at the same times
  (sprite strips, the trigger and particles included);
- live --from/--to, bad --from values, the overlay in captures only with --hud;
- author mode under xdotool: pause holds the picture, Right shows the picture
  of one beat later (as a capture at that time), B ... E loops the section,
  Escape ends with status 0.

usage: author_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import os
import subprocess
import sys
import time

from xwindows import grab as grab_window, window_id

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check as morvtest_check, failures, leak_checks
leak_checks()
WIDTH, HEIGHT = 160, 90


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


def rgb(png):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True).stdout


def capture(name, *options, size=(WIDTH, HEIGHT)):
    out = os.path.join(rundir, name) + "/"
    run = subprocess.run([kelvane, "--capture", out, "--width", str(size[0]), "--height", str(size[1])] + list(options),
                         cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    check("capture %s exit status" % name, run.returncode == 0, run.stderr[-2000:])
    frames = sorted(os.listdir(out)) if os.path.isdir(out) else []
    return [os.path.join(out, f) for f in frames], run


def differing(a, b, tolerance=0):
    return sum(1 for i in range(len(a)) if abs(a[i] - b[i]) > tolerance) // 3 if len(a) == len(b) else -1


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack], check=True)

# Pre-roll: from 2 s (inside scene 1, a second after it started, after the
# trigger at 1.5 s and with the fountain's particles in the air) the frames
# are those of a capture from 0. Large enough for the particles to show.
big = (480, 270)
whole, _ = capture("from0", "--fps", "16", "--to", "3", size=big)
part, run = capture("from2", "--fps", "16", "--from", "2", "--to", "3", size=big)
check("from 2: frame count", len(whole) == 48 and len(part) == 16, "%d %d" % (len(whole), len(part)))
check("from 2: trigger log", run.stdout.splitlines() == ["EXECUTING: jumpstart"], repr(run.stdout))
if len(whole) == 48 and len(part) == 16:
    first = rgb(part[0])
    particles = sum(1 for i in range(0, len(first), 3) if first[i:i + 3] == b"\xff\xff\xff")
    check("from 2: particles in the first frame", particles > 5, str(particles))
    unequal = [j for j in range(16) if rgb(part[j]) != rgb(whole[32 + j])]
    check("from 2: frames equal those from 0", not unequal, "frames %s differ" % unequal)

# The overlay is in a capture only with --hud, at its top left.
size = (640, 360)
plain, _ = capture("plain", "--fps", "4", "--from", "1.5", "--to", "1.75", size=size)
hud, _ = capture("hud", "--fps", "4", "--from", "1.5", "--to", "1.75", "--hud", size=size)
if plain and hud:
    a, b = rgb(plain[0]), rgb(hud[0])
    w, h = size
    changed = [(x, y) for y in range(h) for x in range(w) if a[(y * w + x) * 3:(y * w + x) * 3 + 3]
               != b[(y * w + x) * 3:(y * w + x) * 3 + 3]]
    check("--hud draws the overlay", len(changed) > 1000, str(len(changed)))
    check("--hud draws only at the top left", all(x < w * 0.5 and y < h * 0.3 for x, y in changed),
          str(max(changed)) if changed else "")

# Live --from and --to: from 2 s the trigger at 1.5 s has executed; a run
# from 0.5 s to 1.2 s ends before it.
for options, log in [(["--from", "2", "--to", "3"], ["EXECUTING: jumpstart"]), (["--from", "0.5", "--to", "1.2"], [])]:
    run = subprocess.run([kelvane, "--width", str(WIDTH), "--height", str(HEIGHT)] + options, cwd=rundir,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    check("live %s: status" % " ".join(options), run.returncode == 0, run.stderr[-2000:])
    check("live %s: trigger log" % " ".join(options), run.stdout.splitlines() == log, repr(run.stdout))

for value in ["10", "-1", "abc"]:
    run = subprocess.run([kelvane, "--from", value, "--width", str(WIDTH), "--height", str(HEIGHT)], cwd=rundir,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    check("--from %s: status 2" % value, run.returncode == 2, "%d %s" % (run.returncode, run.stderr[-500:]))
    check("--from %s: says why" % value, "--from" in run.stderr and "--help" in run.stderr, run.stderr[-500:])


def press(window, *keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    for key in keys:
        subprocess.run(["xdotool", "key", key])
        # A tap is seen at the next frame; two taps of a key in one frame count once.
        time.sleep(0.4)


def grab(window):
    return grab_window(window, WIDTH, HEIGHT)


def colour(frame, x, y):
    return tuple(frame[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3])


def near(c, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(c, expected))


# References for the live checks: the same frame step as the live run (--fps 16).
reference, _ = capture("reference", "--fps", "16", "--to", "2")

# The whole show loops (its 4 s may be over before the first key arrives on
# a slow machine, and the end would pause it).
player = subprocess.Popen([kelvane, "--author", "--to", "4", "--fps", "16", "--width", str(WIDTH), "--height", str(HEIGHT)],
                          cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
window = window_id(player.pid)
check("author window", window is not None)
if window and len(reference) == 32:
    time.sleep(0.5)
    with_overlay = grab(window)
    press(window, "h")
    time.sleep(0.3)
    without_overlay = grab(window)
    check("the overlay shows in author mode", colour(with_overlay, 2, 2) != colour(without_overlay, 2, 2)
          or differing(with_overlay, without_overlay, 30) > 50)

    press(window, "space")
    time.sleep(0.3)
    first = grab(window)
    time.sleep(0.5)
    second = grab(window)
    check("pause holds the picture", first == second, "%d pixels differ" % differing(first, second))

    # From the start, one beat (0.5 s, frame 8) and three beats (1.5 s, frame
    # 24: scene 1, the trigger just executed, the fountain running).
    press(window, "Home", "Right")
    time.sleep(0.4)
    shown = grab(window)
    expected = rgb(reference[8])
    check("Right shows the picture one beat later", differing(shown, expected, 8) <= 10,
          "%d pixels differ" % differing(shown, expected, 8))
    press(window, "Right", "Right")
    time.sleep(0.4)
    shown = grab(window)
    expected = rgb(reference[24])
    check("Right, Right: the picture at 1.5 s", differing(shown, expected, 8) <= 10,
          "%d pixels differ" % differing(shown, expected, 8))

    # Loop 1 s to 2 s (all of it scene 1, blue) and play it for four and a
    # half loop lengths: the picture never leaves the scene.
    press(window, "Home", "Right", "Right", "b", "Right", "Right", "e", "space")
    colours = []
    end = time.time() + 4.5
    while time.time() < end or len(colours) < 6:
        colours.append(colour(grab(window), 5, 5))
        time.sleep(0.1)
    outside = [c for c in colours if not near(c, (30, 30, 200))]
    check("the loop stays in its section", not outside, "%d of %d: %s" % (
        len(outside), len(colours), outside[:5]))
    press(window, "Escape")
try:
    out, err = player.communicate(timeout=60)
    check("author Escape status", player.returncode == 0, err[-2000:])
    # Every pass of the loop executes the trigger at 1.5 s and each return to
    # 1 s reverts it: once for Home, then once a wrap (4.5 s of a 1 s loop).
    check("the loop ran several times", out.count("REVERTING: jumpstart") >= 4, repr(out[-500:]))
except subprocess.TimeoutExpired:
    player.kill()
    check("author run ends on Escape", False)

print("kelvane_author: %d failures" % len(failures))
sys.exit(1 if failures else 0)
