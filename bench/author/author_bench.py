#!/usr/bin/env python3
"""Author mode on a copy of the staged sample (Kelvane --author), timed from
outside through the X server as an author's keyboard reaches it:

- key press -> picture: Right (one beat on) pressed through XTest while
  paused, until the window's picture changes (the overlay's time and the
  show), read back with XGetImage; against H pressed the same way (the
  overlay on or off: no seek, only the window waking, drawing and
  presenting), in frames of the same window playing (the time between two
  presented frames): a seek shows in the frame drawn for it when the
  difference stays under one frame;
- the paused window's processor time over 5 s with nothing changing.

Prints "figure NAME VALUE UNIT" lines for bench/run: medians and 95th
percentiles over PRESSES presses (default 40).

usage: author_bench.py STAGE_DIR [PRESSES]
"""
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../common"))
from stage_copy import copy_stage

stage = os.path.abspath(sys.argv[1])
presses = int(sys.argv[2]) if len(sys.argv) > 2 else 40
WIDTH, HEIGHT = 640, 360
# The overlay's time line and the picture below it.
REGION = (0, 0, WIDTH, HEIGHT // 3)

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the data and the row length.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


display = x11.XOpenDisplay(None)
if not display:
    print("author_bench: no X display", file=sys.stderr)
    sys.exit(1)


def picture(window):
    """The region's pixels as bytes (ZPixmap), straight from the X server."""
    image = x11.XGetImage(display, window, REGION[0], REGION[1], REGION[2], REGION[3], 0xFFFFFFFF, 2)
    if not image:
        return b""
    header = XImage.from_address(image)
    data = ctypes.string_at(header.data, header.bytes_per_line * header.height)
    # XDestroyImage is a macro: the image's own destroy function frees both.
    x11.XFree(ctypes.c_void_p(header.data))
    x11.XFree(ctypes.c_void_p(image))
    return data


def key(name):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


work = copy_stage(stage, "kelvane-author-bench-")
player = None
try:
    player = subprocess.Popen([os.path.join(work, "Kelvane"), "--author", "--from", "20", "--width", str(WIDTH),
                               "--height", str(HEIGHT)], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    window = None
    deadline = time.time() + 60
    while window is None and time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--pid", str(player.pid), "--onlyvisible", "--name",
                                "^Morv Engine$"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True).stdout.split()
        window = int(found[0]) if found else None
        time.sleep(0.2)
    if window is None:
        print("author_bench: no window", file=sys.stderr)
        sys.exit(1)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], stderr=subprocess.DEVNULL)
    time.sleep(2.0)

    # Playing: the time between two pictures that differ (every frame moves
    # the overlay's clock). A frame reaches the X server in several puts:
    # changes closer than 4 ms are one frame.
    periods = []
    last = picture(window)
    changed = time.perf_counter()
    end = changed + 3.0
    while time.perf_counter() < end:
        now = picture(window)
        if now != last:
            moment = time.perf_counter()
            if moment - changed >= 0.004:
                periods.append(moment - changed)
                changed = moment
            last = now
    frame = statistics.median(periods[1:]) * 1000.0 if len(periods) > 2 else float("nan")

    key("space")
    time.sleep(1.0)
    latencies = {"Right": [], "h": []}
    # Interleaved, so that both see the same load.
    for _ in range(presses):
        for name, times in latencies.items():
            before = picture(window)
            start = time.perf_counter()
            key(name)
            while picture(window) == before and time.perf_counter() - start < 2.0:
                pass
            times.append((time.perf_counter() - start) * 1000.0)
            # A paused window goes back to sleep before the next press.
            time.sleep(0.25)

    time.sleep(1.0)
    before = cpu_seconds(player.pid)
    time.sleep(5.0)
    idle = (cpu_seconds(player.pid) - before) / 5.0 * 100.0

    seek, overlay = statistics.median(latencies["Right"]), statistics.median(latencies["h"])
    print("figure key_press_to_picture %.2f ms" % seek)
    print("figure key_press_to_picture_p95 %.2f ms" % percentile(latencies["Right"], 0.95))
    print("figure overlay_key_to_picture %.2f ms" % overlay)
    print("figure frame_period %.2f ms" % frame)
    print("figure key_press_extra_frames %.2f frames" % ((seek - overlay) / frame))
    print("figure paused_idle_cpu %.2f %%" % idle)
finally:
    if player is not None:
        player.terminate()
        player.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)
