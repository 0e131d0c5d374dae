#!/usr/bin/env python3
"""synctrack's pictures, checked by pixel probes at positions that the
layout fixes: a plot's curve and keys, and a timeline's scene bands,
trigger mark, fade shade and lanes; a run directory without tracks gives
a picture that says so."""
import os
import shutil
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

# --- a run directory whose demo names its tracks' text ---------------------
# The text is drawn, not the stale track files beside it (scenes swapped).
text_run = os.path.join(work, "text-run")
shutil.copytree(os.path.join(run_dir, "data"), os.path.join(text_run, "data"))
with open(os.path.join(text_run, "data", "kelvane.demo"), "a") as f:
    f.write("tracks = kelvane.tracks\n")
shutil.copy("run.tracks", os.path.join(text_run, "data", "kelvane.tracks"))
with open("stale.tracks", "w") as f:
    f.write(open("run.tracks").read().replace("0 0 hold\n    64 1 hold", "0 1 hold\n    64 0 hold"))
result = run("compile", "stale.tracks", text_run)
check("compile stale tracks", result.returncode == 0, result.stderr)
result = run("timeline", text_run, "text.png", "--size=800x226")
check("timeline of the text: status", result.returncode == 0, result.stderr)
check("timeline of the text: quiet", result.stderr == "", result.stderr)
rows = read_png("text.png")
check("timeline of the text: scene alpha first", near(rows[scene_y][x_of(32)], (140, 179, 230)),
      str(rows[scene_y][x_of(32)]))
check("timeline of the text: scene beta then", near(rows[scene_y][x_of(96)], (242, 191, 115)),
      str(rows[scene_y][x_of(96)]))

# plot of the run directory's track, by name or by its file: the text's keys,
# the same picture as a plot of the text itself; a stale file is said.
stale_file = os.path.join(text_run, ".-2Fsync-2F_-5Bx-5D-20a.track")
text_file = os.path.join(text_run, "data", "kelvane.tracks")
expected = run("plot", text_file, "--track", "[x] a", "-o", "expected.png")
check("plot of the text", expected.returncode == 0, expected.stderr)
by_name = run("plot", text_run, "--track", "[x] a", "-o", "by-name.png")
check("plot of a run directory's track", by_name.returncode == 0 and by_name.stderr == "", by_name.stderr)
by_file = run("plot", stale_file, "-o", "by-file.png")
check("plot of a stale track file: status", by_file.returncode == 0, by_file.stderr)
check("plot of a stale track file: said", by_file.stderr == "synctrack: drawn from %s, which the player plays; the "
      "track file differs from it, first at track \"[x] a\" row 0 (b0): the text has 0 hold, the track file 1 hold\n"
      % text_file, by_file.stderr)
same = [open(n, "rb").read() == open("expected.png", "rb").read() for n in ("by-name.png", "by-file.png")]
check("plots of a run directory's track are the text's", same == [True, True], str(same))
result = run("plot", text_run, "--track", "[x] b", "-o", "x.png")
check("plot of a track the text lacks", result.returncode == 1 and result.stderr ==
      'synctrack: %s (the tracks the player plays): no track "[x] b"\n' % text_file, result.stderr)

# A text that does not compile: its lines, status 1, a picture that says so.
with open(text_file, "a") as f:
    f.write("    b20 two hold\n")
result = run("timeline", text_run, "broken.png", "--size=600x200")
check("timeline of a broken text: status", result.returncode == 1)
check("timeline of a broken text: its line", result.stderr ==
      'synctrack: %s:10: value "two" is not a finite number\n' % text_file, result.stderr)
rows = read_png("broken.png")
check("timeline of a broken text: picture says so",
      any(p[0] > 150 and p[1] < 90 and p[2] < 90 for r in rows[80:105] for p in r), "no red text mid-picture")

# A named text that is not there: the track files are drawn, with a line.
os.unlink(text_file)
result = run("timeline", text_run, "files.png", "--size=800x226")
check("timeline without the named text: status", result.returncode == 0, result.stderr)
check("timeline without the named text: said", result.stderr == 'synctrack: "kelvane.demo" names the tracks\' text '
      '"kelvane.tracks", which is not in data/; the track files are shown\n', result.stderr)
rows = read_png("files.png")
check("timeline without the named text: the files' scenes", near(rows[scene_y][x_of(32)], (242, 191, 115)),
      str(rows[scene_y][x_of(32)]))

# A lane's range is labelled with its values: a constant 1.5 is not "2 to 2".
# The same run directory both times: its name is in the title.
lane_run = os.path.join(work, "lane")
shutil.copytree(os.path.join(run_dir, "data"), os.path.join(lane_run, "data"))
with open(os.path.join(lane_run, "data", "kelvane.demo"), "a") as f:
    f.write("tracks = lane.tracks\n")
pictures = []
for value in ("1.5", "2"):
    with open(os.path.join(lane_run, "data", "lane.tracks"), "w") as f:
        f.write('track "[x] a"\n    0 %s hold\n    128 %s hold\n' % (value, value))
    result = run("timeline", lane_run, "lane-%s.png" % value, "--size=800x200")
    check("lane %s status" % value, result.returncode == 0, result.stderr)
    pictures.append(read_png("lane-%s.png" % value))
check("constant lanes labelled by their values", pictures[0] != pictures[1])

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
