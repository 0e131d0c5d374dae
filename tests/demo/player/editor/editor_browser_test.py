#!/usr/bin/env python3
"""The key editor in a real browser (headless Chromium driven by Selenium)
against a player under Xvfb, on a new show (Kelvane --new):

- a value typed at a row and Enter: the tracks' text has the key and the
  player's window (read back from the X server) shows it;
- Ctrl+Z: the text is byte for byte what it was, and so is the picture;
- Space pauses and plays, cursor moves seek the player;
- an edit of the text in another editor shows on the page;
- an edit made on an older version after such an edit is refused (409) and
  the newer file stays.

usage: editor_browser_test.py KELVANE RUNDIR
"""
import difflib
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

kelvane, rundir = sys.argv[1:3]
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../../support"))
sys.path.insert(0, os.path.join(here, "../presentation"))
from morvtest import check as morvtest_check, editor_address, failures, headless_chromium, leak_checks, wait_for
from xwindows import grab as grab_window, window_id

leak_checks()
WIDTH, HEIGHT = 160, 90


def check(name, condition, detail=""):
    morvtest_check(name, condition, detail, show_pass=True)


show = os.path.join(rundir, "show")
shutil.rmtree(rundir, ignore_errors=True)
os.makedirs(rundir)
subprocess.run([kelvane, "--new", show], check=True, stdout=subprocess.DEVNULL)
tracks = os.path.join(show, "data", "kelvane.tracks")


def text():
    with open(tracks, "rb") as f:
        return f.read()


player = subprocess.Popen([kelvane, "-C", show, "--editor", "--width", str(WIDTH),
                           "--height", str(HEIGHT)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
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


def grab(window):
    return grab_window(window, WIDTH, HEIGHT)


def below_overlay(frame):
    """The lower half of the picture: the author's overlay (time, frame rate) is at the top."""
    return frame[len(frame) // 2:]


def mean(frame):
    return sum(frame) / max(1, len(frame))


window = window_id(player.pid)
check("the player's window", window is not None)

browser = headless_chromium(os.path.join(rundir, "chromium"))
try:
    browser.get(address)
    grid = browser.find_element(By.ID, "grid")
    check("the page shows the show's tracks",
          wait_for(lambda: "star.alpha" in browser.find_element(By.ID, "grid-head").text), "")
    page = browser.find_element(By.TAG_NAME, "body")

    def press(*keys):
        page.send_keys(*keys)

    # The grid is drawn anew on every change: read it in one step, not through held elements.
    def read(selector, attribute=None):
        return browser.execute_script(
            "const e = document.querySelector(arguments[0]);"
            "return e ? (arguments[1] ? e.getAttribute(arguments[1]) : e.textContent) : null;", selector, attribute)

    # Space pauses the player.
    press(Keys.SPACE)
    check("Space pauses the player", wait_for(lambda: not api("/api/show")["playing"]))

    # The cursor is the playhead: Home, then two beats down (16 rows: 1 s at 120 bpm).
    press(Keys.HOME)
    for _ in range(16):
        press(Keys.ARROW_DOWN)
    check("moving the cursor seeks the player", wait_for(lambda: abs(api("/api/show")["seconds"] - 1.0) < 0.02),
          str(api("/api/show")["seconds"]))
    check("the cursor is at row 16", read("#grid td.current", "data-row") == "16", read("#grid td.current", "data-row"))

    # To the white fade's column (every column's header has the track's name as its title).
    names = [th.get_attribute("title") for th in browser.find_elements(By.CSS_SELECTOR, "#grid thead tr.names th")]
    # The row labels and the music come first.
    column = next((i - 2 for i, name in enumerate(names) if name and name.startswith("[OVL:White]")), None)
    check("the white fade has a column", column is not None, repr(names))
    browser.find_element(By.CSS_SELECTOR, '#grid td[data-row="16"][data-column="%d"]' % column).click()
    time.sleep(0.5)
    before_text = text()
    before_picture = grab(window) if window else b""

    # A key typed at the cursor: white over the whole picture.
    press("1", Keys.ENTER)
    check("the text has the key", wait_for(lambda: b"b2      1       linear" in text() or b"b2      1       hold" in text()),
          text().decode()[-400:])
    changed = text()
    diff = [line for line in difflib.ndiff(before_text.decode().splitlines(True), changed.decode().splitlines(True))
            if line[:2] in ("+ ", "- ")]
    check("only the key's line was added", diff == ["+     b2      1       hold\n"], repr(diff))
    check("the page shows the key",
          wait_for(lambda: (read('#grid td[data-row="16"][data-column="%d"]' % column) or "").startswith("1hold")),
          read('#grid td[data-row="16"][data-column="%d"]' % column))
    if window:
        white = wait_for(lambda: mean(below_overlay(grab(window))) > 250, timeout=5)
        check("the player shows the new key", white, "mean %.1f before %.1f" % (
            mean(below_overlay(grab(window))), mean(below_overlay(before_picture))))

    # Undo: the text byte for byte, the picture as before.
    press(Keys.CONTROL, "z")
    check("undo restores the text byte for byte", wait_for(lambda: text() == before_text))
    if window:
        check("undo restores the picture",
              wait_for(lambda: below_overlay(grab(window)) == below_overlay(before_picture), timeout=5),
              "mean %.1f, before %.1f" % (mean(below_overlay(grab(window))), mean(below_overlay(before_picture))))
    press(Keys.CONTROL, Keys.SHIFT, "z")
    check("redo sets the key again", wait_for(lambda: text() == changed))
    press(Keys.CONTROL, "z")
    wait_for(lambda: text() == before_text)

    # The text saved in another editor: the page follows within a second.
    old_version = api("/api/show")["version"]
    by_hand = before_text.replace(b'track "[CAMERA] x"\n    b0      0       hold\n',
                                  b'track "[CAMERA] x"\n    b0      0       hold\n    b1      77      hold\n')
    check("the hand edit applies", by_hand != before_text)
    with open(tracks, "wb") as f:
        f.write(by_hand)
    check("a hand edit shows on the page within a second",
          wait_for(lambda: "77hold" in (read("#grid-body") or ""), timeout=1.5))
    # An edit on the version before the hand edit: refused, the newer file kept.
    answer = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch('/api/keys', {method: 'PUT', headers: {'Authorization': 'Bearer ' + arguments[0],
              'Content-Type': 'application/json'},
              body: JSON.stringify({version: arguments[1], track: '[CAMERA] x', row: 8, value: 5})})
          .then(r => done(r.status)).catch(e => done(String(e)));""", token, old_version)
    check("an edit on an older version is refused", answer == 409, repr(answer))
    check("the newer file stays", text() == by_hand)

    # The music moved from elsewhere (the player's window, a script): the
    # cursor follows it, and a key typed then lands where the picture is.
    urllib.request.urlopen(urllib.request.Request(
        "http://127.0.0.1:%s/api/transport" % port, method="POST", data=b'{"seconds": 2.0}',
        headers={"Authorization": "Bearer " + token}), timeout=10).read()
    check("a seek from elsewhere moves the cursor", wait_for(lambda: read("#grid td.current", "data-row") == "32"),
          read("#grid td.current", "data-row"))
    hand_text = text()
    press("-", "3", Keys.ENTER)
    check("a key typed after it lands at the playhead",
          wait_for(lambda: text() != hand_text) and b"\n    b4      -3      " in text(), text().decode()[-300:])
    # "1,5" is refused as typed, not read as 15.
    before_comma = text()
    press("1", ",", "5", Keys.ENTER)
    time.sleep(0.5)
    check("a decimal comma is refused", text() == before_comma and "decimal point" in (read("#notice") or ""),
          "%r %r" % (read("#notice"), [l for l in difflib.ndiff(before_comma.decode().splitlines(), text().decode().splitlines()) if l[:2] in ("+ ", "- ")]))
    # A button clicked with the mouse gives the keys back: Space then plays, not presses it again.
    browser.find_element(By.ID, "undo").click()
    check("undo by the button", wait_for(lambda: text() == hand_text), "%r %r" % (read("#notice"), [l for l in difflib.ndiff(hand_text.decode().splitlines(), text().decode().splitlines()) if l[:2] in ("+ ", "- ")]))
    press(Keys.SPACE)
    check("Space after a click on a button plays", wait_for(lambda: api("/api/show")["playing"]))
    check("and undid nothing more", text() == hand_text)
    press(Keys.SPACE)
    wait_for(lambda: not api("/api/show")["playing"])

    # Space plays again.
    grid.click()
    press(Keys.SPACE)
    check("Space plays", wait_for(lambda: api("/api/show")["playing"]))
    rows = [read("#grid td.current", "data-row")]
    time.sleep(1.0)
    rows.append(read("#grid td.current", "data-row"))
    check("the cursor follows the music", int(rows[1]) > int(rows[0]) + 8, repr(rows))
    errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"
              and "409" not in entry["message"]]
    check("no errors in the browser's console", not errors, repr(errors[:3]))
    browser.save_screenshot(os.path.join(rundir, "editor.png"))
finally:
    browser.quit()

if window:
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "Escape"])
try:
    player.wait(timeout=30)
except subprocess.TimeoutExpired:
    player.kill()
    player.wait()
check("the player ends with status 0", player.returncode == 0, "".join(player.stderr_lines)[-2000:])
try:
    urllib.request.urlopen("http://127.0.0.1:%s/" % port, timeout=2)
    closed = False
except OSError:
    closed = True
check("the editor's port closes with the player", closed)

print("editor_browser: %d failures" % len(failures))
sys.exit(1 if failures else 0)
