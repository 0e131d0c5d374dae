"""What the test scripts share: the sanitizer settings for the programs they
run, and one account of their checks.

A script finds this module with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), RELATIVE_PATH_TO_SUPPORT))
"""
import os

# Names of the checks that failed, in order.
failures = []


def check(name, condition, detail="", show_pass=False):
    """Records a failed check by name and prints it with the detail."""
    if not condition:
        failures.append(name)
        print("FAIL %s %s" % (name, detail))
    elif show_pass:
        print("ok   %s" % name)


def png_rgb(path, width, height):
    """The picture's pixels as RGB bytes, row by row from the top, read with
    ffmpeg; fails unless it is width x height."""
    import subprocess
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    assert len(raw) == width * height * 3, "%s: %d bytes of RGB, expected %d x %d" % (path, len(raw), width, height)
    return raw


# The leaks the programs under test may have: the objects of the engine's cache.
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")


def leak_checks(env=None):
    """Keeps LeakSanitizer on for the programs run with env (the process's
    environment by default), allowing only the engine cache's objects, which
    live until the process ends by design. Returns env."""
    env = os.environ if env is None else env
    env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + ":print_suppressions=0:suppressions=" + SUPPRESSIONS).lstrip(":")
    return env


def without_leak_checks(env):
    """A copy of env with LeakSanitizer off: for a run that shows the setup
    dialog (GTK and fontconfig keep process-wide state until the process
    ends), or one whose time to exit is measured."""
    env = dict(env)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def editor_address(player, timeout=60):
    """Reads the standard error of a player started with --editor (a Popen
    with stderr=PIPE, text=True) up to the key editor's address and returns
    (address, port, token), or None when it ends or the time passes first.
    The rest of its standard error is read on beside the test, so that the
    pipe never fills, into player.stderr_lines (with the lines before)."""
    import re
    import threading
    import time
    lines = []
    player.stderr_lines = lines
    found = None
    end = time.time() + timeout
    while found is None and time.time() < end:
        line = player.stderr.readline()
        if not line:
            break
        lines.append(line)
        found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", line)

    def drain():
        for line in player.stderr:
            lines.append(line)

    threading.Thread(target=drain, daemon=True).start()
    return (found.group(0), found.group(1), found.group(2)) if found else None


def wait_for(condition, timeout=10.0):
    """condition()'s first true value within the time, or its last value."""
    import time
    end = time.time() + timeout
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def headless_chromium(profile, width=1400, height=900):
    """Debian's Chromium driven by Selenium, headless, with its profile in the
    directory profile (made fresh by the caller) and nothing fetched from the
    network. The caller quits it."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=%d,%d" % (width, height), "--user-data-dir=" + profile]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
