#!/usr/bin/env python3
"""Long run: captures the sample presentation looped for MINUTES of music
and samples the player's resident memory every few seconds; after loading it
must stay flat (nothing grows per frame).

usage: long_run.py STAGE_DIR TOOL_DIR [--minutes 10] [--fps 30] [--size 640x360]
                   [--every 5]
STAGE_DIR is a staged run directory (build/stage) and TOOL_DIR holds
synctrack (build/bin). Needs an X display and ffmpeg, sox and the
player's own tools. Prints one line per sample and a summary."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("stage")
parser.add_argument("tools")
parser.add_argument("--minutes", type=float, default=10)
parser.add_argument("--fps", type=int, default=30)
parser.add_argument("--size", default="640x360")
parser.add_argument("--every", type=float, default=5)
args = parser.parse_args()
stage = os.path.abspath(args.stage)
synctrack = os.path.join(os.path.abspath(args.tools), "synctrack")
width, height = args.size.split("x")

ROWS_PER_LOOP = 1088   # 68 s at 16 rows a second
SECONDS_PER_LOOP = 68.0
loops = int(args.minutes * 60 / SECONDS_PER_LOOP) + 1

work = tempfile.mkdtemp(prefix="kelvane-longrun-")
player = None
try:
    # The run directory: the staged player, plug-ins and data, with the
    # soundtrack repeated and every track repeated to match.
    shutil.copytree(os.path.join(stage, "data"), os.path.join(work, "data"))
    os.symlink(os.path.join(stage, "plugins"), os.path.join(work, "plugins"))
    os.symlink(os.path.join(stage, "Kelvane"), os.path.join(work, "Kelvane"))
    music = os.path.join(work, "data", "music", "kelvane.ogg")
    single = os.path.join(work, "single.ogg")
    shutil.move(music, single)
    subprocess.run(["sox", single] * 1 + [single] * (loops - 1) + [music], check=True)

    source = []
    for name in sorted(os.listdir(stage)):
        if not name.startswith(".-2Fsync-2F_"):
            continue
        dump = subprocess.run([synctrack, "dump", os.path.join(stage, name)], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.splitlines()
        header, keys = dump[0], [line.split() for line in dump[1:] if line.strip()]
        source.append(header)
        last = None
        for loop in range(loops):
            for row, value, interpolation in keys:
                row = int(row) + loop * ROWS_PER_LOOP
                # The next loop's first key replaces a last key on the same row.
                if last is not None and row <= last:
                    source.pop()
                source.append("    %d %s %s" % (row, value, interpolation))
                last = row
    with open(os.path.join(work, "looped.tracks"), "w") as f:
        f.write("\n".join(source) + "\n")
    # The looped text is checked here, and played in place of data/kelvane.tracks.
    subprocess.run([synctrack, "compile", os.path.join(work, "looped.tracks"), os.path.join(work, "compiled")],
                   check=True, stdout=subprocess.DEVNULL)

    seconds = args.minutes * 60
    command = ["./Kelvane", "--tracks", "looped.tracks", "--capture", os.path.join(work, "out.mp4"),
               "--fps", str(args.fps), "--to", str(seconds), "--width", width, "--height", height]
    print("long run: %d loops, %.0f s of music at %d fps, %sx%s" % (loops, seconds, args.fps, width, height))
    start = time.time()
    player = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    samples = []
    progress = re.compile(r"frame (\d+)/(\d+)")

    def rss_kib():
        try:
            with open("/proc/%d/status" % player.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            return None
        return None

    def available():
        """What the player wrote on standard error since the last call, without waiting."""
        chunks = []
        while True:
            try:
                chunk = os.read(player.stderr.fileno(), 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks).decode("utf-8", "replace")

    # Standard error carries the progress; read it without blocking the samples.
    os.set_blocking(player.stderr.fileno(), False)
    frame, total, tail = 0, 0, ""
    while player.poll() is None:
        time.sleep(args.every)
        chunk = available()
        tail = (tail + chunk)[-4000:]
        for match in progress.finditer(chunk):
            frame, total = int(match.group(1)), int(match.group(2))
        rss = rss_kib()
        if rss is not None:
            samples.append((time.time() - start, frame, rss))
            print("  %7.1f s  frame %6d  music %7.1f s  RSS %7.1f MiB" % (
                samples[-1][0], frame, frame / args.fps, rss / 1024.0), flush=True)
    status = player.wait()
    tail += available()
    if status != 0:
        print("long run: the player exited with %d:\n%s" % (status, tail[-2000:]))
        sys.exit(1)

    # Loading is over once frames are being captured; compare the first
    # sample a minute of music in with the largest and the last.
    if not samples:
        print("long run: the run ended before the first sample; give more --minutes or a shorter --every")
        sys.exit(1)
    settled = [s for s in samples if s[1] >= args.fps * 60] or samples
    base = settled[0][2]
    peak = max(s[2] for s in settled)
    last = settled[-1][2]
    frames_between = max(settled[-1][1] - settled[0][1], 1)
    growth = (last - base) * 1024.0 / frames_between
    print("long run: %d frames in %.0f s; RSS after the first minute %.1f MiB, peak %.1f MiB, "
          "at the end %.1f MiB; growth %.1f bytes a frame" % (
              frame, time.time() - start, base / 1024.0, peak / 1024.0, last / 1024.0, growth))
finally:
    # Interrupted or failed: the player does not outlive us.
    if player is not None and player.poll() is None:
        player.terminate()
        try:
            player.wait(timeout=30)
        except subprocess.TimeoutExpired:
            player.kill()
            player.wait()
    shutil.rmtree(work, ignore_errors=True)
