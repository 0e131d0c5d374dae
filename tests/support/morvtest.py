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
