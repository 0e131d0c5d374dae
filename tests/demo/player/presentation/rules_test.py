#!/usr/bin/env python3
"""The presentation's rules that stored files and authors rely on, end to end
(needs an X display): a scene list entry that is no scene name keeps its
index, particles vanish when the shown scene changes, and the frame at the
end of the music is still drawn. Ctrl+C and kill end a run cleanly.

usage: rules_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import os
import signal
import subprocess
import sys
import time

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
WIDTH, HEIGHT = 160, 90
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks, without_leak_checks
leak_checks()


def rgb(png):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    assert len(raw) == WIDTH * HEIGHT * 3, png
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def count(pixels, test):
    return sum(1 for p in pixels if test(p))


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack, "rules"], check=True)
frames = os.path.join(rundir, "frames") + "/"
run = subprocess.run([kelvane, "--capture", frames, "--fps", "16", "--width", str(WIDTH), "--height", str(HEIGHT)],
                     cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
check("capture exit status", run.returncode == 0, run.stderr[-2000:])
check("scene list warning",
      'Kelvane: scene list entry "scenes.*1" in "scenes.cfg" is not a scene name; scene index 1 is kept and shows no scene'
      in run.stderr, run.stderr[-2000:])
written = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
check("capture frame count", len(written) == 48, str(len(written)))
if len(written) == 48:
    def frame(n):
        return rgb(os.path.join(frames, "frame_%05d.png" % n))

    def bright(p):
        return min(p) > 120

    sparks, dark, nothing = frame(15), frame(16), frame(33)
    # Index 0 is the spray on navy, index 2 "dark", index 1 the entry that is no name: no scene.
    check("sparks shown", count(sparks, lambda p: p == (10, 10, 60)) > WIDTH * HEIGHT // 2, str(sparks[0]))
    check("particles in the spray", count(sparks, bright) > 20, str(count(sparks, bright)))
    check("index 2 is the third entry", count(dark, lambda p: p == (40, 40, 40)) > WIDTH * HEIGHT // 2, str(dark[0]))
    check("particles gone with the scene change", count(dark, bright) == 0, str(count(dark, bright)))
    check("index 1 shows no scene", all(p == (0, 0, 0) for p in nothing), str(nothing[0]))

# Playing: the frame in which the music has ended is still drawn, so a
# trigger at the music's very end fires, and the run ends with status 0.
run = subprocess.run([kelvane, "--width", str(WIDTH), "--height", str(HEIGHT)], cwd=rundir,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
check("play exit status", run.returncode == 0, run.stderr[-2000:])
check("last frame drawn at the end of the music", run.stdout.splitlines() == ["EXECUTING: playing", "EXECUTING: finale"],
      repr(run.stdout))

# Ctrl+C and kill end a windowed run within a second, with 130 and 143, even
# with an SDL sound output (the dummy driver) that would take the signals.
subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", os.path.join(rundir, "data", "music.wav"), "synth", "60",
                "sine", "220", "vol", "0.3"], check=True)
# LeakSanitizer's scan at exit would count in that second: these runs go without it.
env = dict(without_leak_checks(os.environ), SDL_AUDIODRIVER="dummy")


for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
    name = signal.Signals(sig).name
    player = subprocess.Popen([kelvane, "--width", str(WIDTH), "--height", str(HEIGHT)], cwd=rundir, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # Once it plays (loading goes on to its end before the loop looks).
    check(name + ": playing", player.stdout.readline().strip() == "EXECUTING: playing")
    sent = time.time()
    player.send_signal(sig)
    try:
        out, err = player.communicate(timeout=30)
        took = time.time() - sent
        check(name + ": exit status", player.returncode == status, "%d: %s" % (player.returncode, err[-2000:]))
        check(name + ": ends within a second", took < 1.0, "%.2f s" % took)
    except subprocess.TimeoutExpired:
        player.kill()
        player.communicate()
        check(name + ": ends the run", False)

# A capture stopped by a signal finishes its file, which plays.
video = os.path.join(rundir, "stopped.mp4")
player = subprocess.Popen([kelvane, "--capture", video, "--fps", "16", "--width", str(WIDTH), "--height", str(HEIGHT)],
                          cwd=rundir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
deadline = time.time() + 60


def writing():
    """ffmpeg writes under a scratch name beside the video until it is finished."""
    import glob
    return any(os.path.getsize(path) > 0 for path in glob.glob(os.path.join(rundir, ".#stopped.mp4.*")))


while time.time() < deadline and not writing():
    time.sleep(0.2)
time.sleep(1.0)
player.send_signal(signal.SIGTERM)
out, err = player.communicate(timeout=60)
check("stopped capture: exit status", player.returncode == 143, "%d: %s" % (player.returncode, err[-2000:]))
check("stopped capture: said so", "Kelvane: capture stopped after" in err, err[-500:])
probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                        "stream=nb_read_frames", "-of", "csv=p=0", video], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
frames_read = probe.stdout.strip()
check("stopped capture: plays", probe.returncode == 0 and frames_read.isdigit() and int(frames_read) > 0,
      probe.stdout + probe.stderr)

print("kelvane_rules: %d failures" % len(failures))
sys.exit(1 if failures else 0)
