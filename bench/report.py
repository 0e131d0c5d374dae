#!/usr/bin/python3
"""Runs every bench_* program of a build and prints one table of figures
against the goals in bench/goals.txt. Started by bench/run, which builds the
programs and provides a display; see there.

Google Benchmark programs (those linked against libbenchmark) run with JSON
output and repetitions, and the median CPU time is used. Any other program is
a timing program: it runs once and reports its figures on standard output as
lines "figure NAME VALUE UNIT".
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import time

TIME_UNITS = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9}
GOAL = re.compile(r"^(ratio\s+)?(<=|>=|==|<|>)\s*([-+0-9.eE]+)$")
# Fields of a Google Benchmark JSON entry that are not user counters.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
    "cpu_time", "time_unit", "bytes_per_second", "items_per_second", "label", "error_occurred",
    "error_message",
}
PROGRAM_TIMEOUT = 900
# Parts of a benchmark's name that say how it was run, not what it measures.
RUN_OPTIONS = re.compile(r"/(iterations|repeats|min_time|min_warmup_time):[^/]*|/(manual_time|real_time|process_time)")


class Goal:
    def __init__(self, figure, goal, unit, reference, what, line):
        self.figure = figure
        self.unit = unit
        self.reference = reference or None
        self.what = what
        self.text = goal
        self.ratio = False
        self.op = None
        self.bound = None
        if goal != "-":
            match = GOAL.match(goal)
            if not match:
                raise ValueError("bench/goals.txt:%d: goal \"%s\" is not like \"< 100\", \"ratio <= 1.0\" or \"-\""
                                 % (line, goal))
            self.ratio = bool(match.group(1))
            self.op = match.group(2)
            self.bound = float(match.group(3))
            if self.ratio and not self.reference:
                raise ValueError("bench/goals.txt:%d: a ratio goal needs a reference" % line)

    def describe(self):
        if self.op is None or self.ratio or self.unit == "count":
            return self.text
        return "%s %s" % (self.text, self.unit)

    def met(self, value):
        return {"<": value < self.bound, "<=": value <= self.bound, "==": value == self.bound,
                ">=": value >= self.bound, ">": value > self.bound}[self.op]


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            cells = [cell.strip() for cell in line.split("|")]
            if len(cells) != 5:
                raise ValueError("%s:%d: expected 5 cells separated by '|', found %d" % (path, number, len(cells)))
            goals.append(Goal(*cells, number))
    return goals


def is_google_benchmark(path):
    with open(path, "rb") as file:
        return b"libbenchmark" in file.read()


def run(command, log_path, cwd):
    started = time.monotonic()
    try:
        result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=PROGRAM_TIMEOUT)
        stdout, stderr, status = result.stdout, result.stderr, result.returncode
    except subprocess.TimeoutExpired as expired:
        stdout, stderr, status = expired.stdout or b"", expired.stderr or b"", "timed out"
    with open(log_path, "wb") as log:
        log.write(b"$ " + " ".join(command).encode() + b"\n" + stdout + b"\n--- stderr ---\n" + stderr)
    return stdout.decode(errors="replace"), status, time.monotonic() - started


def google_benchmark_figures(program, text):
    """Figures of one JSON report: NAME (median time of an iteration, in
    seconds), NAME:per_item and NAME:COUNTER. The time is CPU time, or wall
    time for a benchmark that asks for it (UseRealTime, UseManualTime). NAME
    leaves out how the benchmark was run ("/iterations:5", "/manual_time").
    A run without aggregates (one repetition) counts as its own median."""
    report = json.loads(text)
    chosen = {}
    errors = []
    for entry in report.get("benchmarks", []):
        name = entry.get("run_name", entry["name"])
        if entry.get("error_occurred"):
            errors.append("%s: %s" % (name, entry.get("error_message", "error")))
            continue
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                chosen[name] = entry
        else:
            chosen.setdefault(name, entry)
    figures = {}
    for name, entry in chosen.items():
        key = "%s/%s" % (program, RUN_OPTIONS.sub("", name))
        wall = re.search(r"/(manual_time|real_time)(/|$)", name) is not None
        seconds = entry["real_time" if wall else "cpu_time"] * TIME_UNITS[entry.get("time_unit", "ns")]
        figures[key] = (seconds, "s")
        if entry.get("items_per_second"):
            figures[key + ":per_item"] = (1.0 / entry["items_per_second"], "s")
        for field, value in entry.items():
            if field not in STANDARD_FIELDS and isinstance(value, (int, float)):
                # A counter named like "build_ms" is a time in that unit.
                unit = field.rsplit("_", 1)[-1] if "_" in field else ""
                if unit in TIME_UNITS:
                    figures["%s:%s" % (key, field)] = (float(value) * TIME_UNITS[unit], "s")
                else:
                    figures["%s:%s" % (key, field)] = (float(value), "")
    return figures, errors


def timing_figures(program, text):
    figures = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "figure":
            try:
                value = float(parts[2])
            except ValueError:
                continue
            unit = parts[3]
            if unit in TIME_UNITS:
                value, unit = value * TIME_UNITS[unit], "s"
            figures["%s/%s" % (program, parts[1])] = (value, unit)
    return figures


def in_unit(figure, unit):
    """The figure's value in UNIT; unitless counters asked for in a time unit
    are taken as seconds (Google Benchmark's inverted rates)."""
    value, own = figure
    if unit in TIME_UNITS and own in ("s", ""):
        return value / TIME_UNITS[unit]
    return value


def auto_unit(figure):
    value, own = figure
    if own != "s":
        return own or "-"
    for unit in ("s", "ms", "us"):
        if abs(value) >= TIME_UNITS[unit]:
            return unit
    return "ns"


def number(value):
    if math.isnan(value) or math.isinf(value):
        return str(value)
    if value == int(value) and abs(value) < 1e6:
        return "%d" % value
    if abs(value) >= 100:
        return "%.1f" % value
    if abs(value) >= 10:
        return "%.2f" % value
    if abs(value) >= 0.01:
        return "%.3f" % value
    return "%.3g" % value


def base_of(figure):
    return figure.split(":", 1)[0]


def goal_row(goal, figures, rows):
    """Appends the row of one goal; returns 1 when the goal is missed or its
    figure or reference is missing, else 0."""
    figure = figures.get(goal.figure)
    reference = figures.get(goal.reference) if goal.reference else None
    value = number(in_unit(figure, goal.unit)) if figure else "missing"
    ref = number(in_unit(reference, goal.unit)) if reference else ("missing" if goal.reference else "")
    ratio = None
    if figure and reference and reference[0] != 0:
        ratio = figure[0] / reference[0]
    if goal.op is None:
        met = "-"
    elif goal.ratio:
        met = "-" if ratio is None else ("yes" if goal.met(ratio) else "NO")
    else:
        met = "-" if figure is None else ("yes" if goal.met(in_unit(figure, goal.unit)) else "NO")
    rows.append([goal.figure, value, goal.unit, goal.describe(), ref, "%.3f" % ratio if ratio is not None else "",
                 met, goal.what])
    return 1 if goal.op is not None and met != "yes" else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin_dir")
    parser.add_argument("goals")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--logs", required=True, help="directory for each program's raw output")
    parser.add_argument("programs", nargs="*", help="run only these bench_* programs")
    args = parser.parse_intermixed_args()

    try:
        goals = read_goals(args.goals)
    except (OSError, ValueError) as error:
        print("bench/run: %s" % error, file=sys.stderr)
        return 2
    os.makedirs(args.logs, exist_ok=True)

    programs = sorted(name for name in os.listdir(args.bin_dir)
                      if name.startswith("bench_") and os.access(os.path.join(args.bin_dir, name), os.X_OK))
    unknown = [name for name in args.programs if name not in programs]
    if unknown:
        print("bench/run: no program %s in %s (have: %s)" % (", ".join(unknown), args.bin_dir, ", ".join(programs)),
              file=sys.stderr)
        return 2
    if args.programs:
        programs = [name for name in programs if name in args.programs]

    load_before = os.getloadavg()
    figures = {}
    failures = []
    for program in programs:
        path = os.path.abspath(os.path.join(args.bin_dir, program))
        log = os.path.join(args.logs, program + ".txt")
        if is_google_benchmark(path):
            command = [path, "--benchmark_format=json", "--benchmark_repetitions=%d" % args.repetitions,
                       "--benchmark_report_aggregates_only=true"]
        else:
            command = [path]
        print("bench/run: %s ..." % program, file=sys.stderr, flush=True)
        text, status, seconds = run(command, log, cwd=args.logs)
        print("bench/run: %s done in %.1f s (exit %s, output in %s)" % (program, seconds, status, log),
              file=sys.stderr, flush=True)
        if status != 0:
            failures.append("%s exited with %s (see %s)" % (program, status, log))
        if len(command) > 1:
            try:
                found, errors = google_benchmark_figures(program, text)
            except (ValueError, KeyError) as error:
                found, errors = {}, ["its output is not a Google Benchmark JSON report (%s)" % error]
            failures += ["%s: %s" % (program, error) for error in errors]
        else:
            found = timing_figures(program, text)
            if not found:
                failures.append("%s printed no \"figure NAME VALUE UNIT\" line (see %s)" % (program, log))
        figures.update(found)
    load_after = os.getloadavg()

    covered = set()
    for goal in goals:
        covered.add(base_of(goal.figure))
        if goal.reference:
            covered.add(base_of(goal.reference))
    rows = []
    missed = 0
    # Program by program: the figures with a goal in the goals' order, then
    # every other figure of the program that the goals do not mention, so a
    # new benchmark shows up as soon as it is built.
    for program in programs:
        for goal in goals:
            if goal.figure.split("/", 1)[0] == program:
                missed += goal_row(goal, figures, rows)
        for key in sorted(figures):
            if key.split("/", 1)[0] != program or base_of(key) in covered or key in covered:
                continue
            if key.endswith(":per_item"):
                continue  # the benchmark's own time is shown
            unit = auto_unit(figures[key])
            rows.append([key, number(in_unit(figures[key], unit)), unit, "-", "", "", "-", ""])

    header = ["figure", "value", "unit", "goal", "reference", "ratio", "met", "what"]
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header) - 1)]

    def line(cells):
        out = []
        for i, cell in enumerate(cells[:-1]):
            out.append(cell.rjust(widths[i]) if i in (1, 4, 5) else cell.ljust(widths[i]))
        return ("  ".join(out) + "  " + cells[-1]).rstrip()

    print("Benchmarks: %s, Release build without sanitizers; Google Benchmark figures: median of %d "
          "repetitions, CPU time (wall time where the benchmark measures that). Load average before %.2f, after %.2f (%d cores)."
          % (", ".join(programs), args.repetitions, load_before[0], load_after[0], os.cpu_count()))
    print(line(header))
    print(line(["-" * w for w in widths] + ["-" * 4]))
    for row in rows:
        print(line(row))
    goals_checked = sum(1 for row in rows if row[3] != "-")
    print("%d of %d goals met." % (goals_checked - missed, goals_checked))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if missed or failures else 0


if __name__ == "__main__":
    sys.exit(main())
