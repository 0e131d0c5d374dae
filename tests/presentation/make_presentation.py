#!/usr/bin/env python3
"""Writes the small test presentation into a run directory:
data/ (demo description, assets, scenes, triggers, shaders, images, music),
the compiled sync tracks and a link to the staged plug-ins.

usage: make_presentation.py RUNDIR STAGEDIR SHADERDIR SYNCTRACK
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

rundir, stagedir, shaderdir, synctrack = sys.argv[1:5]
data = os.path.join(rundir, "data")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); row 0 is the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw)))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def solid(rgba):
    return lambda x, y: rgba


def strip(colours, frame_width):
    return lambda x, y: colours[x // frame_width]


shutil.rmtree(rundir, ignore_errors=True)
os.makedirs(os.path.join(data, "images"))
os.makedirs(os.path.join(data, "shaders"))
for name in os.listdir(shaderdir):
    shutil.copy(os.path.join(shaderdir, name), os.path.join(data, "shaders", name))
os.symlink(os.path.join(stagedir, "plugins"), os.path.join(rundir, "plugins"))

# The loading picture: blue top half, green bottom half.
write_png(os.path.join(data, "loader.png"), 4, 4, lambda x, y: (0, 0, 255, 255) if y < 2 else (0, 255, 0, 255))
# Backgrounds, scaled up to cover the screen.
write_png(os.path.join(data, "images/red.png"), 8, 8, solid((200, 30, 30, 255)))
write_png(os.path.join(data, "images/blue.png"), 8, 8, solid((30, 30, 200, 255)))
write_png(os.path.join(data, "images/grey.png"), 8, 8, solid((128, 128, 128, 255)))
# A 4-frame strip: yellow, cyan, magenta, white frames of 8 x 8.
write_png(os.path.join(data, "images/idle.png"), 32, 8,
          strip([(255, 255, 0, 255), (0, 255, 255, 255), (255, 0, 255, 255), (255, 255, 255, 255)], 8))
write_png(os.path.join(data, "images/jump.png"), 16, 8, strip([(0, 0, 0, 255), (10, 10, 10, 255)], 8))
write_png(os.path.join(data, "images/spark.png"), 4, 4, solid((255, 200, 100, 255)))

files = {
    "kelvane.demo": """; the test presentation
soundtrack = music.wav
assets = assets.cfg
scenes = scenes.cfg
tempo = float(120)
""",
    "assets.cfg": """[assets]
intro.bg = yes
scene2.bg = yes
scene2.dancer = yes
scene2.jump = yes
outro.bg = yes
[spritedef.intro.bg]
src = images/red.png
[spritedef.scene2.bg]
src = images/blue.png
[spritedef.scene2.dancer]
src = images/idle.png
numframes = uint(4)
frameduration = float(0.25)
[spritedef.scene2.jump]
src = images/jump.png
numframes = uint(2)
frameduration = float(0.25)
[spritedef.outro.bg]
src = images/grey.png
""",
    "scenes.cfg": """[scenes]
* = intro
* = scene2
* = outro
[intro]
entities* = bg
bg.sprite = bg
bg.scale = float(300)
bg.layer = float(0)
[scene2]
entities* = bg
entities* = dancer
bg.sprite = bg
bg.scale = float(300)
bg.layer = float(0)
dancer.sprite = dancer
dancer.scale = float(40)
dancer.layer = float(1)
dancer.position = vec2(0, 0)
[outro]
entities* = bg
bg.sprite = bg
bg.scale = float(300)
""",
    "kelvane.triggers": """[triggers]
* = jumpstart
[jumpstart]
time = float(1.5)
action = animchange
target = dancer
value = jump
valueBefore = dancer
""",
}
for name, text in files.items():
    with open(os.path.join(data, name), "w") as f:
        f.write(text)

# Rows: 16 a second at tempo 120. Scene 0 until 1 s, scene 1 until 2.5 s,
# then scene 2; both fades reach 1 at 3.75 s.
tracks = """track "[CAMERA] scale"
    0   1   hold
track "[CAMERA] x"
    0   0   hold
track "[CAMERA] y"
    0   0   hold
track "[PARALLAX] scale"
    0   1   hold
track "[SCENEID]"
    0   0   hold
    16  1   hold
    40  2   hold
track "[OVL:Black]"
    0   0   hold
    60  1   hold
track "[OVL:White]"
    0   0   hold
    60  1   hold
"""
with open(os.path.join(rundir, "tracks.txt"), "w") as f:
    f.write(tracks)
subprocess.run([synctrack, "compile", os.path.join(rundir, "tracks.txt"), rundir], check=True)
subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", os.path.join(data, "music.wav"),
                "synth", "4", "sine", "220", "vol", "0.3"], check=True)
