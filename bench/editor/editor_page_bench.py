#!/usr/bin/env python3
"""The key editor's music and page on a copy of the staged sample with a
10-minute soundtrack (Kelvane --editor), timed from outside:

- the waveform: the player's measure of the whole soundtrack (as WAV and as
  Ogg Vorbis, in the background from the start), then GET /api/waveform of
  all of it at one row a line, as the page asks for it;
- the page in headless Chromium scrolling the grid a line every frame with
  the waveform and two tracks' curves in view: the time between frames from
  requestAnimationFrame (the browser's own clock), and the page's own work
  in each (its drawing, style and layout).

Prints "figure NAME VALUE UNIT" lines for bench/run.

usage: editor_page_bench.py STAGE_DIR
"""
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../common"))
from stage_copy import copy_stage

stage = os.path.abspath(sys.argv[1])
ADDRESS = re.compile(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})")
MINUTES = 10


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def start_player(work, soundtrack):
    """Kelvane --editor on the run directory with that soundtrack: (player, port, token, log path)."""
    demo = os.path.join(work, "data", "kelvane.demo")
    with open(demo) as f:
        text = re.sub(r"(?m)^soundtrack = .*$", "soundtrack = " + soundtrack, f.read())
    with open(demo, "w") as f:
        f.write(text)
    log_path = work + "-" + os.path.basename(soundtrack) + ".log"
    log = open(log_path, "w")
    player = subprocess.Popen([os.path.join(work, "Kelvane"), "--editor", "--width", "320", "--height", "180"],
                              cwd=work, stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.time() + 30
    while time.time() < deadline:
        with open(log_path) as f:
            found = ADDRESS.search(f.read())
        if found:
            return player, found.group(1), found.group(2), log_path
        time.sleep(0.05)
    player.kill()
    print("editor_page_bench: no editor address (see %s)" % log_path, file=sys.stderr)
    sys.exit(1)


def request(port, token, path):
    connection = http.client.HTTPConnection("127.0.0.1", int(port), timeout=30)
    connection.request("GET", path, headers={"Authorization": "Bearer " + token})
    answer = connection.getresponse()
    data = answer.read()
    connection.close()
    return answer.status, data


def measured(port, token):
    """The measure's milliseconds, once the waveform is there."""
    deadline = time.time() + 120
    while time.time() < deadline:
        status, data = request(port, token, "/api/waveform?from=0&to=1")
        if status == 200:
            return json.loads(data)["measuredIn"]
        time.sleep(0.05)
    return None


media = tempfile.mkdtemp(prefix="kelvane-page-bench-")
work = copy_stage(stage, "kelvane-page-bench-")
players = []
try:
    music = os.path.join(work, "data", "music")
    for name in ("long.wav", "long.ogg"):
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", os.path.join(music, name), "synth",
                        str(MINUTES * 60), "pinknoise", "vol", "0.3"], check=True)
    figures = {}
    for name in ("long.wav", "long.ogg"):
        player, port, token, log_path = start_player(work, "music/" + name)
        players.append(player)
        took = measured(port, token)
        if took is None:
            print("editor_page_bench: no waveform of %s (see %s)" % (name, log_path), file=sys.stderr)
            sys.exit(1)
        figures["waveform_measure_" + name.split(".")[1]] = took
        if name == "long.ogg":
            break
        player.terminate()
        player.wait(timeout=30)
        players.remove(player)

    # The whole soundtrack at one row a line, as the page loads it.
    requests = []
    for _ in range(20):
        start = time.perf_counter()
        status, data = request(port, token, "/api/waveform?from=0&to=100000&rowsPerLine=1")
        requests.append((time.perf_counter() - start) * 1000.0)
        if status != 200:
            print("editor_page_bench: the waveform was refused: %s" % data[:200], file=sys.stderr)
            sys.exit(1)
    lines = len(json.loads(data)["peak"])

    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1400,900", "--user-data-dir=" + os.path.join(media, "chromium")]:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        browser.get("http://127.0.0.1:%s/?token=%s" % (port, token))
        deadline = time.time() + 30
        while time.time() < deadline and not browser.execute_script(
                "return document.querySelectorAll('#grid td.wave[data-peak]').length > 0;"):
            time.sleep(0.1)
        body = browser.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.SPACE)
        time.sleep(0.5)
        # Two camera tracks in the curves.
        for _ in range(2):
            body.send_keys(Keys.ARROW_RIGHT)
        body.send_keys(Keys.SHIFT, Keys.ARROW_RIGHT)
        body.send_keys(Keys.ESCAPE)
        time.sleep(0.5)
        browser.set_script_timeout(60)
        # Each frame: the page's own drawing of the line before (its
        # requestAnimationFrame runs first), the style and layout it needs,
        # then the next line's key press.
        intervals, work = browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const times = [];
            const work = [];
            function frame(now) {
              document.body.offsetHeight;
              work.push(performance.now() - now);
              times.push(now);
              document.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowDown", bubbles: true}));
              if (times.length < 300) requestAnimationFrame(frame);
              else done([times.slice(1).map((t, i) => t - times[i]), work]);
            }
            requestAnimationFrame(frame);
        """)
    finally:
        browser.quit()
    frames = intervals[20:]
    work = work[20:]
    print("figure waveform_measure_wav %.1f ms" % figures["waveform_measure_wav"])
    print("figure waveform_measure_ogg %.1f ms" % figures["waveform_measure_ogg"])
    print("figure waveform_request %.2f ms" % statistics.median(requests))
    print("figure waveform_lines %d count" % lines)
    print("figure page_scroll_frame %.2f ms" % statistics.median(frames))
    print("figure page_scroll_frame_p95 %.2f ms" % percentile(frames, 0.95))
    print("figure page_scroll_work %.2f ms" % statistics.median(work))
finally:
    for player in players:
        player.terminate()
        player.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(media, ignore_errors=True)
