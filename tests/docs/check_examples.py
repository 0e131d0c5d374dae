#!/usr/bin/env python3
"""Checks the examples of the authors' documents. Fenced blocks are marked in
their info string:
  ```ini file=PATH / ```tracks file=PATH   the lines appear, in a row, in PATH
                                           (relative to the source tree)
  ```ini keys + ```text keys-output        `morvconf keys` of the first block
                                           prints the second
  ```tracks compile                        `synctrack compile` accepts it
  ```sh run                                "$ COMMAND" lines run with bash in
                                           the run directory; the lines after
                                           each are its exact standard output
Other blocks are not examples and are refused, so none goes unchecked.

usage: check_examples.py SOURCE_DIR RUN_DIR TOOL_DIR DOC...
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../support"))
from morvtest import leak_checks

source, rundir, tools = (os.path.abspath(a) for a in sys.argv[1:4])
docs = sys.argv[4:]
env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
leak_checks(env)
failures = []


def fail(doc, line, what):
    failures.append("%s:%d: %s" % (doc, line, what))


def blocks(path):
    """(line number, info string, lines) of every fenced block."""
    found, current = [], None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if current is None and line.startswith("```"):
                current = (number, line[3:].strip(), [])
            elif current is not None and line == "```":
                found.append(current)
                current = None
            elif current is not None:
                current[2].append(line)
    return found


def contains(haystack, needle):
    n = len(needle)
    return any(haystack[i:i + n] == needle for i in range(len(haystack) - n + 1))


def run(command, cwd):
    return subprocess.run(["bash", "-c", command], cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=300)


for doc in docs:
    found = blocks(doc)
    pending_keys = None
    for number, info, lines in found:
        words = info.split()
        options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        flags = {w for w in words[1:] if "=" not in w}
        if "file" in options:
            with open(os.path.join(source, options["file"])) as f:
                text = [l.rstrip() for l in f.read().splitlines()]
            if not contains(text, [l.rstrip() for l in lines]):
                fail(doc, number, "not found as written in " + options["file"])
        elif "keys" in flags:
            pending_keys = (number, lines)
        elif "keys-output" in flags:
            if pending_keys is None:
                fail(doc, number, "keys-output without a keys block before it")
                continue
            with tempfile.NamedTemporaryFile("w", suffix=".cfg", delete=False) as f:
                f.write("\n".join(pending_keys[1]) + "\n")
            result = run("morvconf keys " + f.name, rundir)
            os.unlink(f.name)
            if result.stdout.splitlines() != lines:
                fail(doc, number, "morvconf keys prints:\n" + result.stdout)
            pending_keys = None
        elif "compile" in flags:
            with tempfile.TemporaryDirectory() as out:
                src = os.path.join(out, "example.tracks")
                with open(src, "w") as f:
                    f.write("\n".join(lines) + "\n")
                result = run("synctrack compile %s %s" % (src, out), rundir)
                if result.returncode != 0:
                    fail(doc, number, "synctrack compile refuses it: " + result.stderr)
        elif "run" in flags:
            commands = []
            for line in lines:
                if line.startswith("$ "):
                    commands.append((line[2:], []))
                elif commands:
                    commands[-1][1].append(line)
            for command, expected in commands:
                result = run(command, rundir)
                if result.returncode != 0:
                    fail(doc, number, "`%s` exits with %d: %s" % (command, result.returncode, result.stderr[-800:]))
                elif result.stdout.splitlines() != expected:
                    fail(doc, number, "`%s` prints:\n%s" % (command, result.stdout))
        else:
            fail(doc, number, "block without a check (info string %r)" % info)

for f in failures:
    print("FAIL " + f)
if failures:
    sys.exit(1)
print("documentation examples: all checked")
