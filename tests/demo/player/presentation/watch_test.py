#!/usr/bin/env python3
"""Live reload on the test presentation under X (needs a display of its own:
it reads the window back): a windowed run with --watch and the tracks' text
form; edits of the tracks, a sprite image and a shader show within a second
while the music plays on; broken versions keep the last good picture with one
line naming the file (and line); deleted files, a file replaced by a
directory, a half-written file and a data directory moved away do no harm.

usage: watch_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import os
import ctypes
import ctypes.util
import shutil
import struct
import subprocess
import sys
import time
import zlib

from xwindows import window_id

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check as morvtest_check, failures, leak_checks
leak_checks()
# Large enough that the overlay's red lines (the findings of the edits) leave the centre free.
WIDTH, HEIGHT = 640, 360
RED, WHITE, GREEN, MAGENTA = (200, 30, 30), (255, 255, 255), (30, 200, 30), (255, 0, 255)
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


# The window is read back through Xlib itself: an ffmpeg grab per probe is too
# slow on a busy machine to time an edit against a second.
_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XGetPixel.restype = ctypes.c_ulong
_x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_display = _x11.XOpenDisplay(None)


def grab(window):
    """The colour at the window's centre, from the X server (24-bit TrueColor)."""
    image = _x11.XGetImage(_display, int(window), WIDTH // 2, HEIGHT // 2, 1, 1, 0xFFFFFFFF, 2)
    if not image:
        return (-1, -1, -1)
    pixel = _x11.XGetPixel(image, 0, 0)
    return ((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)


def near(c, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(c, expected))


def wait_for(window, expected, seconds=1.0):
    """Seconds until the window shows the colour, or None (after seconds)."""
    start = time.time()
    while True:
        seen = grab(window)
        if near(seen, expected):
            return time.time() - start
        if time.time() - start > seconds:
            return None
        time.sleep(0.01)


def stays(window, expected, seconds=1.0):
    end = time.time() + seconds
    while time.time() < end:
        if not near(grab(window), expected):
            return False
        time.sleep(0.01)
    return True


def path(name):
    return os.path.join(rundir, name)


def save(name, content):
    """As an editor saves: a new file renamed over the old one."""
    with open(path(name) + ".new", "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)
    os.replace(path(name) + ".new", path(name))


def tracks(white):
    """The test presentation's tracks: scene 0 (red) all the time, the white fade as given."""
    return """track "[CAMERA] scale"
    0   1   hold
track "[CAMERA] x"
    0   0   hold
track "[CAMERA] y"
    0   0   hold
track "[PARALLAX] scale"
    0   1   hold
track "[SCENEID]"
    0   0   hold
track "[OVL:Black]"
    0   0   hold
track "[OVL:White]"
""" + white


def solid_png(rgb):
    """An 8 x 8 PNG of one opaque colour."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(rgb + (255,)) * 8 for _ in range(8))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def stderr_lines():
    with open(path("stderr.txt")) as f:
        return f.read().splitlines()


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack], check=True)
# Long enough music for every edit below.
subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", path("data/music.wav"), "synth", "60", "sine", "220",
                "vol", "0.3"], check=True)
save("tracks.txt", tracks("    0   0   hold\n"))

err = open(path("stderr.txt"), "w")
out = open(path("stdout.txt"), "w")
player = subprocess.Popen([kelvane, "--watch", "--tracks", "tracks.txt", "--width", str(WIDTH),
                           "--height", str(HEIGHT)], cwd=rundir, stdout=out, stderr=err)
window = window_id(player.pid)
check("window", window is not None)
started = time.time()
if window:
    check("starts red", wait_for(window, RED, 10) is not None, str(grab(window)))

    # The white fade to 1 in the tracks' text: white within a second.
    save("tracks.txt", tracks("    0   1   hold\n"))
    took = wait_for(window, WHITE)
    check("track edit shows within a second", took is not None, str(grab(window)))

    # A broken version: the picture stays, the error names file and line.
    save("tracks.txt", tracks("    0   0   hold\n    b4  zero  linear\n"))
    check("broken tracks keep the last good picture", stays(window, WHITE))
    check("broken tracks named by file and line",
          any(line.startswith("Kelvane: tracks.txt:15: ") for line in stderr_lines()), "\n".join(stderr_lines()))
    # Mended: the picture follows.
    save("tracks.txt", tracks("    0   0   hold\n"))
    check("mended tracks show", wait_for(window, RED) is not None, str(grab(window)))

    # The sprite image replaced: the new colour shows.
    save("data/images/red.png", solid_png(GREEN))
    check("image edit shows", wait_for(window, GREEN) is not None, str(grab(window)))
    # A broken image: the last good picture stays.
    save("data/images/red.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
    check("broken image keeps the picture", stays(window, GREEN))
    check("broken image named", any("data/images/red.png cannot be loaded" in line for line in stderr_lines()))
    save("data/images/red.png", solid_png(GREEN))

    # The overlay shader replaced by one that covers everything in magenta.
    with open(os.path.join(shaders, "overlay_ps.glsl")) as f:
        original = f.read()
    save("data/shaders/overlay_ps.glsl",
         original.replace("fragColor = vec4(uColor, clamp(uOpacity, 0.0, 1.0));", "fragColor = vec4(1, 0, 1, 1);"))
    check("shader edit shows", wait_for(window, MAGENTA) is not None, str(grab(window)))
    save("data/shaders/overlay_ps.glsl", original.replace("void main", "void mian"))
    check("broken shader keeps the picture", stays(window, MAGENTA))
    check("broken shader named", any("data/shaders/overlay_ps.glsl does not compile" in line
                                     for line in stderr_lines()))
    save("data/shaders/overlay_ps.glsl", original)
    check("mended shader shows", wait_for(window, GREEN) is not None, str(grab(window)))

    # Bad input: each keeps the picture and is named in one line.
    def harmless(name, breaks, mends, says):
        before = len(stderr_lines())
        breaks()
        check(name + ": picture stays", stays(window, GREEN, 0.8))
        said = stderr_lines()[before:]
        check(name + ": named once", sum(1 for line in said if says in line) == 1, "\n".join(said))
        mends()
        time.sleep(0.3)

    harmless("file deleted", lambda: os.unlink(path("data/scenes.cfg")),
             lambda: shutil.copy(path("data/assets.cfg"), path("assets.bak")), "data/scenes.cfg is gone")
    os.makedirs(path("data/scenes.cfg"))
    harmless("file replaced by a directory", lambda: None, lambda: None, "data/scenes.cfg is not a file")
    os.rmdir(path("data/scenes.cfg"))
    with open(path("data/scenes.cfg"), "w") as f:
        f.write("[scenes]\n* = intro\n[intro]\nentities* = bg\nbg.sprite = bg\nbg.scale = float(300)\n")
    check("scenes back", wait_for(window, GREEN) is not None, str(grab(window)))
    harmless("data directory moved away", lambda: os.rename(path("data"), path("data.away")),
             lambda: os.rename(path("data.away"), path("data")), "data/ is gone")
    check("data back", wait_for(window, GREEN) is not None, str(grab(window)))

    # A half-written file (a save in progress) is not read until it is closed.
    half = open(path("tracks.txt"), "w")
    half.write(tracks("    0   1   hold\n")[:60])
    half.flush()
    check("half-written file waits", stays(window, GREEN, 0.5))
    half.write(tracks("    0   1   hold\n")[60:])
    half.close()
    check("written file shows", wait_for(window, WHITE) is not None, str(grab(window)))

    # The music went on through all of it: a key 3 s ahead of the music's
    # position turns white then, not before (a little later on a busy
    # machine: the window opens before the loading, the music after it; a
    # music restarted by a reload would take as long as the whole test).
    ahead = int((time.time() - started + 3.0) * 16)
    save("tracks.txt", tracks("    0   0   hold\n    %d  1   hold\n" % ahead))
    check("key ahead not reached", wait_for(window, GREEN) is not None and stays(window, GREEN, 1.0))
    check("key ahead reached at its time", wait_for(window, WHITE, 8.0) is not None, str(grab(window)))

    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "Escape"])
try:
    player.wait(timeout=60)
except subprocess.TimeoutExpired:
    player.kill()
    player.wait()
err.close()
out.close()
lines = stderr_lines()
check("exit status", player.returncode == 0, str(player.returncode))
# The trigger at 1.5 s fired once; the shows reloaded after it do not log it again.
with open(path("stdout.txt")) as f:
    log = [line for line in f.read().splitlines() if line.startswith(("EXECUTING:", "REVERTING:"))]
check("trigger logged once through the reloads", log == ["EXECUTING: jumpstart"], repr(log))
check("no sanitizer finding", not any(mark in line for line in lines for mark in SANITIZER_MARKS), "\n".join(lines))
print("\n".join(lines))

# A plain run plays the tracks' text that "kelvane.demo" names, not the track
# files beside it; the A key turns author mode on, which watches the run
# directory from then on and takes up the text as it stands.
with open(path("data/kelvane.demo"), "a") as f:
    f.write("tracks = live.tracks\n")
save("data/live.tracks", tracks("    0   0   hold\n"))
err = open(path("stderr-plain.txt"), "w")
player = subprocess.Popen([kelvane, "--width", str(WIDTH), "--height", str(HEIGHT)], cwd=rundir,
                          stdout=subprocess.DEVNULL, stderr=err)
window = window_id(player.pid)
check("plain run: window", window is not None)
if window:
    # The track files end in white (both fades at 1 from 3.75 s); the text holds scene 0 (its
    # image is green since the edits above) without a fade.
    check("plain run: the text plays", wait_for(window, GREEN, 8) is not None, str(grab(window)))
    check("plain run: not the track files", stays(window, GREEN, 4.5), str(grab(window)))
    save("data/live.tracks", tracks("    0   1   hold\n"))
    check("plain run: no reload before A", stays(window, GREEN, 0.5), str(grab(window)))
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "a"])
    check("plain run: A takes up the text as it stands", wait_for(window, WHITE, 3.0) is not None,
          str(grab(window)))
    save("data/live.tracks", tracks("    0   0   hold\n"))
    check("plain run: edits show after A", wait_for(window, GREEN, 2.0) is not None, str(grab(window)))
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "Escape"])
try:
    player.wait(timeout=60)
except subprocess.TimeoutExpired:
    player.kill()
    player.wait()
err.close()
with open(path("stderr-plain.txt")) as f:
    plain = f.read().splitlines()
check("plain run: exit status", player.returncode == 0, str(player.returncode))
check("plain run: says author mode watches", any("author mode: edits of the run directory show" in line
                                                 for line in plain), "\n".join(plain))
check("plain run: says once that the text plays, not the track files",
      len([line for line in plain if "track files beside the player differ from data/live.tracks" in line and
           "data/live.tracks plays, not the files" in line]) == 1, "\n".join(plain))
check("plain run: no sanitizer finding", not any(mark in line for line in plain for mark in SANITIZER_MARKS),
      "\n".join(plain))
print("\n".join(plain))
print("kelvane_watch: %d failures" % len(failures))
sys.exit(1 if failures else 0)
