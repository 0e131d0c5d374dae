#!/usr/bin/env python3
"""Kelvane --check on copies of the staged sample presentation, each broken in
one way: status 1 and a line that names the fault; on the sample itself:
status 0 and no finding (needs an X display for the shader cases).

usage: check_test.py STAGE_DIR SCRATCH_DIR [CASE...]
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks

stage, scratch = (os.path.abspath(a) for a in sys.argv[1:3])
only = set(sys.argv[3:])
leak_checks()


def track_file(name):
    encoded = "".join(c if c.isalnum() or c in "._" else "-%02X" % ord(c) for c in name)
    return ".-2Fsync-2F_" + encoded + ".track"


def fresh_run_dir(path):
    """The staged run directory with its data, tracks and programs copied and
its other directories linked."""
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    for entry in os.listdir(stage):
        source = os.path.join(stage, entry)
        if entry == "data":
            shutil.copytree(source, os.path.join(path, entry))
        elif os.path.isdir(source) and not entry.startswith("frames"):
            # plugins/ and lib/ as they are staged.
            os.symlink(source, os.path.join(path, entry))
        elif os.path.isfile(source) and not entry.startswith("frames"):
            shutil.copy2(source, os.path.join(path, entry))
    return path


def write(run, name, content):
    path = os.path.join(run, name)
    if os.path.lexists(path):
        os.unlink(path)
    with open(path, "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)


def edit(run, name, old, new):
    with open(os.path.join(run, name)) as f:
        text = f.read()
    assert old in text, "%s lacks %r" % (name, old)
    write(run, name, text.replace(old, new, 1))


def run_check(run, *extra, env=None):
    return subprocess.run([os.path.join(run, "Kelvane"), "--check"] + list(extra), cwd=run, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)


def scene2_to_scene3(run):
    edit(run, "data/kelvane.scenes", "* = scene2", "* = scene3")


def files_only(run, then):
    """A show whose demo description names no tracks' text: its track files play."""
    edit(run, "data/kelvane.demo", "tracks = kelvane.tracks", "")
    then(run)


FIRST_SCENE = "b0      0         hold        # intro"


def effect_entity(run, shader_text, keys):
    """Adds to the intro scene an entity "fx" that covers the frame with
    data/shaders/fx_test.glsl (the text given), with further keys."""
    write(run, "data/shaders/fx_test.glsl", "#version 440 core\n#pragma stage pixel\n" + shader_text)
    edit(run, "data/kelvane.scenes", "moon.sprite = moon",
         "entities* = fx\nfx.fullscreen = true\nfx.layer = float(5)\n" + keys + "\nmoon.sprite = moon")


READS_LEVEL = "uniform float uLevel;\nout vec4 colour;\nvoid main() { colour = vec4(uLevel); }\n"
READS_TINT = "uniform vec3 uTint;\nout vec4 colour;\nvoid main() { colour = vec4(uTint, 1.0); }\n"


# (name, how to break the run directory, extra options, the line expected on
# standard output). Each break function gets the run directory.
CASES = [
    ("stale track file",
     lambda run: files_only(run, lambda run: shutil.copy(os.path.join(run, track_file("[CAMERA] x")),
                                                         os.path.join(run, track_file("[OLD] x")))),
     [], r'^Kelvane: track file "\.-2Fsync-2F_-5BOLD-5D-20x\.track" \(track "\[OLD\] x"\) is bound by nothing'),
    ("bound track without a file",
     lambda run: files_only(run, lambda run: os.unlink(os.path.join(run, track_file("[CAMERA] scale")))),
     [], r'^Kelvane: no track file for "\[CAMERA\] scale" .*it reads 0$'),
    # The text that kelvane.demo names plays; track files that differ from it are named, first difference only.
    ("track files older than the text",
     lambda run: edit(run, "data/kelvane.tracks", FIRST_SCENE, FIRST_SCENE.replace(" 0 ", " 2 ")),
     [], r'^Kelvane: the track files beside the player differ from data/kelvane\.tracks, first at track '
         r'"\[SCENEID\]" row 0 \(b0\): the text has 2 hold, the track file 0 hold; data/kelvane\.tracks plays, '
         r'not the files \("synctrack compile --prune data/kelvane\.tracks \." makes them match it\)$'),
    ("stale track file beside the text",
     lambda run: shutil.copy(os.path.join(run, track_file("[CAMERA] x")), os.path.join(run, track_file("[OLD] x"))),
     [], r'^Kelvane: the track files beside the player differ from data/kelvane\.tracks, first at track '
         r'"\[OLD\] x", which only a track file has \(\.-2Fsync-2F_-5BOLD-5D-20x\.track\); data/kelvane\.tracks plays'),
    ("broken line in the named text",
     lambda run: edit(run, "data/kelvane.tracks", FIRST_SCENE, FIRST_SCENE.replace(" 0 ", " two ")),
     [], r'^Kelvane: data/kelvane\.tracks:\d+: value "two" is not a finite number$'),
    ("named text missing", lambda run: os.unlink(os.path.join(run, "data/kelvane.tracks")),
     [], r'^Kelvane: "kelvane\.demo" names the tracks\' text "kelvane\.tracks", which is not in \./data; '
         r'the track files play$'),
    ("entity with a missing sprite", lambda run: edit(run, "data/kelvane.scenes", "moon.sprite = moon",
                                                      "moon.sprite = mooon"),
     [], r'^Kelvane: scene "intro": entity "moon" shows sprite "mooon", which group "intro" does not have'),
    ("trigger with a missing target", lambda run: edit(run, "data/kelvane.triggers", "target = robot",
                                                       "target = robt"),
     [], r'^Kelvane: kelvane\.triggers:15: trigger "dance1" targets "robt", but scene "scene2" has no such entity'),
    ("trigger with a missing sprite", lambda run: edit(run, "data/kelvane.triggers", "value = robot_dance",
                                                       "value = robot_dnce"),
     [], r'^Kelvane: kelvane\.triggers:16: trigger "dance1" switches to sprite "robot_dnce", which group '
         r'"scene2" does not have'),
    ("triggers without scene2", scene2_to_scene3,
     [], r'^Kelvane: "kelvane\.triggers" has 5 triggers, but the scene list has no "scene2"'),
    ("value of the wrong type", lambda run: edit(run, "data/kelvane.scenes", "moon.scale = float(1.4)",
                                                 "moon.scale = 1.4"),
     [], r'^Kelvane: kelvane\.scenes:41: "intro\.moon\.scale" is text "1\.4", expected float\(\.\.\.\)'),
    ("scene without a section", lambda run: edit(run, "data/kelvane.scenes", "* = finale", "* = finale\n* = ghost"),
     [], r'^Kelvane: scene "ghost" lists no entities'),
    ("undecodable image", lambda run: write(run, "data/images/intro/moon.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 64),
     [], r'^Kelvane: image "images/intro/moon\.png" of sprite "moon" in group "intro" cannot be loaded'),
    ("missing image", lambda run: os.unlink(os.path.join(run, "data/images/intro/moon.png")),
     [], r'^Kelvane: image "images/intro/moon\.png" of sprite "moon" in group "intro" is not in \./data'),
    ("shader that does not compile",
     lambda run: edit(run, "data/shaders/overlay_ps.glsl", "fragColor = vec4(uColor", "fragColor = vec4(uColor +"),
     [], r'^morvloader_glsl: shaders/overlay_ps\.glsl:13:\d+: error: '),
    ("missing shader", lambda run: os.unlink(os.path.join(run, "data/shaders/layered_particle_vs.glsl")),
     [], r'^Kelvane: shader "shaders/layered_particle_vs\.glsl" is not in \./data'),
    ("tracks text with an error", lambda run: write(run, "data/bad.tracks", 'track "[SCENEID]"\n  0 zero hold\n'),
     ["--tracks", "data/bad.tracks"], r'^Kelvane: data/bad\.tracks:2: '),
    ("tracks text missing a bound track", lambda run: write(run, "data/few.tracks", 'track "[SCENEID]"\n  0 0 hold\n'),
     ["--tracks", "data/few.tracks"], r'^Kelvane: data/few\.tracks has no track "\[CAMERA\] scale"; it reads 0$'),
    ("tracks text with an unbound track",
     lambda run: write(run, "data/more.tracks", open(os.path.join(stage, "data/kelvane.tracks")).read()
                       + '\ntrack "[OLD] x"\n  0 1 hold\n'),
     ["--tracks", "data/more.tracks"], r'^Kelvane: data/more\.tracks:\d+: track "\[OLD\] x" is bound by nothing'),
    ("track renamed in the text",
     lambda run: edit(run, "data/kelvane.tracks", 'track "[intro] wanderer.scale"', 'track "[Intro] wanderer.scale"'), [],
     r'^Kelvane: data/kelvane\.tracks:\d+: track "\[Intro\] wanderer\.scale" is bound by nothing in the show; it is not '
     r'used \(did you mean "\[intro\] wanderer\.scale"\?\)$'),
    ("uniform track that no shader reads",
     lambda run: write(run, "data/kelvane.tracks", open(os.path.join(stage, "data/kelvane.tracks")).read()
                       + '\ntrack "[UNIFORM] uLevel"\n    b0 1 hold\n'),
     [], r'^Kelvane: data/kelvane\.tracks:\d+: track "\[UNIFORM\] uLevel" drives uniform "uLevel", which no shader '
         r'of the show reads as a float; it is not used$'),
    ("uniform track of a value the player sets",
     lambda run: write(run, "data/kelvane.tracks", open(os.path.join(stage, "data/kelvane.tracks")).read()
                       + '\ntrack "[UNIFORM] uTime"\n    b0 1 hold\n'),
     [], r'^Kelvane: data/kelvane\.tracks:\d+: track "\[UNIFORM\] uTime" drives uniform "uTime", which the player '
         r'sets itself'),
    ("shader uniform that no track sets",
     lambda run: effect_entity(run, READS_LEVEL, "fx.shader = fx_test.glsl"),
     [], r'^Kelvane: shaders/fx_test\.glsl reads uniform "uLevel", which no track "\[UNIFORM\] uLevel" in '
         r'data/kelvane\.tracks sets; it reads 0$'),
    ("shader uniform that no track can set",
     lambda run: effect_entity(run, READS_TINT, "fx.shader = fx_test.glsl"),
     [], r'^Kelvane: shaders/fx_test\.glsl reads uniform "uTint" \(vec3\), which nothing sets'),
    ("missing effect shader",
     lambda run: effect_entity(run, READS_LEVEL, "fx.shader = fx_tset.glsl"),
     [], r'^Kelvane: scene "intro": entity "fx" draws with shader "shaders/fx_tset\.glsl", which is not in \./data; '
         r'it is not drawn \(did you mean "fx_test\.glsl"\?\)$'),
    ("unknown blend mode", lambda run: edit(run, "data/kelvane.scenes", "moon.sprite = moon",
                                            "moon.sprite = moon\nmoon.blend = scren"),
     [], r'^Kelvane: scene "intro": entity "moon" blends by "scren", which is none of alpha, add, multiply and '
         r'screen; it blends by alpha \(did you mean "screen"\?\)$'),
    ("multiply with a shader that does not premultiply",
     lambda run: effect_entity(run, READS_TINT, "fx.shader = fx_test.glsl\nfx.blend = multiply"),
     [], r'^Kelvane: scene "intro": entity "fx" blends by multiply, but its pixel shader does not read '
         r'"uPremultiplied"'),
    ("demo description missing", lambda run: os.unlink(os.path.join(run, "data/kelvane.demo")),
     [], r'^Kelvane: "kelvane\.demo" is missing or empty'),
]

# Cases whose finding comes from compiling a shader.
NEED_DISPLAY = {"shader that does not compile", "uniform track that no shader reads", "shader uniform that no track sets",
                "shader uniform that no track can set", "multiply with a shader that does not premultiply"}

summary = re.compile(r'^Kelvane --check: (\d+) findings?$')

# The sample itself, and the sample's track source: clean.
for name, extra in (("sample", []), ("sample tracks text", ["--tracks", "data/kelvane.tracks"])):
    if only and name not in only:
        continue
    result = run_check(stage, *extra)
    check(name + " status", result.returncode == 0, result.stdout[-3000:] + result.stderr[-2000:])
    check(name + " says clean", result.stdout.splitlines()[-1:] == ["Kelvane --check: no findings"], result.stdout)

# Files below data/ that nothing reads are named in notes, which are no findings.
if not only or "unread files" in only:
    run = fresh_run_dir(os.path.join(scratch, "unread"))
    shutil.copy(os.path.join(run, "data/images/intro/moon.png"), os.path.join(run, "data/images/intro/old_moon.png"))
    write(run, "data/notes.txt", "ideas\n")
    write(run, "data/.#kelvane.tracks.AbCdEf", "an editor's scratch file")
    result = run_check(run)
    # Beside what the sample itself leaves unread.
    sample = [line for line in run_check(stage).stdout.splitlines() if "never read" in line]
    notes = [line for line in result.stdout.splitlines() if "never read" in line and line not in sample]
    check("unread files: status 0", result.returncode == 0, result.stdout[-3000:] + result.stderr[-2000:])
    check("unread files: each named in a note", notes == [
        "note: data/images/intro/old_moon.png is never read by the show (nothing names it)",
        "note: data/notes.txt is never read by the show (nothing names it)"], repr(notes))
    check("unread files: no finding", result.stdout.splitlines()[-1:] == ["Kelvane --check: no findings"], result.stdout)

# Shaders are compiled in a window that exists but never shows.
if os.environ.get("DISPLAY") and (not only or "hidden window" in only):
    # --all: the window must meet every condition (xdotool's default is any, which would take
    # another program's "Morv Engine" window on the same display for the checker's).
    def windows(pid, *flags):
        return subprocess.run(["xdotool", "search", "--all", "--pid", str(pid)] + list(flags) +
                              ["--name", "^Morv Engine$"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    checker = subprocess.Popen([os.path.join(stage, "Kelvane"), "--check"], cwd=stage, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    seen, shown = False, False
    while checker.poll() is None:
        seen = seen or bool(windows(checker.pid))
        shown = shown or bool(windows(checker.pid, "--onlyvisible"))
        time.sleep(0.05)
    out, err = checker.communicate()
    check("hidden window status", checker.returncode == 0, out + err)
    check("hidden window exists", seen)
    check("hidden window never shown", not shown)

# Without a display shaders are only looked for, with a note; nothing is found.
if not only or "no display" in only:
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    result = run_check(stage, env=env)
    check("no display status", result.returncode == 0, result.stdout + result.stderr)
    check("no display note", "note: no display; shaders are looked for but not compiled" in result.stdout,
          result.stdout)
    check("no display quiet", result.stderr == "", result.stderr)

for name, breaks, extra, expected in CASES:
    if only and name not in only:
        continue
    # Without a display shaders are not compiled (the case above checks the note).
    if name in NEED_DISPLAY and not os.environ.get("DISPLAY"):
        print("skipped %s: no display" % name)
        continue
    run = fresh_run_dir(os.path.join(scratch, re.sub(r"\W+", "-", name)))
    breaks(run)
    result = run_check(run, *extra)
    lines = result.stdout.splitlines()
    check(name + ": status 1", result.returncode == 1, "status %d\n%s%s" % (result.returncode, result.stdout,
                                                                           result.stderr[-2000:]))
    check(name + ": names it", any(re.search(expected, line) for line in lines), result.stdout)
    found = summary.match(lines[-1]) if lines else None
    check(name + ": summary", found is not None and int(found.group(1)) >= 1, result.stdout)
    check(name + ": nothing on standard error", not result.stderr.strip(), result.stderr[-2000:])

if failures:
    print("%d failure(s): %s" % (len(failures), ", ".join(failures)))
    sys.exit(1)
print("Kelvane --check: all cases passed")
