#!/usr/bin/env python3
"""The key editor on a copy of the staged sample (Kelvane --editor), timed
from outside as the page uses it:

- key -> picture: a key set with PUT /api/keys, as the page sends it when a
  value is typed and Enter pressed, until the player has presented the first
  frame of the show with the new key: the request's round trip (the text is
  written before the answer), then the watcher's quiet time and the time the
  player reports from taking the change to presenting the new picture;
- the paused window's processor time over 5 s with nothing changing;
- GET /api/show: the whole answer the page loads after every edit.

Prints "figure NAME VALUE UNIT" lines for bench/run: medians and 95th
percentiles over EDITS edits (default 50) and 200 requests.

usage: editor_bench.py STAGE_DIR [EDITS]
"""
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../common"))
from stage_copy import copy_stage

stage = os.path.abspath(sys.argv[1])
edits = int(sys.argv[2]) if len(sys.argv) > 2 else 50
REPORT = re.compile(r"^Kelvane: reloaded in ([\d.]+) ms; the new picture was presented ([\d.]+) ms after the change "
                    r"was taken \((\d+) ms after the last write\)$")
ADDRESS = re.compile(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


work = copy_stage(stage, "kelvane-editor-bench-")
try:
    log_path = os.path.join(work, "..", os.path.basename(work) + ".log")
    log = open(log_path, "w")
    player = subprocess.Popen([os.path.join(work, "Kelvane"), "--editor", "--width", "640", "--height", "360"],
                              cwd=work, stdout=subprocess.DEVNULL, stderr=log)

    def lines():
        with open(log_path) as f:
            return f.read().splitlines()

    deadline = time.time() + 30
    found = None
    while found is None and time.time() < deadline:
        found = next((m for m in map(ADDRESS.search, lines()) if m), None)
        time.sleep(0.05)
    if found is None:
        print("editor_bench: the player printed no editor address (see %s)" % log_path, file=sys.stderr)
        sys.exit(1)
    port, token = found.group(1), found.group(2)
    headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
    time.sleep(2.0)

    def request(method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", int(port), timeout=10)
        connection.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer.status, json.loads(data)

    def reports():
        return [m for m in map(REPORT.match, lines()) if m]

    # Paused, as an author setting keys is.
    request("POST", "/api/transport", {"playing": False})
    pictures = []
    for i in range(edits):
        version = request("GET", "/api/show")[1]["version"]
        before = len(reports())
        start = time.perf_counter()
        status, answer = request("PUT", "/api/keys", {"version": version, "track": "[OVL:White]", "row": 64,
                                                       "value": (i % 2) * 0.5, "interpolation": "hold"})
        trip = (time.perf_counter() - start) * 1000.0
        if status != 200:
            print("editor_bench: the edit was refused: %r" % answer, file=sys.stderr)
            sys.exit(1)
        deadline = time.time() + 10
        while len(reports()) == before and time.time() < deadline:
            time.sleep(0.01)
        found = reports()
        if len(found) > before:
            pictures.append(trip + float(found[-1].group(3)) + float(found[-1].group(2)))
    # Paused with nothing changing, and no page listening: the window sleeps.
    def cpu_seconds():
        with open("/proc/%d/stat" % player.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    time.sleep(1.0)
    before = cpu_seconds()
    time.sleep(5.0)
    idle = (cpu_seconds() - before) / 5.0 * 100.0
    shows = []
    for _ in range(200):
        start = time.perf_counter()
        request("GET", "/api/show")
        shows.append((time.perf_counter() - start) * 1000.0)
    player.terminate()
    player.wait(timeout=30)
    log.close()
    if len(pictures) < edits // 2:
        print("editor_bench: only %d of %d edits reported a new picture (see %s)" % (len(pictures), edits, log_path),
              file=sys.stderr)
        sys.exit(1)
    print("figure key_to_picture %.2f ms" % statistics.median(pictures))
    print("figure key_to_picture_p95 %.2f ms" % percentile(pictures, 0.95))
    print("figure paused_idle_cpu %.2f %%" % idle)
    print("figure show_request %.2f ms" % statistics.median(shows))
    print("figure show_request_p95 %.2f ms" % percentile(shows, 0.95))
finally:
    shutil.rmtree(work, ignore_errors=True)
