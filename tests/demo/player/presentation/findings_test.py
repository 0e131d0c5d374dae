#!/usr/bin/env python3
"""Every finding reaches the author's window: the test presentation in an
author window with the key editor, whose API gives the overlay's lines. A
mistake made by editing a file (an image the assets name that is not there,
a track renamed in the text, a trigger aiming at no entity, a shader that does
not compile) shows in the overlay as its line on standard error, with the
nearest right name or the shader file's own line; a missing image keeps the
last good picture whichever way it went missing; mended, the lines go. A
mistake present at the start is in the overlay from the start; --check names
the same mistakes. The compiler's lines never reach standard output, which is
the trigger log's. Needs an X display of its own.

usage: findings_test.py KELVANE STAGEDIR SHADERDIR SYNCTRACK MAKE_PRESENTATION RUNDIR
"""
import json
import os
import subprocess
import sys
import time
import urllib.request

from xwindows import grab as grab_window, window_id

kelvane, stage, shaders, synctrack, make, rundir = sys.argv[1:7]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check as morvtest_check, editor_address, failures, leak_checks

leak_checks()
WIDTH, HEIGHT = 480, 270
GREY = (128, 128, 128)
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


def path(name):
    return os.path.join(rundir, name)


def read(name):
    with open(path(name)) as f:
        return f.read()


def save(name, text):
    """As an editor saves: a new file renamed over the old one."""
    with open(path(name) + ".new", "w") as f:
        f.write(text)
    os.replace(path(name) + ".new", path(name))


def replace(name, old, new):
    text = read(name)
    assert old in text, (name, old)
    save(name, text.replace(old, new))


subprocess.run([sys.executable, make, rundir, stage, shaders, synctrack], check=True)
subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", path("data/music.wav"), "synth", "60", "sine", "220",
                "vol", "0.3"], check=True)
# The text the editor edits: scene 2 (grey) all the time, so that the
# overlay's red lines stand out.
with open(path("data/kelvane.demo"), "a") as f:
    f.write("tracks = live.tracks\n")
save("data/live.tracks", "".join('track "%s"\n    0   %s   hold\n' % entry for entry in [
    ("[CAMERA] scale", 1), ("[CAMERA] x", 0), ("[CAMERA] y", 0), ("[PARALLAX] scale", 1), ("[SCENEID]", 2),
    ("[OVL:Black]", 0), ("[OVL:White]", 0)]))
# A mistake from the start: the trigger aims at "dancr".
replace("data/kelvane.triggers", "target = dancer", "target = dancr")
TRIGGER = 'trigger "jumpstart" targets "dancr", but scene "scene2" has no such entity; it does nothing ' \
          '(did you mean "dancer"?)'

check_run = subprocess.run([kelvane, "--check"], cwd=rundir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=120)
check("--check names the trigger's mistake", TRIGGER in check_run.stdout, check_run.stdout)

out = open(path("stdout.txt"), "w")
player = subprocess.Popen([kelvane, "--editor", "--width", str(WIDTH), "--height", str(HEIGHT)], cwd=rundir,
                          stdout=out, stderr=subprocess.PIPE, text=True)
address = editor_address(player)
check("the editor's address", address is not None)
window = window_id(player.pid)
check("the author window", window is not None)


def findings():
    request = urllib.request.Request("http://127.0.0.1:%s/api/show" % address[1],
                                     headers={"Authorization": "Bearer " + address[2]})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)["findings"]


def wait_for_findings(test, seconds=5.0):
    """The findings once test(findings) holds, or the last ones seen."""
    end = time.time() + seconds
    seen = findings()
    while not test(seen) and time.time() < end:
        time.sleep(0.1)
        seen = findings()
    return seen


def red_pixels():
    """Pixels of the overlay's red lines in the window's top third."""
    frame = grab_window(window, WIDTH, HEIGHT)
    top = frame[:len(frame) // 3]
    return sum(1 for i in range(0, len(top) - 2, 3) if top[i] > 180 and top[i + 1] < 140 and top[i + 2] < 140)


def centre():
    frame = grab_window(window, WIDTH, HEIGHT)
    i = ((HEIGHT // 2) * WIDTH + WIDTH // 2) * 3
    return tuple(frame[i:i + 3])


def near(colour, expected, tolerance=12):
    return len(colour) == 3 and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def stderr_text():
    return "".join(player.stderr_lines)


if address and window:
    seen = wait_for_findings(lambda lines: any(TRIGGER in line for line in lines))
    check("a mistake from the start is in the overlay", any(TRIGGER in line for line in seen), str(seen))
    check("the overlay shows red lines", red_pixels() > 50, str(red_pixels()))
    replace("data/kelvane.triggers", "target = dancr", "target = dancer")
    seen = wait_for_findings(lambda lines: not lines)
    check("mended: no lines", seen == [], str(seen))
    time.sleep(0.3)
    check("mended: no red lines in the overlay", red_pixels() == 0, str(red_pixels()))
    check("the show is grey", near(centre(), GREY), str(centre()))

    # Each mistake: its edit, what the overlay says, and its mending.
    shader = "data/shaders/layered_sprite_ps.glsl"
    source = read(shader)
    broken_line = source.splitlines().index("void main()") + 1
    cases = [
        ("an image the assets name that is not there", "data/assets.cfg", "images/grey.png", "images/gery.png",
         ['the show names data/images/gery.png, which does not exist (did you mean "data/images/grey.png"?)'], True),
        ("a track renamed in the text", "data/live.tracks", 'track "[CAMERA] x"', 'track "[camera] x"',
         ['data/live.tracks has no track "[CAMERA] x"; it reads 0',
          'data/live.tracks:3: track "[camera] x" is bound by nothing in the show; it is not used '
          '(did you mean "[CAMERA] x"?)'], False),
        ("a trigger aiming at no entity", "data/kelvane.triggers", "target = dancer", "target = dancr", [TRIGGER],
         False),
        ("a shader that does not compile", shader, "void main()", "float broken = undeclared_value;\nvoid main()",
         ["data/shaders/layered_sprite_ps.glsl does not compile",
          "morvloader_glsl: shaders/layered_sprite_ps.glsl:%d:" % broken_line], True),
    ]
    for name, file, old, new, expected, keeps in cases:
        replace(file, old, new)
        seen = wait_for_findings(lambda lines: all(any(e in line for line in lines) for e in expected))
        check(name + ": in the overlay", all(any(e in line for line in seen) for e in expected),
              "%s\nexpected: %s" % (seen, expected))
        check(name + ": on standard error", all(e in stderr_text() for e in expected), stderr_text()[-3000:])
        check(name + ": red lines", red_pixels() > 50, str(red_pixels()))
        if keeps:
            check(name + ": the last good picture stays", near(centre(), GREY), str(centre()))
        replace(file, new, old)
        seen = wait_for_findings(lambda lines: not lines)
        check(name + ": mended, the lines go", seen == [], str(seen))

    # A deleted image is the same mistake as one named wrongly: the picture stays.
    os.rename(path("data/images/grey.png"), path("grey.png"))
    seen = wait_for_findings(lambda lines: any("data/images/grey.png is gone" in line for line in lines))
    check("a deleted image: in the overlay", any("data/images/grey.png is gone" in line for line in seen), str(seen))
    check("a deleted image: the last good picture stays", near(centre(), GREY), str(centre()))
    os.rename(path("grey.png"), path("data/images/grey.png"))
    check("a deleted image: back, the lines go", wait_for_findings(lambda lines: not lines) == [])

    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "Escape"])
try:
    player.wait(timeout=60)
except subprocess.TimeoutExpired:
    player.kill()
    player.wait()
out.close()
check("exit status", player.returncode == 0, str(player.returncode))
# Standard output is the trigger log alone.
stdout = read("stdout.txt").splitlines()
check("standard output holds trigger lines only",
      all(line.startswith(("EXECUTING: ", "REVERTING: ")) for line in stdout), "\n".join(stdout))
lines = stderr_text().splitlines()
check("no sanitizer finding", not any(mark in line for line in lines for mark in SANITIZER_MARKS), "\n".join(lines))
print("kelvane_findings: %d failures" % len(failures))
sys.exit(1 if failures else 0)
