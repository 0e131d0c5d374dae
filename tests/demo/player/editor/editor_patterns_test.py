#!/usr/bin/env python3
"""The key editor's music, curves and patterns in a real browser (headless
Chromium driven by Selenium) against a player under Xvfb, on a new show
(Kelvane --new) whose soundtrack is a click on every beat:

- the waveform's onsets fall on the beats (within a row), in the API and
  on the page's rows; zoomed out, a line holds several rows;
- a one-beat punch (two keys) selected with Shift+arrows and repeated over
  20 beats writes 40 keys; Ctrl+Z gives the text back byte for byte;
- a key dragged by 3 rows in the curve view moves in the text;
- the curve view's pixels lie on the values the player computes (the API's
  /api/values) at sampled rows.

usage: editor_patterns_test.py KELVANE RUNDIR
"""
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

kelvane, rundir = sys.argv[1:3]
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../../support"))
from morvtest import check as morvtest_check, editor_address, failures, headless_chromium, leak_checks, wait_for

leak_checks()
ROWS_PER_BEAT = 8


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


show = os.path.join(rundir, "show")
shutil.rmtree(rundir, ignore_errors=True)
os.makedirs(rundir)
subprocess.run([kelvane, "--new", show], check=True, stdout=subprocess.DEVNULL)
# 30 s at 120 beats a minute: a 10 ms click every half second, on every beat.
subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", os.path.join(show, "data", "music", "soundtrack.wav"),
                "synth", "0.01", "sine", "1000", "vol", "0.8", "pad", "0", "0.49", "repeat", "59"], check=True)
tracks = os.path.join(show, "data", "kelvane.tracks")


def text():
    with open(tracks, "rb") as f:
        return f.read()


player = subprocess.Popen([kelvane, "-C", show, "--editor", "--width", "160", "--height", "90"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
found = editor_address(player)
address, port, token = found if found else (None, None, None)
check("the player prints the editor's address", address is not None, "".join(player.stderr_lines))
if address is None:
    player.kill()
    sys.exit(1)


def api(path):
    request = urllib.request.Request("http://127.0.0.1:%s%s" % (port, path),
                                     headers={"Authorization": "Bearer " + token})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


def keys_of(name):
    for track in api("/api/show")["tracks"]:
        if track["name"] == name:
            return [(key["row"], key["value"], key["interpolation"]) for key in track["keys"]]
    return None


# The onsets of a click on every beat: one on each beat, within a row, and no other.
def waveform():
    try:
        return api("/api/waveform?from=0&to=100000&rowsPerLine=1")
    except urllib.error.HTTPError:
        return None


wave = wait_for(waveform, 20.0)
check("the waveform is measured", wave is not None)
check("the waveform has a line for every row of the 30 s", wave is not None and len(wave["peak"]) == 481,
      str(wave and len(wave["peak"])))
if wave:
    last = len(wave["peak"])
    beats = list(range(0, last - ROWS_PER_BEAT // 2, ROWS_PER_BEAT))
    onsets = wave["onsets"]
    check("an onset on every beat", all(any(abs(onset - beat) <= 1 for onset in onsets) for beat in beats),
          "beats %s\nonsets %s" % (beats, onsets))
    check("no onset between the beats", all(min(abs(onset - beat) for beat in beats) <= 1 for onset in onsets),
          str(onsets))
    loud = [row for row, peak in enumerate(wave["peak"]) if peak > 0.5]
    check("the peaks are the beats' lines", loud and all(min(abs(row - beat) for beat in beats) <= 1 for row in loud),
          str(loud))
    zoomed = api("/api/waveform?from=0&to=64&rowsPerLine=4")
    check("4 rows a line: 16 lines, every other one with a click",
          len(zoomed["peak"]) == 16 and all((zoomed["peak"][i] > 0.5) == (i % 2 == 0) for i in range(16)),
          str(zoomed["peak"]))

browser = headless_chromium(os.path.join(rundir, "chromium"))
try:
    browser.get(address)
    check("the page shows the show's tracks",
          wait_for(lambda: "star.alpha" in browser.find_element(By.ID, "grid-head").text), "")
    page = browser.find_element(By.TAG_NAME, "body")

    def press(*keys):
        page.send_keys(*keys)

    def script(code, *arguments):
        return browser.execute_script(code, *arguments)

    def read_cursor():
        value = script("const td = document.querySelector('#grid td.current'); return td ? Number(td.dataset.row) : null;")
        return value

    def column_of(name):
        return script("const names = [...document.querySelectorAll('#grid-head tr.names th')].slice(2);"
                      "return names.findIndex((th) => th.title.startsWith(arguments[0]));", name)

    def go_to(name):
        press(Keys.HOME)
        for _ in range(20):
            press(Keys.ARROW_LEFT)
        for _ in range(column_of(name)):
            press(Keys.ARROW_RIGHT)

    press(Keys.SPACE)
    check("Space pauses the player", wait_for(lambda: not api("/api/show")["playing"]))
    check("the rows show where the music hits",
          wait_for(lambda: script("return [...document.querySelectorAll('#grid td.wave.onset')]"
                                  ".map((td) => Number(td.dataset.onset));")), "")
    marked = script("return [...document.querySelectorAll('#grid td.wave.onset')].map((td) => Number(td.dataset.onset));")
    check("the marked rows are beats", marked and all(row % ROWS_PER_BEAT in (0, 1, 7) for row in marked), str(marked))

    # A punch on star.alpha: 1 at the beat, 0.2 half a beat later.
    punch = "[main] star.alpha"
    go_to(punch)
    press("1", Keys.ENTER)
    check("the punch's first key", wait_for(lambda: (0, 1.0, "hold") in (keys_of(punch) or [])), str(keys_of(punch)))
    for _ in range(4):
        press(Keys.ARROW_DOWN)
    press("0.2", Keys.ENTER)
    check("the punch's second key", wait_for(lambda: len(keys_of(punch) or []) == 2), str(keys_of(punch)))
    before = text()

    # One beat selected (rows 0 to 7 of the track), repeated every beat 20 times.
    press(Keys.HOME)
    for _ in range(ROWS_PER_BEAT - 1):
        press(Keys.SHIFT, Keys.ARROW_DOWN)
    check("Shift+arrows select the beat",
          wait_for(lambda: script("return document.getElementById('block-size').textContent;") ==
                   "selected: rows 0 to 7 of 1 track"),
          script("return document.getElementById('block-size').textContent;"))
    script("document.getElementById('repeat-every').value = '1'; document.getElementById('repeat-times').value = '20';")
    press("r")
    expected = sorted([(beat * ROWS_PER_BEAT, 1.0, "hold") for beat in range(21)] +
                      [(beat * ROWS_PER_BEAT + 4, 0.2, "hold") for beat in range(21)])
    check("R repeats the punch: 40 keys more", wait_for(lambda: keys_of(punch) == expected),
          "%s\nexpected %s" % (keys_of(punch), expected))
    repeated = text()
    check("the repeat changed only the track's lines",
          len(repeated.splitlines()) == len(before.splitlines()) + 40, repeated.decode())
    press(Keys.ESCAPE)
    press(Keys.CONTROL, "z")
    check("Ctrl+Z: the text byte for byte as before the repeat", wait_for(lambda: text() == before),
          text().decode())

    # The key at row 4 dragged 3 rows later in the curve view.
    canvas = browser.find_element(By.ID, "curves")

    def view():
        return json.loads(script("return document.getElementById('curves').dataset.view || 'null';"))

    check("the curves show the punch", wait_for(lambda: view() and [t["name"] for t in view()["tracks"]] == [punch]),
          str(view()))
    mapping = view()
    width, height = script("const c = document.getElementById('curves'); return [c.width, c.height];")
    plot = mapping["plot"]
    span = mapping["to"] - mapping["from"]
    plot_width, plot_height = width - plot["left"] - plot["right"], height - plot["top"] - plot["bottom"]
    per_row = plot_width / span
    track = mapping["tracks"][0]

    def pixel(row, value):
        x = plot["left"] + (row - mapping["from"]) * per_row
        y = plot["top"] + (1 - (value - track["low"]) / (track["high"] - track["low"])) * plot_height
        return x, y

    x, y = pixel(4, 0.2)
    actions = ActionChains(browser)
    actions.move_to_element_with_offset(canvas, int(round(x - width / 2)), int(round(y - height / 2)))
    actions.click_and_hold().move_by_offset(int(round(3 * per_row)), 0).release().perform()
    check("a key dragged 3 rows moves in the text",
          wait_for(lambda: [(row, round(value, 2)) for row, value, _ in keys_of(punch)] == [(0, 1.0), (7, 0.2)]),
          str(keys_of(punch)))

    # The curve of star.y (smoothstep keys) against the player's own values.
    press(Keys.ESCAPE)
    curve = "[main] star.y"
    go_to(curve)
    check("the curves show star.y", wait_for(lambda: view() and [t["name"] for t in view()["tracks"]] == [curve]),
          str(view()))
    mapping = view()
    track = mapping["tracks"][0]
    span = mapping["to"] - mapping["from"]
    values = api("/api/values?track=%s&from=%d&to=%d&stepsPerRow=4" % (
        urllib.parse.quote(curve), mapping["from"], mapping["to"]))
    pixels = script("const c = document.getElementById('curves');"
                    "return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);")
    colour = tuple(int(track["colour"][i:i + 2], 16) for i in (1, 3, 5))
    background = tuple(pixels[0:3])

    # A line drawn with antialiasing: a pixel with at least 40 % of the
    # track's colour over the background (the grid's grey lines have less).
    def coverage(i):
        ink = [colour[c] - background[c] for c in range(3)]
        seen = [pixels[i + c] - background[c] for c in range(3)]
        return sum(a * b for a, b in zip(ink, seen)) / sum(a * a for a in ink)

    def near_curve(px, py):
        for dy in range(-2, 3):
            for dx in (-1, 0, 1):
                qx, qy = px + dx, int(round(py)) + dy
                if 0 <= qx < width and 0 <= qy < height and coverage((qy * width + qx) * 4) >= 0.4:
                    return True
        return False

    misses = []
    sampled = 0
    for row, value in zip(values["rows"], values["values"]):
        px = int(round((row - mapping["from"]) / span * plot_width))
        sampled += 1
        x, y = pixel(row, value)
        if not near_curve(plot["left"] + px, y):
            misses.append((row, value, plot["left"] + px, round(y, 1)))
    check("the curve lies on the player's values", sampled >= 10 and not misses,
          "%d sampled; missed %s" % (sampled, misses[:10]))

    # Far into the song the grid keeps the cursor's line in the middle: a
    # click and a drag there select what is under the pointer, no more.
    for _ in range(3):
        press(Keys.PAGE_DOWN)
    column = column_of(curve)

    def cell(row):
        return browser.find_element(By.CSS_SELECTOR, '#grid td[data-row="%d"][data-column="%d"]' % (row, column))

    def selected_text():
        return script("const tools = document.getElementById('block-tools');"
                      "return tools.classList.contains('idle') ? '' : document.getElementById('block-size').textContent;")

    check("Page Down thrice: the cursor at row 96", wait_for(lambda: read_cursor() == 96), str(read_cursor()))
    ActionChains(browser).click_and_hold(cell(100)).pause(1.0).release().perform()
    check("a click far down: the cursor on the row clicked, nothing selected",
          wait_for(lambda: read_cursor() == 100) and selected_text() == "", "%s %r" % (read_cursor(), selected_text()))
    ActionChains(browser).click_and_hold(cell(98)).pause(0.3).move_to_element(cell(101)).pause(0.5).release().perform()
    check("a drag over four rows selects them", wait_for(lambda: selected_text() == "selected: rows 98 to 101 of 1 track"),
          repr(selected_text()))
    press(Keys.ESCAPE)

    # A line down: the line that comes in is the only one that moves in the
    # page (every line moved is laid out and painted anew, which costs a
    # scroll its frames), and the cursor's line stays where it was on screen.
    # (One line down first: after a drag the lines stand where the mouse left them.)
    settled = read_cursor() + 1
    press(Keys.ARROW_DOWN)
    wait_for(lambda: read_cursor() == settled)
    script("window.moved = 0; window.watch = new MutationObserver((records) => records.forEach("
           "(record) => window.moved += record.addedNodes.length));"
           "window.watch.observe(document.getElementById('grid-body'), {childList: true});"
           "window.cursorTop = document.querySelector('#grid td.current').getBoundingClientRect().top;")
    before = read_cursor()
    press(Keys.ARROW_DOWN)
    wait_for(lambda: read_cursor() == before + 1)
    moved, shift = script("window.watch.disconnect(); return [window.moved, "
                          "document.querySelector('#grid td.current').getBoundingClientRect().top - window.cursorTop];")
    check("a line down moves one line in the page, the cursor's line stays in place",
          read_cursor() == before + 1 and moved == 1 and abs(shift) < 0.5, "cursor %s, lines moved %s, shift %s" % (
              read_cursor(), moved, shift))

    errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
    check("no error in the page", not errors, str(errors))
finally:
    browser.quit()

try:
    subprocess.run(["kill", str(player.pid)])
    player.wait(timeout=30)
except subprocess.TimeoutExpired:
    player.kill()
    player.wait()
print("editor_patterns: %d failures" % len(failures))
sys.exit(1 if failures else 0)
