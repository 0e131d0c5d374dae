#!/usr/bin/env python3
"""Author mode shows what a capture will: the test presentation played in
an author window for a while (particles in the air, a sprite strip running),
paused, and its picture read back from the X server equals the still that
--stills captures at the paused time, at the same size. The paused time comes
from the key editor's API; the still's window is never shown and takes no
focus from the author's. Then, paused: the window sleeps (its processor time
over 5 s) yet shows keys at once, and every quick key press counts, with
Shift as held at that press. Needs an X display of its own (it types into
the window).

usage: preview_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import glob
import json
import os
import subprocess
import sys
import time
import urllib.request

from xwindows import grab as grab_window, window_id

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check as morvtest_check, editor_address, failures, leak_checks

leak_checks()
WIDTH, HEIGHT, FPS = 480, 270, 30


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


def rgb(png):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True).stdout


def grab(window):
    return grab_window(window, WIDTH, HEIGHT)


def differing(a, b, tolerance=2):
    if len(a) != len(b):
        return -1
    return sum(1 for i in range(0, len(a), 3) if any(abs(a[i + c] - b[i + c]) > tolerance for c in range(3)))


def white(frame):
    return sum(1 for i in range(0, len(frame), 3) if frame[i:i + 3] == b"\xff\xff\xff")


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack], check=True)
for old in glob.glob(os.path.join(rundir, "still_*.png")):
    os.remove(old)

player = subprocess.Popen([kelvane, "--editor", "--fps", str(FPS), "--to", "4", "--width", str(WIDTH),
                           "--height", str(HEIGHT)], cwd=rundir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
address = editor_address(player)
check("the editor's address", address is not None)
window = window_id(player.pid)
check("the author window", window is not None)


def api(method, path, body=None):
    request = urllib.request.Request("http://127.0.0.1:%s%s" % (address[1], path), method=method,
                                     data=json.dumps(body).encode() if body is not None else None,
                                     headers={"Authorization": "Bearer " + address[2]})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


if address and window:
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "h"])
    # Played, not sought: from 1 s (scene 1 starts; its fountain from the
    # trigger at 1.5 s) for about a second, before scene 2 at 2.5 s.
    api("POST", "/api/transport", {"seconds": 1.0, "playing": True})
    time.sleep(1.0)
    api("POST", "/api/transport", {"playing": False})
    time.sleep(0.5)
    seconds = api("GET", "/api/show")["seconds"]
    time.sleep(0.3)
    shown = grab(window)
    check("paused in scene 1 with its fountain running", 1.8 < seconds < 2.5, str(seconds))

    # Captured beside the author's window: in a window never shown, which
    # takes no focus from the author's.
    focused = subprocess.run(["xdotool", "getwindowfocus"], stdout=subprocess.PIPE, text=True).stdout.strip()
    still = subprocess.Popen([kelvane, "--stills", "%.6f" % seconds, "--fps", str(FPS), "--width", str(WIDTH),
                              "--height", str(HEIGHT)], cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
    visible = False
    while still.poll() is None:
        visible = visible or bool(subprocess.run(["xdotool", "search", "--all", "--pid", str(still.pid), "--onlyvisible",
                                              "--name", "^Morv Engine$"], stdout=subprocess.PIPE,
                                             stderr=subprocess.DEVNULL, text=True).stdout.split())
        time.sleep(0.05)
    out, err = still.communicate()
    check("the still is captured", still.returncode == 0, err[-1500:])
    check("the capture's window is never shown beside the author's", not visible, err[-500:])
    check("the author's window keeps the keys", subprocess.run(["xdotool", "getwindowfocus"], stdout=subprocess.PIPE,
                                                               text=True).stdout.strip() == focused)
    stills = glob.glob(os.path.join(rundir, "still_*.png"))
    if stills:
        captured = rgb(stills[0])
        check("particles are on screen", white(captured) > 8, str(white(captured)))
        places = [(i // 3 % WIDTH, i // 3 // WIDTH) for i in range(0, min(len(shown), len(captured)), 3)
                  if shown[i:i + 3] != captured[i:i + 3]]
        check("the paused author picture is the captured still", differing(shown, captured) <= 4,
              "%d pixels differ (%s); %d particle pixels shown, %d captured" % (
                  differing(shown, captured), places[:8], white(shown), white(captured)))

    # Sought a little ahead while paused (still scene 1, the fountain on): the
    # show steps on from where it stood, to the capture's frame there.
    ahead = min(seconds + 0.2, 2.4)
    api("POST", "/api/transport", {"seconds": ahead})
    time.sleep(0.5)
    ahead_shown = grab(window)
    for old in glob.glob(os.path.join(rundir, "still_*.png")):
        os.remove(old)
    still = subprocess.run([kelvane, "--stills", "%.6f" % ahead, "--fps", str(FPS), "--width", str(WIDTH),
                            "--height", str(HEIGHT)], cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
    stills = glob.glob(os.path.join(rundir, "still_*.png"))
    check("the still ahead is captured", still.returncode == 0 and len(stills) == 1, still.stderr[-1500:])
    if stills:
        captured = rgb(stills[0])
        check("sought ahead: the author picture is the captured still", differing(ahead_shown, captured) <= 4,
              "%d pixels differ; %d particle pixels shown, %d captured" % (
                  differing(ahead_shown, captured), white(ahead_shown), white(captured)))
    api("POST", "/api/transport", {"seconds": seconds})
    time.sleep(0.5)

    # Paused with nothing changing, the window sleeps: under 5 % of a core.
    def cpu_seconds():
        with open("/proc/%d/stat" % player.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    before = cpu_seconds()
    time.sleep(5.0)
    used = cpu_seconds() - before
    check("a paused window with nothing to draw uses under 5 % of a core", used < 0.25, "%.2f s in 5 s" % used)
    # ... and still answers keys at once: two beats on is scene 2 (from 2.5 s).
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "Right", "Right"])
    time.sleep(0.3)
    moved = grab(window)
    check("a key press shows while the window sleeps", differing(moved, shown) > 1000, "%d pixels differ, at %s s" % (
        differing(moved, shown), api("GET", "/api/show")["seconds"]))

    # Every press counts, however quick (xdotool's come 12 ms apart, several
    # between two frames of a sanitizer build), with Shift as held at that press.
    def after(*keys):
        subprocess.run(["xdotool", "key", "Home"] + list(keys))
        time.sleep(0.5)
        return api("GET", "/api/show")["seconds"]

    for attempt in range(3):
        position = after("Right", "Right", "Right", "Right")
        check("four quick presses of Right: four beats (%d)" % attempt, abs(position - 2.0) < 1e-3, str(position))
    for attempt in range(5):
        position = after("shift+Right")
        check("Shift+Right: a bar (%d)" % attempt, abs(position - 2.0) < 1e-3, str(position))
    position = after("shift+Right", "Right")
    check("Shift at the first press only: a bar, then a beat", abs(position - 2.5) < 1e-3, str(position))
    subprocess.run(["xdotool", "key", "Escape"])
try:
    player.wait(timeout=60)
    check("the author run ends with status 0", player.returncode == 0, "".join(player.stderr_lines)[-2000:])
except subprocess.TimeoutExpired:
    player.kill()
    check("the author run ends on Escape", False)

print("kelvane_preview: %d failures" % len(failures))
sys.exit(1 if failures else 0)
