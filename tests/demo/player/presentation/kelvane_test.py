#!/usr/bin/env python3
"""Kelvane end to end on the test presentation (needs an X display)."""
import ctypes
import os
import subprocess
import sys
import time

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks, without_leak_checks

leak_checks()


def fresh_run_dir():
    subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack], check=True)


def pixels(png, width, height):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    assert len(raw) == width * height * 3, png
    return lambda x, y: tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3])


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def window_id(name, pid, timeout=60):
    """The visible window of that name that process pid opened: other tests
    may show windows of the same name on the display meanwhile."""
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", name],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def press(window, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", key])


# Offline capture: 16 frames a second, one per sync row.
fresh_run_dir()
frames = os.path.join(rundir, "frames") + "/"
run = subprocess.run([kelvane, "--capture", frames, "--fps", "16", "--width", "160", "--height", "90"],
                     cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
check("capture exit status", run.returncode == 0, run.stderr[-2000:])
written = sorted(f for f in os.listdir(frames)) if os.path.isdir(frames) else []
check("capture frame count", len(written) == 64, str(len(written)))
check("trigger log", run.stdout.splitlines() == ["EXECUTING: jumpstart"], repr(run.stdout))
check("progress line", "capture frame 64/64" in run.stderr, run.stderr[-500:])
if len(written) == 64:
    def at(frame):
        return pixels(os.path.join(frames, "frame_%05d.png" % frame), 160, 90)
    check("scene 0 at 0.5 s", near(at(8)(5, 5), (200, 30, 30)), str(at(8)(5, 5)))
    check("scene 1 from row 16", near(at(16)(5, 5), (30, 30, 200)), str(at(16)(5, 5)))
    check("scene 0 until row 16", near(at(15)(5, 5), (200, 30, 30)), str(at(15)(5, 5)))
    check("strip frame 0", near(at(16)(80, 45), (255, 255, 0)), str(at(16)(80, 45)))
    check("strip frame 1", near(at(20)(80, 45), (0, 255, 255)), str(at(20)(80, 45)))
    check("trigger switches after the loop", near(at(28)(80, 45), (255, 255, 255)), str(at(28)(80, 45)))
    check("pending sprite shown", at(34)(80, 45)[0] < 20, str(at(34)(80, 45)))
    check("scene 2 from row 40", near(at(41)(5, 5), (128, 128, 128)), str(at(41)(5, 5)))
    check("both fades give white", near(at(62)(5, 5), (255, 255, 255), 2) and near(at(62)(80, 45), (255, 255, 255), 2),
          str(at(62)(80, 45)))

# A video with the soundtrack.
video = os.path.join(rundir, "out.mp4")
run = subprocess.run([kelvane, "--capture", video, "--fps", "10", "--to", "1", "--width", "160", "--height", "90"],
                     cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
check("video exit status", run.returncode == 0, run.stderr[-2000:])
probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", video],
                       stdout=subprocess.PIPE, text=True).stdout.split()
check("video streams", probe == ["video", "audio"], str(probe))

# Playing: the end of the music closes the window.
start = time.time()
run = subprocess.run([kelvane, "--width", "160", "--height", "90"], cwd=rundir,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
elapsed = time.time() - start
check("play exit status", run.returncode == 0, run.stderr[-2000:])
check("play lasts the music", 3.8 <= elapsed, "%.1f s" % elapsed)
check("play trigger log", run.stdout.splitlines() == ["EXECUTING: jumpstart"], repr(run.stdout))

# Escape and the window system's close request end the run long before the
# music does, with status 0.
music = os.path.join(rundir, "data", "music.wav")


def make_music(seconds):
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", music, "synth", str(seconds), "sine", "220", "vol",
                    "0.3"], check=True)


def request_close(window):
    """What a window manager sends when the viewer closes the window."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


make_music(60)
for how in ("escape", "close request"):
    start = time.time()
    player = subprocess.Popen([kelvane, "--width", "160", "--height", "90"], cwd=rundir,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    window = window_id("^Morv Engine$", player.pid)
    check(how + ": play window", window is not None)
    if window:
        time.sleep(0.3)
        if how == "escape":
            # A press while the player still loads is ignored: pressed until it goes.
            end = time.time() + 30
            while player.poll() is None and time.time() < end:
                press(window, "Escape")
                time.sleep(0.2)
        else:
            request_close(window)
    try:
        out, err = player.communicate(timeout=90)
        elapsed = time.time() - start
        check(how + ": exit status", player.returncode == 0, err[-2000:])
        # The 60 s soundtrack would play on to its end if the request went unheard.
        check(how + ": ends the run before the music", elapsed < 30, "%.1f s" % elapsed)
    except subprocess.TimeoutExpired:
        player.kill()
        player.communicate()
        check(how + ": ends the run", False)
make_music(4)

# The setup dialog: Escape cancels with -1; Enter runs 1280 x 720 windowed.
env = without_leak_checks(os.environ)
player = subprocess.Popen([kelvane], cwd=rundir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
dialog = window_id("^Kelvane$", player.pid)
check("dialog window", dialog is not None)
if dialog:
    time.sleep(0.3)
    press(dialog, "Escape")
player.communicate(timeout=60)
check("dialog cancel status", player.returncode == 255, str(player.returncode))

player = subprocess.Popen([kelvane], cwd=rundir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
dialog = window_id("^Kelvane$", player.pid)
if dialog:
    time.sleep(0.3)
    press(dialog, "Return")
window = window_id("^Morv Engine$", player.pid)
geometry = subprocess.run(["xdotool", "getwindowgeometry", window or "0"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
out, err = player.communicate(timeout=120)
check("dialog run status", player.returncode == 0, err[-2000:])
check("dialog run size", "1280x720" in geometry, geometry)

print("kelvane_presentation: %d failures" % len(failures))
sys.exit(1 if failures else 0)
