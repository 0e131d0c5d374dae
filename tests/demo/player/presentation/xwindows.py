"""Finding the player's window on the test display."""
import subprocess
import time


def window_id(pid, timeout=60, name="^Morv Engine$"):
    """The visible window of that name that process pid opened (other tests
    may show windows of the same name meanwhile), or None after timeout."""
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", name],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None
