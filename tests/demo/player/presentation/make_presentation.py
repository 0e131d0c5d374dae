#!/usr/bin/env python3
"""Writes the small test presentation into a run directory:
data/ (demo description, assets, scenes, triggers, shaders, images, music),
the compiled sync tracks and a link to the staged plug-ins.

usage: make_presentation.py RUNDIR STAGEDIR SHADERDIR SYNCTRACK [golden|rules]

With "golden", writes instead the presentation of the golden frames: patterned
sprites on three parallax layers, a camera that moves and zooms, a sprite at
half opacity, an entity moved by its tracks and both fades part way. With
"rules", a presentation for the scene list and particle rules (see write_rules).
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

rundir, stagedir, shaderdir, synctrack = sys.argv[1:5]
variant = sys.argv[5] if len(sys.argv) > 5 else "probes"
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


def write_texts(files):
    for name, text in files.items():
        with open(os.path.join(data, name), "w") as f:
            f.write(text)


def compile_tracks(tracks, seconds):
    with open(os.path.join(rundir, "tracks.txt"), "w") as f:
        f.write(tracks)
    subprocess.run([synctrack, "compile", os.path.join(rundir, "tracks.txt"), rundir], check=True)
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", os.path.join(data, "music.wav"),
                    "synth", str(seconds), "sine", "220", "vol", "0.3"], check=True)


def shade(rgb, factor):
    return tuple(int(c * factor) for c in rgb) + (255,)


def quadrants(x, y):
    """16 x 10: red, green, blue and yellow quarters (top left first), each a
    checkerboard of full and 60 % brightness, so every shift shows."""
    rgb = [[(200, 60, 60), (60, 180, 60)], [(60, 60, 200), (200, 200, 60)]][y >= 5][x >= 8]
    return shade(rgb, 1.0 if (x + y) % 2 == 0 else 0.6)


def arrows(x, y):
    """4 frames of 8 x 8: orange, teal, purple, white; each with a black 3 x 3
    block at its top left and a see-through 2 x 2 corner at its bottom right."""
    frame, u = divmod(x, 8)
    if u < 3 and y < 3:
        return (0, 0, 0, 255)
    if u >= 6 and y >= 6:
        return (0, 0, 0, 0)
    return [(255, 140, 0, 255), (0, 160, 160, 255), (150, 60, 200, 255), (255, 255, 255, 255)][frame]


def pillar(x, y):
    """2 x 8: light at the top, dark at the bottom; left column warmer."""
    level = 240 - 28 * y
    return (level, level // 2, 40, 255) if x == 0 else (level // 2, level // 2, level, 255)


def bars(x, y):
    """8 x 4 vertical bars, top half full and bottom half 50 % brightness."""
    rgb = [(230, 50, 50), (230, 140, 30), (220, 220, 40), (60, 200, 60),
           (40, 200, 200), (50, 80, 230), (140, 60, 220), (230, 230, 230)][x]
    return shade(rgb, 1.0 if y < 2 else 0.5)


def write_golden():
    write_png(os.path.join(data, "images/quadrants.png"), 16, 10, quadrants)
    write_png(os.path.join(data, "images/arrows.png"), 32, 8, arrows)
    write_png(os.path.join(data, "images/pillar.png"), 2, 8, pillar)
    write_png(os.path.join(data, "images/white.png"), 4, 4, solid((255, 255, 255, 255)))
    write_png(os.path.join(data, "images/bars.png"), 8, 4, bars)
    write_texts({
        "kelvane.demo": """; the golden frames' presentation
soundtrack = music.wav
assets = assets.cfg
scenes = scenes.cfg
tempo = float(120)
""",
        "assets.cfg": """[assets]
patterns.bg = yes
patterns.walker = yes
patterns.veil = yes
patterns.pillar = yes
motion.bg = yes
motion.walker = yes
[spritedef.patterns.bg]
src = images/quadrants.png
[spritedef.patterns.walker]
src = images/arrows.png
numframes = uint(4)
frameduration = float(0.3)
[spritedef.patterns.veil]
src = images/white.png
[spritedef.patterns.pillar]
src = images/pillar.png
[spritedef.motion.bg]
src = images/bars.png
[spritedef.motion.walker]
src = images/arrows.png
numframes = uint(4)
frameduration = float(0.3)
""",
        "scenes.cfg": """[scenes]
* = patterns
* = motion
[patterns]
entities* = bg
entities* = walker
entities* = veil
entities* = pillar
bg.sprite = bg
bg.scale = float(150)
bg.layer = float(0)
walker.sprite = walker
walker.scale = float(30)
walker.layer = float(1)
walker.position = vec2(-500, 200)
veil.sprite = veil
veil.scale = float(60)
veil.layer = float(1.5)
veil.position = vec2(0, -200)
veil.animatedalpha = true
pillar.sprite = pillar
pillar.scale = float(40)
pillar.layer = float(2)
pillar.position = vec2(600, 0)
[motion]
entities* = bg
entities* = walker
bg.sprite = bg
bg.scale = float(300)
walker.sprite = walker
walker.layer = float(1)
walker.animated = true
""",
        "kelvane.triggers": "[triggers]\n",
    })
    # Rows: 16 a second. Scene "patterns" until row 16, then "motion". The
    # camera moves and zooms at row 8 with parallax 500 (layer 0 follows
    # half, layer 2 one and a half times), and is home again in "motion",
    # where both fades are part way. Sizes, positions and the camera are
    # chosen so that no sprite or texel edge falls on a pixel centre of a
    # 192 x 108 capture, where rounding could go either way.
    compile_tracks("""track "[CAMERA] scale"
    0   1     hold
    8   1.2   hold
    16  1     hold
track "[CAMERA] x"
    0   0     hold
    8   200   hold
    16  0     hold
track "[CAMERA] y"
    0   0     hold
    8   -100  hold
    16  0     hold
track "[PARALLAX] scale"
    0   500   hold
track "[SCENEID]"
    0   0     hold
    16  1     hold
track "[OVL:Black]"
    0   0     hold
    16  0.5   hold
track "[OVL:White]"
    0   0     hold
    16  0.25  hold
track "[patterns] veil.alpha"
    0   0.5   hold
track "[motion] walker.x"
    0   -300  hold
track "[motion] walker.y"
    0   150   hold
track "[motion] walker.scale"
    0   50    hold
""", 2)


def write_rules():
    """Scene "sparks" (dark blue, a spray of white particles), a scene list
    entry that is no name, scene "dark" (dark grey). Rows: sparks until 16,
    dark until 32, then the entry that is no name. Triggers once playing and
    at the end of the 3 s music."""
    write_png(os.path.join(data, "images/navy.png"), 8, 8, solid((10, 10, 60, 255)))
    write_png(os.path.join(data, "images/dim.png"), 8, 8, solid((40, 40, 40, 255)))
    write_texts({
        "kelvane.demo": "soundtrack = music.wav\nassets = assets.cfg\nscenes = scenes.cfg\ntempo = float(120)\n",
        "assets.cfg": """[assets]
sparks.bg = yes
dark.bg = yes
[spritedef.sparks.bg]
src = images/navy.png
[spritedef.dark.bg]
src = images/dim.png
""",
        "scenes.cfg": """[scenes]
* = sparks
* = int(7)
* = dark
[sparks]
entities* = bg
entities* = fountain
bg.sprite = bg
bg.scale = float(300)
fountain.sprite = bg
fountain.scale = float(1)
fountain.layer = float(1)
fountain.particlerate = uint(64)
[dark]
entities* = bg
bg.sprite = bg
bg.scale = float(300)
""",
        "kelvane.triggers": "[triggers]\n* = playing\n* = finale\n[playing]\ntime = float(0.1)\n"
                            "[finale]\ntime = float(3)\n",
    })
    # Zoomed in, so the spray's dots are several pixels wide.
    compile_tracks("""track "[CAMERA] scale"
    0   8   hold
track "[PARALLAX] scale"
    0   1   hold
track "[SCENEID]"
    0   0   hold
    16  2   hold
    32  1   hold
""", 3)


def write_effects():
    """Scene "fx": a full-screen effect whose red is the "[UNIFORM] uLevel"
    track (0 at 0 s, 1 from 1 s on), green uTime / 4 and blue uBeat / 8, on
    layer 0; over it on the left a sprite with a shader of its own (its
    texel's colour swapped to blue), in the middle a grey sprite added to
    the effect, and on the right a sprite that draws as sprites do."""
    write_png(os.path.join(data, "images/grey.png"), 8, 8, solid((128, 128, 128, 255)))
    write_texts({
        "kelvane.demo": "soundtrack = music.wav\nassets = assets.cfg\nscenes = scenes.cfg\ntempo = float(120)\n",
        "assets.cfg": "[assets]\nfx.grey = yes\n[spritedef.fx.grey]\nsrc = images/grey.png\n",
        "scenes.cfg": """[scenes]
* = fx
[fx]
entities* = wash
entities* = swapped
entities* = glow
entities* = plain
wash.fullscreen = true
wash.shader = level.glsl
swapped.sprite = grey
swapped.shader = swap.glsl
swapped.scale = float(40)
swapped.layer = float(1)
swapped.position = vec2(-600, 0)
glow.sprite = grey
glow.blend = add
glow.scale = float(40)
glow.layer = float(1)
plain.sprite = grey
plain.scale = float(40)
plain.layer = float(1)
plain.position = vec2(600, 0)
""",
        "shaders/level.glsl": """#version 440 core
#pragma stage pixel
uniform float uLevel;
uniform float uTime;
uniform float uBeat;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(uLevel, uTime / 4.0, uBeat / 8.0, 1.0); }
""",
        "shaders/swap.glsl": """#version 440 core
#pragma stage pixel
uniform sampler2D uTexInput;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, texture(uTexInput, vUv).r, 1.0); }
""",
        "kelvane.triggers": "[triggers]\n",
    })
    compile_tracks("""track "[SCENEID]"
    0   0   hold
track "[CAMERA] scale"
    0   1   hold
track "[UNIFORM] uLevel"
    0   0   linear
    16  1   hold
""", 4)


def write_probes():
    """Scenes "intro" (red), "scene2" (blue, a dancer whose animation a
    trigger changes at 1.5 s, a fountain of sparks) and "outro" (grey); both
    fades reach 1 at the end of the 4 s music."""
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
scene2.spark = yes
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
[spritedef.scene2.spark]
src = images/spark.png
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
entities* = fountain
fountain.sprite = spark
fountain.scale = float(4)
fountain.layer = float(2)
fountain.position = vec2(-600, 300)
fountain.particlerate = uint(3)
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
    write_texts(files)

    # Rows: 16 a second at tempo 120. Scene 0 until 1 s, scene 1 until 2.5 s,
    # then scene 2; both fades reach 1 at 3.75 s.
    compile_tracks("""track "[CAMERA] scale"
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
""", 4)


{"golden": write_golden, "rules": write_rules, "effects": write_effects, "probes": write_probes}[variant]()
