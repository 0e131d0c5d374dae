#!/usr/bin/env python3
"""The player killed (SIGKILL) at a random moment while the key editor writes
one edit after another: the tracks' text it leaves compiles and is either the
text before the edit in flight or the one after it, never a mix.

usage: editor_crash_test.py KELVANE SYNCTRACK RUNDIR
"""
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

kelvane, synctrack, rundir = sys.argv[1:4]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../support"))
from morvtest import check as morvtest_check, editor_address, failures, leak_checks

leak_checks()
ROUNDS = 6


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


shutil.rmtree(rundir, ignore_errors=True)
os.makedirs(rundir)
show = os.path.join(rundir, "show")
subprocess.run([kelvane, "--new", show], check=True, stdout=subprocess.DEVNULL)
tracks = os.path.join(show, "data", "kelvane.tracks")
with open(tracks, "rb") as f:
    original = f.read()
# Every edit sets the key of "[CAMERA] x" at beat 1: the text is the original
# with that one line, whose value says which edit wrote it.
KEY_LINE = re.compile(rb"^    b1      (\d+)\s+hold\n", re.MULTILINE)


def edit_value(text):
    """The value of the edit that wrote text, None for the original, or -1
    for a text that is neither."""
    if text == original:
        return None
    found = KEY_LINE.search(text)
    if not found or text[:found.start()] + text[found.end():] != original:
        return -1
    return int(found.group(1))


random.seed(7)
total = 0
for round in range(ROUNDS):
    with open(tracks, "wb") as f:
        f.write(original)
    player = subprocess.Popen([kelvane, "-C", show, "--editor", "--width", "64",
                               "--height", "36"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    address = editor_address(player)
    if address is None:
        player.kill()
        check("round %d: the editor starts" % round, False)
        continue
    port, token = address[1], address[2]

    acknowledged = []
    stop = threading.Event()

    def edits():
        version = json.load(urllib.request.urlopen(urllib.request.Request(
            "http://127.0.0.1:%s/api/show" % port, headers={"Authorization": "Bearer " + token}), timeout=5))["version"]
        value = 0
        while not stop.is_set():
            value += 1
            request = urllib.request.Request(
                "http://127.0.0.1:%s/api/keys" % port, method="PUT",
                data=json.dumps({"version": version, "track": "[CAMERA] x", "row": 8, "value": value,
                                 "interpolation": "hold"}).encode(),
                headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
            try:
                version = json.load(urllib.request.urlopen(request, timeout=5))["version"]
                acknowledged.append(value)
            except (urllib.error.URLError, ConnectionError, OSError):
                return

    writer = threading.Thread(target=edits)
    writer.start()
    time.sleep(random.uniform(0.2, 1.0))
    os.kill(player.pid, signal.SIGKILL)
    player.wait()
    stop.set()
    writer.join(10)

    total += len(acknowledged)
    with open(tracks, "rb") as f:
        left = f.read()
    value = edit_value(left)
    last = acknowledged[-1] if acknowledged else None
    # The edit in flight when the player died may or may not have landed.
    expected = {last, (last or 0) + 1}
    check("round %d: %d edits, the text is the last one or the one in flight" % (round, len(acknowledged)),
          value in expected, "value %r, acknowledged up to %r" % (value, last))
    out = os.path.join(rundir, "compiled-%d" % round)
    compiled = subprocess.run([synctrack, "compile", tracks, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    check("round %d: the text compiles" % round, compiled.returncode == 0, compiled.stderr[-500:])

# Kills in the middle of a stream of writes, not before the first one.
check("edits were under way when the player died", total >= ROUNDS * 3, str(total))
print("editor_crash: %d failures" % len(failures))
sys.exit(1 if failures else 0)
