#!/usr/bin/env python3
"""The staged sample presentation: consistency of its data files, and a
capture of its first seconds with no warnings (needs an X display)."""
import os
import re
import subprocess
import sys

stage, morvconf, frames = (os.path.abspath(a) for a in sys.argv[1:4])
data = os.path.join(stage, "data")
failures = []

# Cache objects live until the process ends by design; memory errors are
# still checked.
os.environ["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print("FAIL %s %s" % (name, detail))


def keys(name):
    """The file's keys in store order: {key: (type, value)} and the key list."""
    out = subprocess.run([morvconf, "keys", os.path.join(data, name)], stdout=subprocess.PIPE,
                         check=True, text=True).stdout
    entries = [line.split("\t") for line in out.splitlines()]
    return {e[1]: (e[2], e[3]) for e in entries}, [e[1] for e in entries]


def track_file(name):
    # The file name the player reads, from the track tool's own encoder.
    out = subprocess.run([os.environ["SYNCTRACK"], "name", "--", name], stdout=subprocess.PIPE, check=True).stdout
    return out.decode("utf-8", "surrogateescape")[:-1]


demo, _ = keys("kelvane.demo")
check("demo keys", demo.get("tempo", ("",))[0] == "float" and all(
    demo.get(k, ("",))[0] == "string" for k in ("soundtrack", "assets", "scenes")), str(demo))
for k in ("soundtrack", "assets", "scenes"):
    check("demo file " + k, os.path.isfile(os.path.join(data, demo[k][1])), demo[k][1])

assets, _ = keys(demo["assets"][1])
sprites = {k[len("assets."):] for k in assets if k.startswith("assets.")}
for sprite in sprites:
    source = assets.get("spritedef.%s.src" % sprite, ("", ""))[1]
    check("sprite image " + sprite, os.path.isfile(os.path.join(data, source)), source)

scenes, order = keys(demo["scenes"][1])
scene_names = [scenes[k][1] for k in order if k.startswith("scenes")]
check("scene order", scene_names == ["intro", "scene2", "finale"], str(scene_names))

# Every track the player binds, from the scenes file and the fixed names.
bound = {"[CAMERA] scale", "[CAMERA] x", "[CAMERA] y", "[PARALLAX] scale", "[SCENEID]",
         "[OVL:Black]", "[OVL:White]"}
for scene in scene_names:
    for key in order:
        if not key.startswith(scene + ".entities"):
            continue
        entity = scenes[key][1]
        prefix = "%s.%s." % (scene, entity)
        check("entity sprite %s.%s" % (scene, entity),
              "%s.%s" % (scene, scenes.get(prefix + "sprite", ("", ""))[1]) in sprites)
        if scenes.get(prefix + "animated", ("", ""))[1] == "true":
            bound |= {"[%s] %s.%s" % (scene, entity, axis) for axis in ("x", "y", "scale")}
        if scenes.get(prefix + "animatedalpha", ("", ""))[1] == "true":
            bound.add("[%s] %s.alpha" % (scene, entity))
tracks = {f for f in os.listdir(stage) if f.startswith(".-2Fsync-2F_")}
for name in sorted(bound):
    check("track present " + name, track_file(name) in tracks)
unbound = tracks - {track_file(name) for name in bound}
check("every track bound", not unbound, str(sorted(unbound)))

# Triggers act on scene2: their targets and sprites must be there.
triggers, order = keys("kelvane.triggers")
entities = {scenes[k][1] for k in scenes if k.startswith("scene2.entities")}
for key in order:
    if not key.startswith("triggers"):
        continue
    t = triggers[key][1]
    check("trigger target " + t, triggers.get(t + ".target", ("", ""))[1] in entities)
    for field in ("value", "valueBefore"):
        check("trigger %s %s" % (t, field), "scene2." + triggers.get(t + "." + field, ("", ""))[1] in sprites)

# The player loads it all and captures the first 4 seconds without a word on
# standard error besides its progress.
run = subprocess.run([os.path.join(stage, "Kelvane"), "--capture", frames + "/", "--overwrite", "--fps", "8", "--to", "4",
                      "--width", "320", "--height", "180"],
                     cwd=stage, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
check("capture exit status", run.returncode == 0, run.stderr[-2000:])
# A machine without a sound card says so once; captures do not use it.
environment = re.compile(r'^gl44-glfw: no sound output \(.*\); playing silently in real time$')
progress = re.compile(r'^Kelvane: capture frame \d+/\d+ \(\s*\d+%\), [\d.]+ fps, [\d:]+ left$|^Kelvane: captured \d+ frames')
noise = [line for line in run.stderr.replace("\r", "\n").splitlines() if line.strip() and not progress.match(line)
         and not environment.match(line)]
check("no warnings", not noise, "\n".join(noise[:20]))
check("no trigger before 20 s", run.stdout == "", run.stdout)
written = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
check("frame count", len(written) == 32, str(len(written)))


def mean_brightness(png):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return sum(raw) / max(len(raw), 1)


if len(written) == 32:
    # It fades in from black over the first bar (2 s).
    first, later = mean_brightness(os.path.join(frames, written[0])), mean_brightness(os.path.join(frames, written[-1]))
    check("starts black", first < 2, str(first))
    check("desert visible", later > 25, str(later))

if failures:
    print("%d failure(s): %s" % (len(failures), ", ".join(failures)))
    sys.exit(1)
print("sample presentation: all checks passed")
