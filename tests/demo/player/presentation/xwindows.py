"""Finding the player's window on the test display, and reading it back."""
import os
import subprocess
import time


def window_id(pid, timeout=60, name="^Morv Engine$"):
    """The visible window of that name that process pid opened (other tests
    may show windows of the same name meanwhile), or None after timeout."""
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", name],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def grab(window, width, height):
    """The window's pixels (its top left width x height) as RGB bytes, from the X server."""
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], stdout=subprocess.PIPE,
                           text=True).stdout
    geometry = dict(line.split("=", 1) for line in shell.split())
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", "%dx%d" % (width, height),
                           "-i", "%s+%s,%s" % (os.environ["DISPLAY"], geometry["X"], geometry["Y"]),
                           "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True).stdout
