#!/usr/bin/env bash
# The setup dialog under X: Enter runs with the preselected 1280 x 720 in a
# window; Escape cancels. Needs DISPLAY (the test command starts Xvfb).
set -u
probe=$1
fail=0
[ -n "${DISPLAY:-}" ] || { echo "setup_dialog: no DISPLAY"; exit 1; }

source "$(dirname "$0")/../../support/sanitizers.sh"
# GTK and fontconfig keep process-wide state until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
screen=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')

press() { # key, expected output, expected status
  out=$(mktemp)
  "$probe" >"$out" 2>/dev/null &
  pid=$!
  win=
  for i in $(seq 1 100); do
    win=$(xdotool search --sync --pid "$pid" --onlyvisible --name '^Kelvane$' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then echo "FAIL $1: no dialog window"; kill $pid; fail=1; return; fi
  sleep 0.3
  # No window manager under Xvfb: focus the dialog directly, then type.
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key "$1"
  wait $pid; status=$?
  got=$(cat "$out"); rm -f "$out"
  if [ "$got" != "$2" ] || [ "$status" != "$3" ]; then
    echo "FAIL $1: got \"$got\" status $status, expected \"$2\" status $3"; fail=1
  fi
}

expected_run="run 1280 720 windowed"
press Escape "cancel" 255
press Return "$expected_run" 0
[ $fail -eq 0 ] && echo "setup_dialog: all checks passed (screen $screen)"
exit $fail
