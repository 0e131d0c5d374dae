#!/usr/bin/env python3
"""synctrack's pictures, checked by pixel probes at positions that the
layout fixes: a plot's curve and keys, and a timeline's scene bands,
trigger mark, fade shade and lanes; a run directory without tracks gives
a picture that says so."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../support"))
from morvtest import check, failures

synctrack = sys.argv[1]




def read_png(path):
    """Pixels as rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def near(pixel, colour, tolerance=12):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def column_hits(rows, x, y0, y1, test):
    """Rows y in [y0, y1) whose pixel in column x passes the test."""
    return [y for y in range(y0, y1) if test(rows[y][x])]


def run(*args):
    return subprocess.run([synctrack, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


work = tempfile.mkdtemp(prefix="synctrack-pictures-")
os.chdir(work)

# --- plot: a linear ramp and a held step on known rows --------------------
with open("show.tracks", "w") as f:
    f.write('track "ramp"\n    0 0 linear\n    128 1 hold\n')
    f.write('track "step"\n    0 0 hold\n    64 1 linear\n    128 1 hold\n')
result = run("plot", "show.tracks", "--track=ramp", "--rows=0:128", "--size=400x200", "-o", "ramp.png")
check("plot ramp status", result.returncode == 0, result.stderr)
rows = read_png("ramp.png")
check("plot size", len(rows) == 200 and len(rows[0]) == 400)
# Plot area: x 64..384 for rows 0..128 (2.5 pixels a row), y 52..160 for the
# values with 8 % room: 1.16 value units over 108 pixels, 0 at y 151.6.
dark = lambda p: max(p) < 90
centres = []
for row in (32, 64, 96):
    x = 64 + int(row * 2.5)
    hits = column_hits(rows, x, 52, 160, dark)
    check("plot curve at row %d" % row, hits, "no curve pixel in column %d" % x)
    centres.append(sum(hits) / len(hits) if hits else 0)
for row, centre in zip((32, 64, 96), centres):
    expected = 160 - (row / 128 + 0.08) / 1.16 * 108
    check("plot curve height at row %d" % row, abs(centre - expected) <= 2.0, "y %.1f, expected %.1f" % (centre, expected))
# Seconds above and beats below are text: dark pixels outside the plot area.
check("plot beat labels", any(dark(p) for r in rows[162:180] for p in r[64:384]))
check("plot title", any(dark(p) for r in rows[4:22] for p in r[64:200]))

result = run("plot", "show.tracks", "--track=step", "--rows=-16:144", "--size=400x200", "-o", "step.png")
check("plot step status", result.returncode == 0, result.stderr)
rows = read_png("step.png")
# Rows -16..144 over 320 pixels: 2 pixels a row, row 0 at x 96.
held = [sum(h) / len(h) for h in (column_hits(rows, 96 + 2 * r, 52, 160, dark) for r in (16, 48)) if h]
check("plot hold is flat", len(held) == 2 and abs(held[0] - held[1]) <= 1.0, str(held))
# The key at row 64 is a square in the linear colour, with the curve's value 1 near the top.
linear = (41, 89, 214)
key = column_hits(rows, 96 + 2 * 64 + 2, 52, 160, lambda p: near(p, linear))
check("plot key marker", key and min(key) < 70, str(key))

# --- timeline: a run directory of known tracks -----------------------------
run_dir = os.path.join(work, "run")
os.makedirs(os.path.join(run_dir, "data"))
with open(os.path.join(run_dir, "data", "kelvane.demo"), "w") as f:
    f.write("tempo = float(120)\nscenes = kelvane.scenes\n")
with open(os.path.join(run_dir, "data", "kelvane.scenes"), "w") as f:
    f.write("[scenes]\n* = alpha\n* = beta\n")
with open(os.path.join(run_dir, "data", "kelvane.triggers"), "w") as f:
    f.write("[triggers]\n* = go\n[go]\ntime = float(2)\n")
with open("run.tracks", "w") as f:
    f.write('track "[SCENEID]"\n    0 0 hold\n    64 1 hold\n')
    f.write('track "[OVL:Black]"\n    0 0 linear\n    128 1 hold\n')
    f.write('track "[x] a"\n    0 0 hold\n    64 1 hold\n')
result = run("compile", "run.tracks", run_dir)
check("compile run tracks", result.returncode == 0, result.stderr)
result = run("timeline", run_dir, "timeline.png", "--size=800x226")
check("timeline status", result.returncode == 0, result.stderr)
check("timeline quiet", result.stdout == "" and result.stderr == "", result.stdout + result.stderr)
rows = read_png("timeline.png")
# From row 0 to the last key, row 128 (4 bars), over x 230..784.
x_of = lambda row: 230 + int(row / 128 * 554)
scene_y = 76 + 21
check("scene band alpha", near(rows[scene_y][x_of(32)], (140, 179, 230)), str(rows[scene_y][x_of(32)]))
check("scene band beta", near(rows[scene_y][x_of(96)], (242, 191, 115)), str(rows[scene_y][x_of(96)]))
trigger_y = 76 + 26 + 11
check("trigger mark at 2 s", near(rows[trigger_y][x_of(32)], (204, 25, 25)), str(rows[trigger_y][x_of(32)]))
check("no trigger mark elsewhere", not near(rows[trigger_y][x_of(100)], (204, 25, 25)))
fade_y = 76 + 26 + 22 + 15
check("black fade clear at the start", min(rows[fade_y][x_of(8)]) > 220, str(rows[fade_y][x_of(8)]))
check("black fade half way", abs(rows[fade_y][x_of(64)][0] - 128) <= 12, str(rows[fade_y][x_of(64)]))
check("black fade nearly full at the end", max(rows[fade_y][x_of(124)]) < 20, str(rows[fade_y][x_of(124)]))
blue = lambda p: p[2] > p[0] + 50
lane_top = 76 + 26 + 22 + 44
low = column_hits(rows, x_of(32), lane_top, lane_top + 30, blue)
high = column_hits(rows, x_of(96), lane_top, lane_top + 30, blue)
check("lane low before row 64", low and abs(sum(low) / len(low) - (lane_top + 26)) <= 1.5, str(low))
check("lane high after row 64", high and abs(sum(high) / len(high) - (lane_top + 4)) <= 1.5, str(high))

# A damaged track: the picture still comes, the file is named, status 1.
with open(os.path.join(run_dir, ".-2Fsync-2F_-5Bx-5D-20b.track"), "wb") as f:
    f.write(b"\x05\x00\x00\x00")
result = run("timeline", run_dir, "damaged.png")
check("damaged track status", result.returncode == 1)
check("damaged track named", "-5Bx-5D-20b.track\" rejected: key count 5" in result.stderr, result.stderr)
check("damaged track picture", os.path.getsize("damaged.png") > 0)

# --- a run directory without tracks: a picture that says so -----------------
os.makedirs("empty")
result = run("timeline", "empty", "empty.png", "--size=600x200")
check("no tracks status", result.returncode == 0, result.stderr)
rows = read_png("empty.png")
red = lambda p: p[0] > 150 and p[1] < 90 and p[2] < 90
check("no tracks message", any(red(p) for r in rows[80:105] for p in r), "no red text mid-picture")
result = run("timeline", "missing", "x.png")
check("missing run directory", result.returncode == 1 and "\"missing\" is not a directory" in result.stderr,
      result.stderr)

if not failures:
    print("pictures: all checks passed (%s)" % work)
    subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
