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


def without_leak_checks(env=None):
    """Turns LeakSanitizer off in env (the process's environment by default)
    and returns env. The engine's cache keeps what it loaded until the process
    ends by design, and GTK and the GL driver keep process-wide state;
    memory errors and undefined behaviour are still checked."""
    env = os.environ if env is None else env
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env
