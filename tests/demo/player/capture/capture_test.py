#!/usr/bin/env python3
"""Video capture end to end on a copy of the staged sample (needs an X display).

usage: capture_test.py STAGE_DIR RENDER_CHUNKS SYNCTRACK SCRATCH_DIR [exact]

With "exact" it checks only that frames do not depend on where a capture
starts: a capture from 2 s against one from 0, and chunks joined against a
single run.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks

stage, render_chunks, synctrack, scratch = (os.path.abspath(a) for a in sys.argv[1:5])
exact_only = sys.argv[5:] == ["exact"]
leak_checks()
SMALL = ["--width", "160", "--height", "90"]


def kelvane(*args, env=None, timeout=300):
    return subprocess.run(["./Kelvane"] + list(args), cwd=run, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=timeout)


def decoded(path, pix_fmt="rgba"):
    """Every frame of a video or image, decoded to raw pixels."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", pix_fmt,
                           "-"], stdout=subprocess.PIPE, check=True).stdout


def frame_hashes(path):
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def pix_fmt(path):
    return subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=pix_fmt",
                           "-of", "csv=p=0", path], stdout=subprocess.PIPE, text=True).stdout.strip()


def lines(text):
    return [l for l in text.splitlines() if l.strip()]


# A run directory of our own: its data may be damaged by a faulty check.
shutil.rmtree(scratch, ignore_errors=True)
run = os.path.join(scratch, "run")
shutil.copytree(stage, run, symlinks=True)
out = os.path.join(scratch, "out")
os.makedirs(out)
song = os.path.join(run, "data", "music", "kelvane.ogg")
song_size = os.path.getsize(song)

if not exact_only:
    # Opaque frames and stills, during the fade in from black with soft-edged
    # sprites on screen; plain progress lines; no sound output opened.
    result = kelvane("--capture", out + "/frames/", "--to", "2", "--fps", "4", "--stills", "0.5,1.5", *SMALL)
    check("frames status", result.returncode == 0, result.stderr[-1500:])
    frames = sorted(f for f in os.listdir(out + "/frames") if f.startswith("frame_"))
    check("frame count", len(frames) == 8, str(frames))
    stills = sorted(f for f in os.listdir(out + "/frames") if f.startswith("still_"))
    check("stills", stills == ["still_0.5s.png", "still_1.5s.png"], str(stills))
    for name in frames + stills:
        path = os.path.join(out, "frames", name)
        check("opaque " + name, pix_fmt(path) == "rgb24" and all(a == 255 for a in decoded(path)[3::4]), pix_fmt(path))
    check("still is its frame", decoded(out + "/frames/still_1.5s.png") == decoded(out + "/frames/frame_00006.png"))
    check("plain progress lines", "\r" not in result.stderr and "capture frame 8/8 (100%)" in result.stderr,
          repr(result.stderr[-300:]))
    check("no sound output", "sound output" not in result.stderr, result.stderr[-500:])

    for video, codec, formats in (("v.mp4", [], ("yuv420p",)), ("v.mkv", ["--codec", "ffv1"], ("bgr0",))):
        result = kelvane("--capture", os.path.join(out, video), "--from", "0.5", "--to", "1.5", "--fps", "4", *codec,
                         *SMALL)
        check(video + " status", result.returncode == 0, result.stderr[-1500:])
        check(video + " has no alpha", pix_fmt(os.path.join(out, video)) in formats, pix_fmt(os.path.join(out, video)))
        check(video + " frames", len(frame_hashes(os.path.join(out, video))) == 4)

    # Bad input: a clear line, the status, nothing started or left behind.
    fake_bin = os.path.join(scratch, "fake-bin")
    os.makedirs(fake_bin)
    with open(os.path.join(fake_bin, "ffmpeg"), "w") as f:
        # Takes a frame and a half, then dies as if killed.
        f.write("#!/bin/sh\nhead -c 80000 >/dev/null\nkill -KILL $$\n")
    os.chmod(os.path.join(fake_bin, "ffmpeg"), 0o755)
    no_ffmpeg = os.path.join(scratch, "no-ffmpeg-bin")
    os.makedirs(no_ffmpeg)
    for tool in ("sh", "head"):
        os.symlink(shutil.which(tool), os.path.join(no_ffmpeg, tool))
    open(os.path.join(out, "exists.mp4"), "w").write("keep me")
    dying = dict(os.environ, PATH=fake_bin + os.pathsep + os.environ["PATH"])
    missing = dict(os.environ, PATH=no_ffmpeg)
    cases = [
        # name, arguments, environment, status, line
        ("unknown extension", ["--capture", out + "/x.avi"], None, 1, "(unknown extension \".avi\"): give OUT.mp4"),
        ("no extension", ["--capture", out + "/x"], None, 1, "(no extension): give OUT.mp4"),
        ("missing directory", ["--capture", out + "/missing/x.mp4"], None, 1, "does not exist"),
        ("the soundtrack", ["--capture", "./data/music/kelvane.ogg", "-y"], None, 1, "which the show reads"),
        ("the soundtrack by another name", ["--capture", "data/music/../music/kelvane.ogg"], None, 1, "the show reads"),
        ("an image", ["--capture", "data/loader.png"], None, 1, "the show reads"),
        ("frames into data", ["--capture", "data/frames/"], None, 1, "the show reads"),
        ("existing file", ["--capture", out + "/exists.mp4"], None, 1, "already exists; give --overwrite (-y)"),
        ("unwritable output", ["--capture", "/proc/kelvane.mp4", "--to", "1"], None, 1,
         'cannot capture to "/proc/kelvane.mp4": cannot write beside /proc/kelvane.mp4'),
        ("too large", ["--capture", out + "/big.mp4", "--width", "16384", "--height", "16384"], None, 1,
         "larger than ffmpeg takes"),
        ("--to overflowing", ["--capture", out + "/x.mp4", "--to", "1e19"], None, 2, "bad value \"1e19\" for --to"),
        ("--from past the end", ["--capture", out + "/x.mp4", "--from", "100"], None, 2, "lies beyond the end of the music"),
        ("ffmpeg missing", ["--capture", out + "/x.mp4"], missing, 1, "ffmpeg is not installed (not found in PATH"),
        ("ffmpeg killed", ["--capture", out + "/killed.mp4", "--to", "2"], dying, 1, "killed by signal 9 (SIGKILL"),
    ]
    for name, args, env, status, line in cases:
        result = kelvane(*(args + ([] if "--width" in args else SMALL)), env=env)
        check(name + ": status", result.returncode == status, "%d: %s" % (result.returncode, result.stderr[-800:]))
        check(name + ": line", line in result.stderr, result.stderr[-800:])
        check(name + ": no sanitizer finding", "Sanitizer" not in result.stderr and "runtime error" not in result.stderr)
    check("missing ffmpeg: one line", len(lines(kelvane("--capture", out + "/x.mp4", env=missing).stderr)) == 1)
    check("soundtrack untouched", os.path.getsize(song) == song_size)
    check("existing file kept", open(os.path.join(out, "exists.mp4")).read() == "keep me")
    leftover = subprocess.run(["pgrep", "-f", fake_bin], stdout=subprocess.PIPE, text=True).stdout.split()
    check("no ffmpeg left behind", not leftover, str(leftover))
    check("nothing made in data", not os.path.exists(os.path.join(run, "data", "frames")))

    # --to past the end: clamped, said once.
    result = kelvane("--capture", out + "/end.mkv", "--codec", "ffv1", "--from", "66", "--to", "100", "--fps", "2",
                     *SMALL)
    check("--to clamped: status", result.returncode == 0, result.stderr[-800:])
    check("--to clamped: line", "--to 100 is past the music's end; capturing to 68 s" in result.stderr,
          result.stderr[-800:])

    # The tracks' text that kelvane.demo names plays in every mode, not the
    # compiled track files beside the player, which are now stale: the text
    # holds a white-out from the start, the files the fade in from black.
    tracks = os.path.join(run, "data", "kelvane.tracks")
    original = open(tracks).read()
    white = 'track "[OVL:White]"\n    b0      1         hold'
    open(tracks, "w").write(original.replace('track "[OVL:White]"\n    b0      0         hold', white, 1))
    check("white-out written", white in open(tracks).read())
    stale = ('Kelvane: the track files beside the player differ from data/kelvane.tracks, first at track '
             '"[OVL:White]" row 0 (b0): the text has 1 hold, the track file 0 hold; data/kelvane.tracks plays, '
             'not the files ("synctrack compile --prune data/kelvane.tracks ." makes them match it)')

    def all_white(pixels):
        return len(pixels) > 0 and min(pixels) >= 250

    for name, args, pictures in (
            ("stills alone", ["--stills", "0.5", "-y"], [os.path.join(run, "still_0.5s.png")]),
            ("frames and stills", ["--capture", out + "/text/", "--to", "1", "--fps", "2", "--stills", "0.5"],
             [out + "/text/frame_00000.png", out + "/text/frame_00001.png", out + "/text/still_0.5s.png"]),
            ("a chunk", ["--capture", out + "/chunk.mkv", "--codec", "ffv1", "--to", "2", "--fps", "2",
                         "--chunk", "1/2"], [out + "/chunk.mkv"])):
        result = kelvane(*args, *SMALL)
        check(name + " with stale files: status", result.returncode == 0, result.stderr[-1500:])
        said = [l for l in result.stderr.splitlines() if "track files beside the player" in l]
        check(name + " with stale files: said once", said == [stale], "\n".join(said) or result.stderr[-1500:])
        for picture in pictures:
            check(name + ": the text's white-out in " + os.path.basename(picture),
                  os.path.exists(picture) and all_white(decoded(picture, "rgb24")))

    # The same run with the files in agreement says nothing about them.
    subprocess.run([synctrack, "compile", "--prune", tracks, run], check=True, stdout=subprocess.DEVNULL)
    result = kelvane("--stills", "0.5", "-y", *SMALL)
    check("matching files: quiet", "track files" not in result.stderr, result.stderr[-800:])
    check("matching files: still", all_white(decoded(os.path.join(run, "still_0.5s.png"), "rgb24")))

    # A text that does not compile stops every run at once with its lines,
    # instead of playing the track files.
    broken = original.replace('b0      0         hold        # intro', 'b0      two       hold        # intro', 1)
    open(tracks, "w").write(broken)
    line = next(n for n, l in enumerate(broken.splitlines(), 1) if "two" in l)
    for name, args, made in (("plain run", ["--to", "0.5"], None),
                             ("capture", ["--capture", out + "/broken/", "--to", "1"], out + "/broken"),
                             ("stills", ["--stills", "0.25"], os.path.join(run, "still_0.25s.png"))):
        result = kelvane(*args, *SMALL)
        check(name + " of a broken text: status 1", result.returncode == 1, result.stderr[-800:])
        check(name + " of a broken text: its line",
              'Kelvane: data/kelvane.tracks:%d: value "two" is not a finite number' % line in result.stderr,
              result.stderr[-800:])
        check(name + " of a broken text: says why",
              "Kelvane: data/kelvane.tracks does not compile; nothing is %s" % (
                  "played" if made is None else "captured") in result.stderr, result.stderr[-800:])
        check(name + " of a broken text: nothing written",
              made is None or not os.path.exists(made) or (os.path.isdir(made) and not os.listdir(made)))
    open(tracks, "w").write(original)

if exact_only:
    # A frame is the same whatever --from the capture started at.
    for name, start in (("from0", "0"), ("from2", "2")):
        result = kelvane("--capture", "%s/%s/" % (out, name), "--from", start, "--to", "3", "--fps", "10", *SMALL)
        check(name + " status", result.returncode == 0, result.stderr[-800:])
    for n in range(10):
        later = "%s/from2/frame_%05d.png" % (out, n)
        early = "%s/from0/frame_%05d.png" % (out, n + 20)
        if os.path.exists(later) and os.path.exists(early):
            check("frame at %.1f s" % (2 + n / 10), decoded(later) == decoded(early))
        else:
            check("frame at %.1f s captured" % (2 + n / 10), False)

    # Chunks run with GNU parallel and joined: frame for frame a single run's.
    common = ["--codec", "ffv1", "--from", "1", "--to", "7", "--fps", "10"] + SMALL
    result = kelvane("--capture", out + "/single.mkv", *common)
    check("single status", result.returncode == 0, result.stderr[-800:])
    result = subprocess.run(["bash", render_chunks, "-n", "3", "-j", "3", "-C", run, out + "/joined.mkv"] + common,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
    check("render-chunks status", result.returncode == 0, result.stderr[-1500:])
    single, joined = frame_hashes(out + "/single.mkv"), frame_hashes(out + "/joined.mkv")
    check("joined frames", len(single) == 60 and joined == single, "%d vs %d frames, first difference at %s" % (
        len(single), len(joined), next((i for i, (a, b) in enumerate(zip(single, joined)) if a != b), None)))
    streams = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                              out + "/joined.mkv"], stdout=subprocess.PIPE, text=True).stdout.split()
    check("joined streams", streams == ["ffv1", "flac"], str(streams))
    check("segments cleaned up", not [d for d in os.listdir(run) if d.startswith(".render-chunks")])

print("kelvane_capture: %d failures" % len(failures))
sys.exit(1 if failures else 0)
