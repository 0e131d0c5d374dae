#!/usr/bin/env python3
"""The player on the staged sample presentation with one thing broken at a
time, as a user might break it (needs an X display).

Every case runs a short capture in a run directory of its own and expects:
no signal, no sanitizer finding, no hang, the documented exit status and a
line on standard error that names what is broken.

usage: fault_runs.py STAGE_DIR SCRATCH_DIR [CASE...]
       fault_runs.py --list
A CASE is a case's name or its id (the name in lower case, every run of other
characters an underscore); --list prints the ids, one per line, for CTest.
"""
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check, failures, leak_checks

LISTING = sys.argv[1:] == ["--list"]
if not LISTING:
    stage, scratch = (os.path.abspath(a) for a in sys.argv[1:3])
    only = set(sys.argv[3:])

leak_checks()
CAPTURE = ["--capture", "frames/", "--fps", "5", "--to", "2", "--width", "160", "--height", "90"]
TIMEOUT = 120
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")
# Lines that a healthy run prints: its progress, and the note of a machine
# without a sound card.
ROUTINE = re.compile(r"^(Kelvane: (capture frame \d+/\d+.*|captured \d+ frames.*)"
                     r"|gl44-glfw: no sound output \(.*\); playing silently in real time)$")
NOBODY = 65534


def track_file(name):
    # The file name the player reads, from the track tool's own encoder.
    if LISTING:
        return name
    out = subprocess.run([os.environ["SYNCTRACK"], "name", "--", name], stdout=subprocess.PIPE, check=True).stdout
    return out.decode("utf-8", "surrogateescape")[:-1]


def fresh_run_dir(path, linked=True):
    """A copy of the staged run directory. The programs and plug-ins are hard
    links when possible (cases replace files, never change them in place);
    data and tracks are copied."""
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)

    def place(source, target):
        if linked:
            try:
                os.link(source, target)
                return
            except OSError:
                pass
        shutil.copy2(source, target)

    for entry in os.listdir(stage):
        source = os.path.join(stage, entry)
        if entry == "data":
            shutil.copytree(source, os.path.join(path, entry))
        elif entry in ("plugins", "lib"):
            os.makedirs(os.path.join(path, entry))
            for name in os.listdir(source):
                place(os.path.join(source, name), os.path.join(path, entry, name))
        elif os.path.isfile(source) and not entry.startswith("frames"):
            place(source, os.path.join(path, entry))
    return path


def replace(run, name, content):
    """Writes a new file in place of name (never through a hard link)."""
    path = os.path.join(run, name)
    if os.path.lexists(path):
        os.unlink(path)
    with open(path, "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)


def read(run, name):
    with open(os.path.join(run, name), "rb") as f:
        return f.read()


def edit(run, name, old, new):
    text = read(run, name).decode()
    assert old in text, "%s lacks %r" % (name, old)
    replace(run, name, text.replace(old, new, 1))


def remove(run, name):
    path = os.path.join(run, name)
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        os.unlink(path)


def random_bytes(seed, size=4096):
    return random.Random(seed).getrandbits(8 * size).to_bytes(size, "little")


def track(keys):
    """A track file: count, then (row, value, interpolation) keys."""
    import struct
    return struct.pack("<i", len(keys)) + b"".join(struct.pack("<ifB", *k) for k in keys)


class Result:
    def __init__(self, returncode, stdout, stderr, peak_kib):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.peak_kib = peak_kib


def run_player(run, user=None, extra_env=None, command=None, preexec=None, signal_when=None):
    """Runs the player (or command, a list); None when it does not end within
    TIMEOUT. The result carries the run's peak resident memory, from the
    kernel's account of that one child. signal_when is (signal, ready): the
    signal is sent once ready(run, pid) says yes."""
    command = command or [os.path.join(run, "Kelvane")] + CAPTURE
    env = dict(os.environ)
    env.update(extra_env or {})
    if user is not None:
        command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + command
        # A home of its own: the driver's shader cache and the sound client
        # write there.
        env["HOME"] = os.path.join(run, "home")
        env.pop("XDG_CACHE_HOME", None)
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("XDG_RUNTIME_DIR", None)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, cwd=run, env=env, stdout=out, stderr=err, preexec_fn=preexec,
                                   restore_signals=preexec is None)
        timer = threading.Timer(TIMEOUT, process.kill)
        timer.start()
        if signal_when is not None:
            import time
            sent = False
            while not sent and process.poll() is None and timer.is_alive():
                if signal_when[1](run, process.pid):
                    process.send_signal(signal_when[0])
                    sent = True
                time.sleep(0.02)
            if process.returncode is not None:
                timer.cancel()
                out.seek(0)
                err.seek(0)
                return Result(process.returncode, out.read(), err.read(), 0)
        _, status, usage = os.wait4(process.pid, 0)
        expired = not timer.is_alive()
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        if expired:
            return None
        out.seek(0)
        err.seek(0)
        return Result(process.returncode, out.read(), err.read(), usage.ru_maxrss)


# The cases: (name, how to break the run directory, exit status, texts that
# standard error must hold). Each break function gets the run directory.
def no_plugins(run):
    remove(run, "plugins")


def plugin_not_a_library(run):
    replace(run, "plugins/x.so", "this is not a library\n")


def loaded_library(prefix):
    """The path of a shared library this Python process has loaded."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path).startswith(prefix):
                return path
    raise RuntimeError("no %s loaded" % prefix)


def plugin_without_entry_point(run):
    # A real library, but no engine plug-in: zlib, which keeps no state that
    # outlives the process (the setup dialog's module would bring GTK in).
    shutil.copy2(loaded_library("libz.so"), os.path.join(run, "plugins/setup.so"))


def png_cut_in_half(run):
    png = read(run, "data/images/intro/moon.png")
    replace(run, "data/images/intro/moon.png", png[:len(png) // 2])


def jpeg_named_png(run):
    jpeg = os.path.join(run, "moon.jpg")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", os.path.join(run, "data/images/intro/moon.png"),
                    jpeg], check=True)
    os.unlink(os.path.join(run, "data/images/intro/moon.png"))
    shutil.move(jpeg, os.path.join(run, "data/images/intro/moon.png"))


def loader_picture_cut(run):
    png = read(run, "data/loader.png")
    replace(run, "data/loader.png", png[:len(png) // 2])


def shader_syntax_error(run):
    edit(run, "data/shaders/overlay_ps.glsl", "fragColor = vec4(uColor", "fragColor = vec4(uColor +")


def effect_shader_syntax_error(run):
    """An entity of the first scene drawn over the frame by a shader of its own that does not compile."""
    replace(run, "data/shaders/wash.glsl", b"#version 440 core\n#pragma stage pixel\nout vec4 colour;\n"
                                           b"void main() { colour = vec4(1.0) + ; }\n")
    edit(run, "data/kelvane.scenes", "moon.sprite = moon",
         "entities* = wash\nwash.fullscreen = true\nwash.shader = wash.glsl\nmoon.sprite = moon")


def shader_without_stage(run):
    edit(run, "data/shaders/layered_sprite_vs.glsl", "#pragma stage vertex\n", "")


def files_only(breaker):
    """The fault in a show whose kelvane.demo names no tracks' text: its track files play."""
    def breaks(run):
        edit(run, "data/kelvane.demo", "tracks = kelvane.tracks", "")
        breaker(run)
    return breaks


FIRST_SCENE = "b0      0         hold        # intro"


def tracks_text_line(text):
    """The line of the sample's tracks' text that holds the text."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../data/kelvane.tracks")) as f:
        return next(n for n, line in enumerate(f, 1) if text in line)


def track_cut_short(run):
    name = track_file("[CAMERA] x")
    replace(run, name, read(run, name)[:-5])


def track_negative_count(run):
    name = track_file("[CAMERA] y")
    replace(run, name, b"\xff\xff\xff\xff" + read(run, name)[4:])


def track_rows_out_of_order(run):
    replace(run, track_file("[SCENEID]"), track([(16, 1.0, 0), (0, 0.0, 0)]))


def track_with_bytes_after_its_keys(run):
    name = track_file("[CAMERA] scale")
    replace(run, name, read(run, name) + b"\0\0\0")


def soundtrack_of_tags_alone(run):
    replace(run, "data/music/kelvane.ogg", b"ID3\3\0\0\0\0\0\x0fTIT2\0\0\0\5\0\0\0Song")


def scene_list_entry_not_a_name(run):
    edit(run, "data/kelvane.scenes", "* = scene2", "* = float(2)")


def soundtrack_not_audio(run):
    replace(run, "data/music/kelvane.ogg", "OggS? no, just text\n" * 100)


def data_read_only(run):
    # Readable by the unprivileged user, who may write only its frames and home.
    for root, dirs, files in os.walk(os.path.join(run, "data")):
        for name in files:
            os.chmod(os.path.join(root, name), 0o444)
        os.chmod(root, 0o555)
    for name in ("frames", "home"):
        os.makedirs(os.path.join(run, name))
        os.chown(os.path.join(run, name), NOBODY, NOBODY)


def random_file(name, seed):
    def breaker(run):
        replace(run, "data/" + name, random_bytes(seed))
    return breaker


def tempo_without_type(run):
    edit(run, "data/kelvane.demo", "tempo = float(120)", "tempo = 120")


def no_soundtrack_key(run):
    edit(run, "data/kelvane.demo", "soundtrack = music/kelvane.ogg\n", "")


def soundtrack_missing(run):
    remove(run, "data/music/kelvane.ogg")


def scenes_file_missing(run):
    remove(run, "data/kelvane.scenes")


def assets_name_typo(run):
    edit(run, "data/kelvane.demo", "assets = kelvane.assets", "assets = kelvane.asset")


def entity_sprite_missing(run):
    edit(run, "data/kelvane.scenes", "moon.sprite = moon", "moon.sprite = mooon")


def sprite_image_missing(run):
    remove(run, "data/images/intro/moon.png")


def sprite_source_directory(run):
    edit(run, "data/kelvane.assets", "src = images/intro/moon.png", "src = images/intro")


def scale_without_type(run):
    edit(run, "data/kelvane.scenes", "moon.scale = float(1.4)", "moon.scale = 1.4")


def frames_without_type(run):
    edit(run, "data/kelvane.assets", "numframes = uint(6)\nframeduration = float(0.1)",
         "numframes = 6\nframeduration = float(0.1)")


def particle_rate_negative(run):
    edit(run, "data/kelvane.scenes", "wisp.particlerate = uint(1)", "wisp.particlerate = uint(-1)")


def scene_name_typo(run):
    edit(run, "data/kelvane.scenes", "* = scene2", "* = scene_2")


def trigger_time_without_type(run):
    edit(run, "data/kelvane.triggers", "time = float(20)", "time = 20")


def png_chunk(kind, data):
    import struct
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def png_file(width, height, bit_depth, colour_type, channels):
    """A valid PNG of zero pixels, compressed row by row so that a huge image
    costs little to make."""
    import struct
    row = b"\0" * (1 + (width * channels * bit_depth + 7) // 8)
    packer = zlib.compressobj(9)
    body = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", body) +
            png_chunk(b"IEND", b""))


def image(width, height, bit_depth=1, colour_type=0, channels=1):
    def breaker(run):
        replace(run, "data/images/intro/moon.png", png_file(width, height, bit_depth, colour_type, channels))
    return breaker


def shader_stage(stage):
    def breaker(run):
        edit(run, "data/shaders/overlay_ps.glsl", "#pragma stage pixel", "#pragma stage " + stage)
    return breaker


def fifo(name):
    def breaker(run):
        remove(run, name)
        os.mkfifo(os.path.join(run, name))
    return breaker


def link(name, target):
    def breaker(run):
        if os.path.lexists(os.path.join(run, name)):
            remove(run, name)
        os.symlink(target, os.path.join(run, name))
    return breaker


def plugin_fifo(run):
    os.mkfifo(os.path.join(run, "plugins/x.so"))


def plugin_null_manifest(run):
    shutil.copy2(os.environ["MORV_NULL_MANIFEST_PLUGIN"], os.path.join(run, "plugins/nothing.so"))


def sprite_source(source):
    def breaker(run):
        # A real image there, so that only the path can keep it out.
        outside = os.path.join(os.path.dirname(run), "outside")
        os.makedirs(outside, exist_ok=True)
        shutil.copy2(os.path.join(run, "data/images/intro/moon.png"), os.path.join(outside, "secret.png"))
        edit(run, "data/kelvane.assets", "src = images/intro/moon.png", "src = " + source(run))
    return breaker


def sprite_source_linked_out(run):
    sprite_source(lambda run: "images/intro/moon.png")(run)
    link("data/images/intro/moon.png", os.path.join(os.path.dirname(run), "outside", "secret.png"))(run)


def soundtrack_outside(run):
    shutil.move(os.path.join(run, "data/music/kelvane.ogg"), os.path.join(run, "kelvane.ogg"))
    edit(run, "data/kelvane.demo", "soundtrack = music/kelvane.ogg", "soundtrack = ../kelvane.ogg")


def nul_in_scenes(run):
    text = read(run, "data/kelvane.scenes")
    replace(run, "data/kelvane.scenes", text[:1000] + b"\0" + text[1000:])


def demo_encoded(encoding, newline="\n"):
    def breaker(run):
        text = read(run, "data/kelvane.demo").decode().replace("\n", newline)
        replace(run, "data/kelvane.demo", text.encode(encoding))
    return breaker


def soundtrack_3gb_wav(run):
    import struct
    size = 3 * 1024 ** 3
    data = size - 44
    header = (b"RIFF" + struct.pack("<I", size - 8) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", data))
    path = os.path.join(run, "data/music/long.wav")
    with open(path, "wb") as f:
        f.write(header)
        f.truncate(size)  # sparse: silence that takes no disk
    edit(run, "data/kelvane.demo", "soundtrack = music/kelvane.ogg", "soundtrack = music/long.wav")


CASES = [
    ("no plugins directory", no_plugins, 1, ["./plugins"]),
    ("plug-in that is no library", plugin_not_a_library, 0, ["plugins/x.so"]),
    ("library that is no plug-in", plugin_without_entry_point, 0, ["plugins/setup.so"]),
    ("demo description missing", lambda run: remove(run, "data/kelvane.demo"), 1, ['"kelvane.demo"']),
    ("demo description empty", lambda run: replace(run, "data/kelvane.demo", ""), 1, ['"kelvane.demo"']),
    ("entity names a missing sprite", entity_sprite_missing, 0, ['"mooon"']),
    ("sprite image missing", sprite_image_missing, 0, ["images/intro/moon.png"]),
    ("sprite source is a directory", sprite_source_directory, 0, ['"images/intro"']),
    ("PNG cut in half", png_cut_in_half, 0, ["images/intro/moon.png"]),
    ("JPEG named .png", jpeg_named_png, 0, ["images/intro/moon.png"]),
    ("loading picture cut in half", loader_picture_cut, 0, ["loader.png"]),
    # A wrong picture is no capture: it stops with what does not compile.
    ("shader with a syntax error", shader_syntax_error, 1,
     ["morvloader_glsl: shaders/overlay_ps.glsl:13:",
      "Kelvane: data/shaders/overlay_ps.glsl does not compile (its compiler's lines are above)",
      "Kelvane: nothing is captured"]),
    ("effect shader with a syntax error", effect_shader_syntax_error, 1,
     ["morvloader_glsl: shaders/wash.glsl:4:",
      "Kelvane: data/shaders/wash.glsl does not compile (its compiler's lines are above)",
      "Kelvane: nothing is captured"]),
    ("shader without a stage directive", shader_without_stage, 0, ["shaders/layered_sprite_vs.glsl"]),
    ("track file cut short", files_only(track_cut_short), 0, [track_file("[CAMERA] x")]),
    ("track file with a negative count", files_only(track_negative_count), 0, [track_file("[CAMERA] y")]),
    ("track file with rows out of order", files_only(track_rows_out_of_order), 0, [track_file("[SCENEID]")]),
    ("track file with bytes after its keys", files_only(track_with_bytes_after_its_keys), 0,
     [track_file("[CAMERA] scale") + '": 3 bytes after the last of its']),
    ("track file missing", files_only(lambda run: remove(run, track_file("[CAMERA] scale"))), 0,
     ['"[CAMERA] scale"', track_file("[CAMERA] scale"), "reads 0"]),
    # The tracks' text that kelvane.demo names is what plays; the track files beside it are an export.
    ("tracks' text with a broken line",
     lambda run: edit(run, "data/kelvane.tracks", FIRST_SCENE, FIRST_SCENE.replace(" 0 ", " two ")), 1,
     ['Kelvane: data/kelvane.tracks:%d: value "two" is not a finite number' % tracks_text_line(FIRST_SCENE),
      "Kelvane: data/kelvane.tracks does not compile; nothing is captured"]),
    ("track files that differ from the text",
     lambda run: edit(run, "data/kelvane.tracks", FIRST_SCENE, FIRST_SCENE.replace(" 0 ", " 1 ")), 0,
     ['Kelvane: the track files beside the player differ from data/kelvane.tracks, first at track "[SCENEID]" '
      'row 0 (b0): the text has 1 hold, the track file 0 hold; data/kelvane.tracks plays, not the files']),
    ("tracks' text missing", lambda run: remove(run, "data/kelvane.tracks"), 0,
     ['Kelvane: "kelvane.demo" names the tracks\' text "kelvane.tracks", which is not in ./data; '
      'the track files play']),
    ("soundtrack that is no audio", soundtrack_not_audio, 0, ['"music/kelvane.ogg"']),
    ("soundtrack of tags alone", soundtrack_of_tags_alone, 0, ['"music/kelvane.ogg"', "only tags (ID3)"]),
    ("scene list entry that is no name", scene_list_entry_not_a_name, 0, ['"scenes.*1"', "scene index 1 is kept"]),
    ("soundtrack missing", soundtrack_missing, 0, ['"music/kelvane.ogg"']),
    ("no soundtrack key", no_soundtrack_key, 0, ['"kelvane.demo"', "soundtrack"]),
    ("tempo without its type", tempo_without_type, 0, ['"kelvane.demo"', '"tempo"']),
    ("assets file name typo", assets_name_typo, 0, ['"kelvane.asset"']),
    ("scenes file missing", scenes_file_missing, 0, ['"kelvane.scenes"']),
    ("scale without its type", scale_without_type, 0, ['"intro.moon.scale"']),
    ("frame count without its type", frames_without_type, 0, ['"spritedef.intro.campfire.numframes"']),
    ("particle rate of uint(-1)", particle_rate_negative, 0, ['"intro.wisp.particlerate"']),
    ("scene list names no section", scene_name_typo, 0, ['"scene_2"']),
    ("trigger time without its type", trigger_time_without_type, 0, ['"dance1.time"', 'kelvane.triggers:13:']),
    ("random bytes: kelvane.demo", random_file("kelvane.demo", 1), 1, ['"kelvane.demo"']),
    ("random bytes: scenes file", random_file("kelvane.scenes", 2), 0, ['"kelvane.scenes"']),
    ("random bytes: assets file", random_file("kelvane.assets", 3), 0, ['"kelvane.assets"']),
    ("random bytes: kelvane.triggers", random_file("kelvane.triggers", 4), 0, ['"kelvane.triggers"']),
    # Hostile and careless files: each refused with its name, nothing hangs or runs out of memory.
    ("PNG declaring 32768 x 32767", image(32768, 32767), 0,
     ["morvloader_png: images/intro/moon.png: 32768 x 32767 pixels is larger than the graphics device's texture limit"]),
    ("PNG declaring 16384 x 16384", image(16384, 16384), 0,
     ["morvloader_png: images/intro/moon.png: 16384 x 16384 pixels is more than the 64 Mi pixels"]),
    ("PNG wider than the texture limit", image(16385, 1, 8, 6, 4), 0,
     ["morvloader_png: images/intro/moon.png: 16385 x 1 pixels is larger than the graphics device's texture limit"]),
    ("pixel shader tagged hull", shader_stage("hull"), 0,
     ['shader "shaders/overlay_ps.glsl" is a hull shader ("#pragma stage hull"), but it is loaded for the pixel stage']),
    ("pixel shader tagged vertex", shader_stage("vertex"), 0,
     ['shader "shaders/overlay_ps.glsl" is a vertex shader ("#pragma stage vertex"), but it is loaded for the pixel stage']),
    ("track file that is a FIFO", files_only(fifo(track_file("[CAMERA] x"))), 0,
     ['track file "%s" skipped: it is a FIFO, not a regular file' % track_file("[CAMERA] x")]),
    ("track file linked to /dev/zero", files_only(link(track_file("[CAMERA] y"), "/dev/zero")), 0,
     ['track file "%s" skipped: it is a character device' % track_file("[CAMERA] y")]),
    ("track file linked to /dev/urandom", files_only(link(track_file("[SCENEID]"), "/dev/urandom")), 0,
     ['track file "%s" skipped: it is a character device' % track_file("[SCENEID]")]),
    # Beside a text that plays, a track file that cannot be read is named, and nothing waits on it.
    ("track file that is a FIFO beside the text", fifo(track_file("[CAMERA] x")), 0,
     ['first at track "[CAMERA] x", whose track file is rejected (it is not a regular file)']),
    ("FIFO named x.so in plugins", plugin_fifo, 0, ["morv: skipped plug-in ./plugins/x.so: it is a FIFO"]),
    ("plug-in whose Initialize returns nothing", plugin_null_manifest, 0,
     ["morv: ./plugins/nothing.so: Initialize returned no manifest; plug-in not registered"]),
    ("scenes file that is a FIFO", fifo("data/kelvane.scenes"), 0,
     ["gl44-glfw: ./data/kelvane.scenes is a FIFO, not a regular file; not read", '"kelvane.scenes"']),
    ("assets file linked to /dev/zero", link("data/kelvane.assets", "/dev/zero"), 0,
     ['"assets" in "kelvane.demo" names "kelvane.assets", outside ./data (a symbolic link leads out of it)']),
    ("sprite source climbing out with ..", sprite_source(lambda run: "../../outside/secret.png"), 0,
     ['"spritedef.intro.moon.src" in the assets file names "../../outside/secret.png", outside ./data '
      '(".." climbs out of it)']),
    ("sprite source as an absolute path", sprite_source(lambda run: os.path.join(os.path.dirname(run), "outside",
                                                                                   "secret.png")), 0,
     ['"spritedef.intro.moon.src" in the assets file names "/', 'outside ./data (an absolute path)']),
    ("sprite image linked out of data", sprite_source_linked_out, 0,
     ['"images/intro/moon.png", outside ./data (a symbolic link leads out of it)']),
    ("soundtrack outside data", soundtrack_outside, 0,
     ['"soundtrack" in "kelvane.demo" names "../kelvane.ogg", outside ./data']),
    ("NUL byte in the scenes file", nul_in_scenes, 0,
     ['scenes file "kelvane.scenes" is not a text file (byte 0x00 at offset 1000); read as empty']),
    ("kelvane.demo in UTF-16 with a byte-order mark", demo_encoded("utf-16"), 1,
     ['"kelvane.demo" is UTF-16 text (little-endian, with a byte-order mark); data files are UTF-8 or ASCII']),
    ("kelvane.demo in UTF-16 without a byte-order mark", demo_encoded("utf-16-le"), 1,
     ['"kelvane.demo" is UTF-16 text (little-endian, without a byte-order mark)']),
    ("kelvane.demo with CR-only line ends", demo_encoded("ascii", "\r"), 1,
     ['"kelvane.demo" ends its lines with carriage returns only']),
    ("3 GB WAV soundtrack", soundtrack_3gb_wav, 0,
     ['soundtrack "music/long.wav" is 3221225472 bytes, more than the 2147483647 (2 GiB) a soundtrack may have']),
]

# Hostile and careless shows run with the player's other modes and the tools.
# Each case: (name, how to break the run directory, the command (a function
# of the run directory), exit status, texts that standard error must hold (a
# tuple: one of them), and what else to check: a dict of "after" (a function
# of the run directory and result returning (what, ok, detail) triples),
# "absent" (texts standard error must not hold), "preexec", "signal" (signal,
# ready) and "peak" (the peak memory is printed and bounded).
def kelvane(*args):
    return lambda run: [os.path.join(run, "Kelvane")] + list(args)


def kelvane_with_env(settings, *args):
    """The player with the environment changed: NAME=VALUE sets, -NAME removes."""
    def command(run):
        env = ["env"]
        for setting in settings:
            env += ["-u", setting[1:]] if setting.startswith("-") else [setting]
        return env + [os.path.join(run, "Kelvane")] + list(args)
    return command


def said_once(text):
    return lambda run, result: [("says \"%s\" once" % text, result.stderr.decode(errors="replace").count(text) == 1,
                                 result.stderr.decode(errors="replace")[-3000:])]


def synctrack(*args):
    return lambda run: [os.environ["SYNCTRACK"]] + list(args)


SMALL = ["--width", "160", "--height", "90"]
PRECIOUS = b"precious: nothing may write here\n"


def precious(run):
    """A file beside the run directory that a shipped link aims at."""
    path = os.path.join(os.path.dirname(run), "precious.txt")
    with open(path, "wb") as f:
        f.write(PRECIOUS)
    return path


def precious_kept(run, result):
    with open(os.path.join(os.path.dirname(run), "precious.txt"), "rb") as f:
        return [("precious.txt unchanged", f.read() == PRECIOUS, "")]


def linked_to_precious(name, depth=1):
    def breaker(run):
        precious(run)
        link(name, "../" * depth + "precious.txt")(run)
    return breaker


def still_a_link(name):
    def after(run, result):
        return precious_kept(run, result) + [(name + " still a link", os.path.islink(os.path.join(run, name)), "")]
    return after


def no_scratch_files(run):
    left = [name for name in os.listdir(run) if name.startswith(".#")]
    return [("no scratch file left", not left, repr(left))]


def video_frames(path):
    """The video packets of a file as ffprobe counts them; 0 when it cannot read it."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


def streams(path):
    return subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()


def segment_list(run):
    """A one-second segment, as a chunk writes it, and the concat list that names it."""
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=5", "-t", "1",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", os.path.join(run, "segment.mkv")], check=True)
    replace(run, "list.txt", "file 'segment.mkv'\n")


def private_soundtrack(run):
    segment_list(run)
    shutil.copy2(os.path.join(run, "data/music/kelvane.ogg"), os.path.join(os.path.dirname(run), "private.ogg"))
    edit(run, "data/kelvane.demo", "soundtrack = music/kelvane.ogg", "soundtrack = ../../private.ogg")


def joined_without_sound(run, result):
    joined = os.path.join(run, "joined.mkv")
    return [("joined video written", os.path.isfile(joined), ""),
            ("joined video has no sound", os.path.isfile(joined) and "audio" not in streams(joined),
             repr(streams(joined) if os.path.isfile(joined) else None))]


SECRET_TRACKS = 'track "[SECRET] x"\n    b0  secret  hold\n'


def tracks_outside(linked):
    def breaker(run):
        with open(os.path.join(os.path.dirname(run), "outside.tracks"), "w") as f:
            f.write(SECRET_TRACKS)
        if linked:
            link("data/kelvane.tracks", "../../outside.tracks")(run)
        else:
            edit(run, "data/kelvane.demo", "tracks = kelvane.tracks", "tracks = ../../outside.tracks")
    return breaker


def timeline_outside(run):
    shutil.copy2(os.path.join(run, "data/music/kelvane.ogg"), os.path.join(os.path.dirname(run), "private.ogg"))
    with open(os.path.join(os.path.dirname(run), "private.scenes"), "w") as f:
        f.write("[scenes]\n* = SECRETSCENE\n")
    edit(run, "data/kelvane.demo", "soundtrack = music/kelvane.ogg", "soundtrack = ../../private.ogg")
    edit(run, "data/kelvane.demo", "scenes = kelvane.scenes", "scenes = ../../private.scenes")


def capture_size(run, output):
    """The size of the capture that a case then makes on a disk one byte too small for it."""
    probe = os.path.join(run, "probe" + os.path.splitext(output)[1])
    subprocess.run([os.path.join(run, "Kelvane"), "--capture", probe, "--fps", "5", "--to", "2"] + SMALL, cwd=run,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    size = os.path.getsize(probe)
    os.unlink(probe)
    with open(os.path.join(run, "limit"), "w") as f:
        f.write(str(size - 1))


def file_size_limit(run):
    """preexec: files may not grow past the size in run/limit, and writing past it fails (EFBIG) instead of
    killing the writer, as on a full disk."""
    with open(os.path.join(run, "limit")) as f:
        limit = int(f.read())

    def limited():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limited


def full_disk_capture(output):
    def breaker(run):
        capture_size(run, output)
    return breaker


def nothing_broken_kept(output):
    def after(run, result):
        path = os.path.join(run, output)
        return no_scratch_files(run) + [
            (output + " kept only when it plays", not os.path.exists(path) or video_frames(path) > 0, "")]
    return after


def previous_output(run):
    replace(run, "out.mp4", b"the previous video")


def previous_kept(run, result):
    return no_scratch_files(run) + [("the previous out.mp4 kept", read(run, "out.mp4") == b"the previous video", "")]


def first_frame_written(run, pid):
    return os.path.exists(os.path.join(run, "frames/frame_00000.png"))


def catching_stop_signals(run, pid):
    """The player has installed its handler of SIGTERM: it is loading the show."""
    try:
        with open("/proc/%d/status" % pid) as f:
            caught = next(line for line in f if line.startswith("SigCgt:")).split()[1]
        return int(caught, 16) & (1 << (15 - 1)) != 0
    except (OSError, StopIteration):
        return False


def frames_kept(run, result):
    frames = os.path.join(run, "frames")
    return [("frames kept", os.path.isdir(frames) and len(os.listdir(frames)) >= 1, "")]


def padded(name, size=1000 * 1024 * 1024):
    def breaker(run):
        with open(os.path.join(run, name), "r+b") as f:
            f.truncate(size)  # sparse: the show's archive stays small
    return breaker


def many_images(count, side):
    def breaker(run):
        png = png_file(side, side, 1, 0, 1)
        os.makedirs(os.path.join(run, "data/images/many"))
        assets = ["[assets]"]
        for i in range(count):
            with open(os.path.join(run, "data/images/many/%03d.png" % i), "wb") as f:
                # Distinct files: a comment chunk makes each one its own.
                f.write(png[:-12] + png_chunk(b"tEXt", b"Comment\0%d" % i) + png[-12:])
            assets.append("many.image%03d = yes\n[spritedef.many.image%03d]\nsrc = images/many/%03d.png\n[assets]"
                          % (i, i, i))
        replace(run, "data/kelvane.assets", read(run, "data/kelvane.assets") + "\n".join(assets).encode() + b"\n")
    return breaker


def with_bom(name):
    def breaker(run):
        replace(run, name, b"\xef\xbb\xbf" + read(run, name))
    return breaker


def new_show_gone(run, result):
    left = [name for name in os.listdir(run) if name.startswith(".#newshow")]
    return [("no half-made show", not os.path.exists(os.path.join(run, "newshow")), ""),
            ("no scratch directory left", not left, repr(left))]


def set_limit(size):
    def breaker(run):
        replace(run, "limit", str(size))
    return breaker


def existing_output(run):
    replace(run, "out.mkv", b"an earlier video")


def render_chunks(*args):
    return lambda run: ["bash", os.environ["RENDER_CHUNKS"], "-n", "2", "-C", run] + list(args)


def chunks_started(run, pid):
    """A chunk has begun writing its segment (a scratch file in the chunks' folder)."""
    import glob
    return any(os.listdir(work) for work in glob.glob(os.path.join(run, ".render-chunks-*")))


def processes_in(run):
    """The processes whose working directory is the run directory."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/cwd" % pid) == run:
                found.append(pid)
        except OSError:
            pass
    return found


def chunks_ended(run, result):
    import glob
    import time
    time.sleep(1)
    alive = processes_in(run)
    return [("no chunk left running", not alive, repr(alive)),
            ("the chunks' folder removed", not glob.glob(os.path.join(run, ".render-chunks-*")), "")]


HOSTILE_CASES = [
    # Files written through links shipped in a show.
    ("compile through a shipped track file link", linked_to_precious(track_file("[CAMERA] x")),
     synctrack("compile", "--prune", "data/kelvane.tracks", "."), 1,
     ['synctrack: not writing "./%s": it is a symbolic link' % track_file("[CAMERA] x")],
     {"after": still_a_link(track_file("[CAMERA] x"))}),
    ("compile over a FIFO named as a track file", fifo(track_file("[CAMERA] y")),
     synctrack("compile", "data/kelvane.tracks", "."), 1,
     ['synctrack: not writing "./%s": it is a FIFO' % track_file("[CAMERA] y")], {}),
    ("prune beside a linked stale track file", linked_to_precious(track_file("[OLD] x")),
     synctrack("compile", "--prune", "data/kelvane.tracks", "."), 1,
     ['synctrack: not removing "./%s": it is a symbolic link' % track_file("[OLD] x")],
     {"after": still_a_link(track_file("[OLD] x"))}),
    ("stills through a shipped link", linked_to_precious("still_1s.png"), kelvane("--stills", "1", "-y", *SMALL), 1,
     ['Kelvane: refusing to capture to "still_1s.png": it is a symbolic link'],
     {"after": still_a_link("still_1s.png")}),
    ("frames over a linked frame", lambda run: (os.makedirs(os.path.join(run, "frames")),
                                                linked_to_precious("frames/frame_00000.png", 2)(run)),
     kelvane(*CAPTURE, "-y"), 1, ['"frames/frame_00000.png" is a symbolic link'],
     {"after": still_a_link("frames/frame_00000.png")}),
    ("capture replaces its output whole", existing_output, kelvane("--capture", "out.mkv", "-y", "--fps", "5",
                                                                   "--to", "2", *SMALL), 0,
     ['Kelvane: captured 10 frames to "out.mkv"'],
     {"after": lambda run, result: no_scratch_files(run) + [
         ("out.mkv holds the new video", video_frames(os.path.join(run, "out.mkv")) == 10, "")]}),
    # Names outside data/ by other paths.
    ("join with a soundtrack outside data", private_soundtrack,
     kelvane("--capture", "joined.mkv", "--join", "list.txt", "--fps", "5"), 0,
     ['"soundtrack" in "kelvane.demo" names "../../private.ogg", outside ./data'], {"after": joined_without_sound}),
    ("join list that is a FIFO", lambda run: os.mkfifo(os.path.join(run, "list.txt")),
     kelvane("--capture", "joined.mkv", "--join", "list.txt"), 1,
     ['Kelvane: cannot join "list.txt": is a FIFO, not a regular file'], {}),
    ("join beside a kelvane.demo that is a FIFO", lambda run: (segment_list(run), fifo("data/kelvane.demo")(run)),
     kelvane("--capture", "joined.mkv", "--join", "list.txt"), 1,
     ["Kelvane: data/kelvane.demo is a FIFO, not a regular file; nothing is joined"], {}),
    ("watch run with a tracks text outside data", tracks_outside(False), kelvane("--watch", "--to", "0.5", *SMALL), 0,
     ['"tracks" in "kelvane.demo" names "../../outside.tracks", outside ./data'], {"absent": ["secret", "SECRET"]}),
    ("watch run with the tracks text linked out of data", tracks_outside(True),
     kelvane("--watch", "--to", "0.5", *SMALL), 0,
     ['"tracks" in "kelvane.demo" names "kelvane.tracks", outside ./data (a symbolic link leads out of it)'],
     {"absent": ["secret", "SECRET"]}),
    ("timeline of a show naming files outside data", timeline_outside, synctrack("timeline", ".", "timeline.png"), 1,
     ["private.ogg leads outside", "private.scenes leads outside"], {}),
    ("timeline at a tempo of 1e12", lambda run: edit(run, "data/kelvane.demo", "tempo = float(120)",
                                                     "tempo = float(1e12)"),
     synctrack("timeline", ".", "timeline.png"), 0, [], {}),
    ("timeline with a trigger at 1e30 s", lambda run: edit(run, "data/kelvane.triggers", "time = float(20)",
                                                           "time = float(1e30)"),
     synctrack("timeline", ".", "timeline.png"), 0, [], {}),
    ("timeline with a trigger at 1e9 s", lambda run: edit(run, "data/kelvane.triggers", "time = float(20)",
                                                          "time = float(1e9)"),
     synctrack("timeline", ".", "timeline.png"), 0, [], {}),
    ("timeline with a soundtrack that is a FIFO", fifo("data/music/kelvane.ogg"),
     synctrack("timeline", ".", "timeline.png"), 1, ["kelvane.ogg is a FIFO, not a regular file"], {}),
    # Failures reported as success.
    ("capture whose disk fills at the end (MP4)", full_disk_capture("out.mp4"),
     kelvane("--capture", "out.mp4", "--fps", "5", "--to", "2", *SMALL), 1,
     ["Kelvane: capture failed after 10 of 10 frames"],
     {"preexec": file_size_limit, "after": nothing_broken_kept("out.mp4")}),
    ("capture whose disk fills at the end (MKV)", full_disk_capture("out.mkv"),
     kelvane("--capture", "out.mkv", "--fps", "5", "--to", "2", *SMALL), 1,
     ["Kelvane: capture failed after 10 of 10 frames"],
     {"preexec": file_size_limit, "after": nothing_broken_kept("out.mkv")}),
    ("stop before the first frame keeps the previous video", previous_output,
     kelvane("--capture", "out.mp4", "-y", "--fps", "5", "--to", "2", *SMALL), 143,
     [("stopped by signal 15 while loading; nothing is played", "capture stopped before its first frame")],
     {"signal": (15, catching_stop_signals), "after": previous_kept}),
    ("hang-up stops a capture as kill does", None, kelvane("--capture", "frames/", "--fps", "5", "--to", "60",
                                                           *SMALL), 129,
     ["Kelvane: capture stopped after"], {"signal": (1, first_frame_written), "after": frames_kept}),
    ("check: track file cut short", files_only(track_cut_short), kelvane("--check"), 1,
     [track_file("[CAMERA] x")], {}),
    ("check: plug-in that is a text file", plugin_not_a_library, kelvane("--check"), 1,
     ["morv: cannot load plug-in ./plugins/x.so"], {}),
    ("check: plug-in that is a FIFO", plugin_fifo, kelvane("--check"), 1,
     ["morv: skipped plug-in ./plugins/x.so: it is a FIFO"], {}),
    ("check: broken PNG loader", lambda run: replace(run, "plugins/morvloader_png.so", "no library\n"),
     kelvane("--check"), 1,
     ["morv: cannot load plug-in ./plugins/morvloader_png.so",
      'image "images/intro/moon.png" of sprite "moon" in group "intro" is read by no loader plug-in'], {}),
    ("sprite source naming a shader",
     lambda run: edit(run, "data/kelvane.assets", "src = images/intro/moon.png", "src = shaders/overlay_ps.glsl"),
     kelvane(*CAPTURE), 0,
     ['image "shaders/overlay_ps.glsl" of sprite "moon" in group "intro" is read by the loader /loader/glsl '
      'as a shader, not as an image'], {"absent": ["cannot make a texture"]}),
    ("PNG named .glsl.png", lambda run: (os.rename(os.path.join(run, "data/images/intro/moon.png"),
                                                   os.path.join(run, "data/images/intro/moon.glsl.png")),
                                         edit(run, "data/kelvane.assets", "src = images/intro/moon.png",
                                              "src = images/intro/moon.glsl.png")),
     kelvane(*CAPTURE), 0, [], {"absent": ["moon.glsl.png", "morvloader_glsl"]}),
    # Costs without bounds.
    ("scenes file padded to 1000 MB", padded("data/kelvane.scenes"), kelvane(*CAPTURE), 0,
     ['morv: data file "kelvane.scenes" is 1048576000 bytes, more than the 16777216 (16 MiB) a data file may have'],
     {"peak": True}),
    ("check: scenes file padded to 1000 MB", padded("data/kelvane.scenes"), kelvane("--check"), 1,
     ['morv: data file "kelvane.scenes" is 1048576000 bytes, more than the 16777216'], {"peak": True}),
    ("tracks text padded to 1000 MB", padded("data/kelvane.tracks"), kelvane(*CAPTURE), 1,
     ["data/kelvane.tracks: cannot read the tracks: it is 1048576000 bytes, more than the 16777216"], {"peak": True}),
    ("300 distinct 1024 x 1024 images", many_images(300, 1024), kelvane(*CAPTURE), 0,
     ["would take the show's images past the 64 Mi pixels they may have together"], {"peak": True}),
    # A machine that cannot give the player its window: the platform's reason,
    # once, then the player's own line and its failure status.
    ("no display", None, kelvane_with_env(["-DISPLAY", "-WAYLAND_DISPLAY"], *CAPTURE), 1,
     ["gl44-glfw: GLFW could not start (", "Kelvane: no window with an OpenGL 4.4 device could be opened"],
     {"after": said_once("GLFW could not start")}),
    ("OpenGL 3.3 only", None, kelvane_with_env(["MESA_GL_VERSION_OVERRIDE=3.3"], *CAPTURE), 1,
     ["gl44-glfw: OpenGL 4.4 with GL_ARB_direct_state_access required; context is 3.3",
      "Kelvane: no window with an OpenGL 4.4 device could be opened"],
     {"after": said_once("OpenGL 4.4 with GL_ARB_direct_state_access required")}),
    # Smaller.
    ("kelvane.demo with a UTF-8 byte-order mark", with_bom("data/kelvane.demo"), kelvane(*CAPTURE), 0, [],
     {"absent": ["names no soundtrack"]}),
    ("tracks text with a UTF-8 byte-order mark", with_bom("data/kelvane.tracks"), kelvane(*CAPTURE), 0, [],
     {"absent": ["before the first track line", "does not compile"]}),
    ("values past their type's range", lambda run: (
        edit(run, "data/kelvane.scenes", "moon.scale = float(1.4)", "moon.scale = float(1e999)"),
        edit(run, "data/kelvane.scenes", "moon.position = vec2(560, 290)", "moon.position = vec2(nan, 290)")),
     kelvane(*CAPTURE), 0,
     ['kelvane.scenes:41: "intro.moon.scale" is float(1e999), past the float range; read as inf',
      '"intro.moon.position" is vec2(nan, 290), component 1 is not a number'], {}),
    ("new show on a full disk", set_limit(1 << 18), kelvane("--new", "newshow"), 1,
     ['Kelvane: cannot make a new show in "newshow": writing ', "File too large", "(nothing was left behind)"],
     {"preexec": file_size_limit, "after": new_show_gone}),
    ("render-chunks refuses an existing output first", existing_output,
     render_chunks("out.mkv", "--fps", "5", "--to", "2", *SMALL), 1,
     ['render-chunks: "'], {"absent": ["chunk 1/2"]}),
    ("render-chunks hang-up ends its chunks", None, render_chunks("out.mkv", "--fps", "5", "--to", "120", *SMALL),
     129, ["render-chunks: stopped by SIGHUP"], {"signal": (1, chunks_started), "after": chunks_ended}),
]
HOSTILE_CASES = [(name, breaker or (lambda run: None), command, status, expected, extra)
                 for name, breaker, command, status, expected, extra in HOSTILE_CASES]

# Run with the engine's verbose loading: each plug-in named before it is loaded.
VERBOSE_CASES = [
    ("MORV_VERBOSE names each plug-in first", plugin_fifo, 0,
     ["morv: loading plug-in ./plugins/morvloader_png.so", "morv: ./plugins/morvloader_png.so registered as"]),
]
# Cases whose peak memory is printed and bounded.
IMAGE_CASES = {"PNG declaring 32768 x 32767", "PNG declaring 16384 x 16384", "PNG wider than the texture limit",
               "PNG cut in half"}


def judge(name, result, status, expected, quiet=False, with_stdout=False):
    if result is None:
        check(name + ": ends within %d s" % TIMEOUT, False)
        return
    err = result.stderr.decode(errors="replace")
    said = err + result.stdout.decode(errors="replace") if with_stdout else err
    tail = err[-3000:]
    check(name + ": no signal", result.returncode >= 0, "signal %d\n%s" % (-result.returncode, tail))
    for mark in SANITIZER_MARKS:
        check(name + ": no " + mark, mark not in err, tail)
    check(name + ": exit status %d" % status, result.returncode == status, "got %d\n%s" % (result.returncode, tail))
    for text in expected:
        if isinstance(text, tuple):
            check(name + ": names one of " + " / ".join(text), any(t in said for t in text), tail)
        else:
            check(name + ": names " + text, text in said, said[-3000:])
    if quiet:
        noise = [line for line in err.replace("\r", "\n").splitlines() if line.strip() and not ROUTINE.match(line)]
        check(name + ": no warnings", not noise, "\n".join(noise[:20]))
    print("%-40s status %d%s" % (name, result.returncode,
                                 "".join("\n    " + line for line in err.replace("\r", "\n").splitlines()
                                         if line.strip() and not ROUTINE.match(line))[:1500]))


READ_ONLY_CASE = "data directory without write permission"


def case_id(name):
    return re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


if LISTING:
    for name in [case[0] for case in CASES + VERBOSE_CASES + HOSTILE_CASES] + [READ_ONLY_CASE]:
        print(case_id(name))
    sys.exit(0)


def chosen(name):
    return not only or name in only or case_id(name) in only


# The image cases' memory is judged against the small broken image's run.
if only and any(chosen(name) for name in IMAGE_CASES | {"scenes file padded to 1000 MB",
                                                         "check: scenes file padded to 1000 MB",
                                                         "tracks text padded to 1000 MB",
                                                         "300 distinct 1024 x 1024 images"}):
    only.add("PNG cut in half")

os.makedirs(scratch, exist_ok=True)
peaks = {}
for index, (name, breaker, status, expected) in enumerate(CASES + VERBOSE_CASES):
    if not chosen(name):
        continue
    run = fresh_run_dir(os.path.join(scratch, "case%02d" % index))
    breaker(run)
    result = run_player(run, extra_env={"MORV_VERBOSE": "1"} if index >= len(CASES) else None)
    judge(name, result, status, expected)
    if result is not None:
        peaks[name] = result.peak_kib
    if status == 0 and result is not None:
        frames = os.path.join(run, "frames")
        check(name + ": frames written", os.path.isdir(frames) and len(os.listdir(frames)) == 10)
    shutil.rmtree(run, ignore_errors=True)

for index, (name, breaker, command, status, expected, extra) in enumerate(HOSTILE_CASES):
    if not chosen(name):
        continue
    run = fresh_run_dir(os.path.join(scratch, "hostile%02d" % index))
    breaker(run)
    result = run_player(run, command=command(run), preexec=extra["preexec"](run) if "preexec" in extra else None,
                        signal_when=extra.get("signal"))
    # The tools and --check say some of it on standard output.
    judge(name, result, status, expected, with_stdout=True)
    if result is None:
        continue
    err = result.stderr.decode(errors="replace")
    for text in extra.get("absent", []):
        check(name + ": does not say " + text, text not in err, err[-3000:])
    for what, ok, detail in extra["after"](run, result) if "after" in extra else []:
        check(name + ": " + what, ok, detail)
    if extra.get("peak"):
        peaks[name] = result.peak_kib
    shutil.rmtree(run, ignore_errors=True)

# Read-only data, played by a user who may not write it (root may write
# anything, so the case would prove nothing as root). Under /tmp, which every
# user can reach, whatever the build directory's permissions.
name = READ_ONLY_CASE
if chosen(name):
    if os.geteuid() == 0:
        parent = tempfile.mkdtemp(prefix="kelvane-faults-")
        os.chmod(parent, 0o755)
        # The copy holds the engine library in its lib/, where the player finds it.
        run = fresh_run_dir(os.path.join(parent, "run"), linked=False)
        for root, dirs, files in os.walk(run):
            os.chmod(root, 0o755)
        data_read_only(run)
        result = run_player(run, user=NOBODY)
        judge(name, result, 0, [], quiet=True)
        frames = os.path.join(run, "frames")
        check(name + ": frames written", os.path.isdir(frames) and len(os.listdir(frames)) == 10)
        shutil.rmtree(parent, ignore_errors=True)
    else:
        run = fresh_run_dir(os.path.join(scratch, "read-only"))
        for root, dirs, files in os.walk(os.path.join(run, "data")):
            for entry in files:
                os.chmod(os.path.join(root, entry), 0o444)
            os.chmod(root, 0o555)
        judge(name, run_player(run), 0, [], quiet=True)
        for root, dirs, files in os.walk(os.path.join(run, "data")):
            os.chmod(root, 0o755)
        shutil.rmtree(run, ignore_errors=True)

# A data file too large is refused before it is read, and a show's images
# have a pixel budget (64 Mi pixels, held as pixmaps and as textures): runs
# of such shows cost at most this much more than one with a small broken
# image, in MiB.
PEAK_BOUNDS = {"scenes file padded to 1000 MB": 64, "check: scenes file padded to 1000 MB": 64,
               "tracks text padded to 1000 MB": 64, "300 distinct 1024 x 1024 images": 768}
if "PNG cut in half" in peaks:
    for name in sorted(set(PEAK_BOUNDS) & set(peaks)):
        print("peak memory %-40s %6d MiB (a small broken image: %d MiB)" % (name, peaks[name] // 1024,
                                                                              peaks["PNG cut in half"] // 1024))
        check(name + ": peak memory within %d MiB of a small broken image's" % PEAK_BOUNDS[name],
              peaks[name] <= peaks["PNG cut in half"] + PEAK_BOUNDS[name] * 1024,
              "%d KiB against %d KiB" % (peaks[name], peaks["PNG cut in half"]))

# A huge image is refused from its header: the run costs no more memory than
# one with a small broken image (the undamaged runs' peak is set by the
# sanitizers' shadow memory and the driver, a few hundred MiB).
if "PNG cut in half" in peaks:
    for name in sorted(IMAGE_CASES & set(peaks)):
        print("peak memory %-40s %6d MiB" % (name, peaks[name] // 1024))
        check(name + ": peak memory within 64 MiB of a small broken image's",
              peaks[name] <= peaks["PNG cut in half"] + 64 * 1024,
              "%d KiB against %d KiB" % (peaks[name], peaks["PNG cut in half"]))

if failures:
    print("%d failure(s):\n  %s" % (len(failures), "\n  ".join(failures)))
    sys.exit(1)
print("player faults: all cases passed")
