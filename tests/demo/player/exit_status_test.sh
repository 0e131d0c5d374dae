#!/usr/bin/env bash
# What a script sees of the player: the exit statuses of the help's table,
# output that cannot be written as a failure, -V and -q, a named ffmpeg, and
# captures that are the same bytes in every run (needs an X display).
set -u
stage=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
source "$(dirname "$0")/../../support/sanitizers.sh"
unset MORV_FFMPEG MORV_QUIET MORV_VERBOSE
kelvane=$stage/Kelvane
small=(--width 160 --height 90 --fps 5)
cd "$work"

# One case a line: expected status | standard output to /dev/full (full) or a
# file (file) | a text standard error must hold ("" for empty) | arguments.
cases=$(cat <<'CASES'
0|file||-V
0|file||--version
0|file||-q|--check|-C|STAGE
1|full|Kelvane: cannot write to standard output: No space left on device|--help
1|full|Kelvane: cannot write to standard output: No space left on device|-V
1|full|Kelvane: cannot write to standard output: No space left on device|--check|-C|STAGE
2|file|lies beyond the end of the music|-C|STAGE|--capture|x.mp4|--from|99|--width|160|--height|90
2|file|lies beyond the end of the music|-C|STAGE|--capture|frames/|--from|68|--width|160|--height|90
2|file|exclude each other|-q|-v|--capture|frames/
2|file|unknown option '--frobnicate'|--frobnicate
2|file|--self-contained is for --new|--self-contained
1|file|is not a show (it has no data/)|-C|.
0|file||-q|-C|STAGE|--capture|quiet/|--to|0.4|--fps|5|--width|160|--height|90
CASES
)
while IFS='|' read -r status output text rest; do
  IFS='|' read -r -a args <<<"$rest"
  for i in "${!args[@]}"; do [ "${args[$i]}" = STAGE ] && args[$i]=$stage; done
  if [ "$output" = full ]; then
    "$kelvane" "${args[@]}" >/dev/full 2>err.txt
  else
    "$kelvane" "${args[@]}" >out.txt 2>err.txt
  fi
  got=$?
  label="Kelvane ${args[*]}"
  [ "$got" = "$status" ] || { echo "FAIL $label: status $got, expected $status"; cat err.txt; fail=1; continue; }
  if [ -z "$text" ]; then
    [ -s err.txt ] && { echo "FAIL $label: standard error not empty"; cat err.txt; fail=1; }
  else
    grep -qF -- "$text" err.txt || { echo "FAIL $label: no \"$text\" on standard error"; cat err.txt; fail=1; }
  fi
done <<<"$cases"
"$kelvane" -V >out.txt
grep -qF "Kelvane (morv)" out.txt && grep -qF "License MIT" out.txt && grep -qF "Copyright (C)" out.txt \
  || { echo "FAIL -V prints no version, copyright and licence:"; cat out.txt; fail=1; }
[ "$(ls quiet 2>/dev/null | wc -l)" -eq 2 ] || { echo "FAIL the quiet capture wrote $(ls quiet | wc -l) frames"; fail=1; }

# Every video format is the same bytes from run to run.
for name in a.mkv b.mkv a.mp4 b.mp4; do
  codec=h264
  case $name in *.mkv) codec=ffv1 ;; esac
  "$kelvane" -C "$stage" -q --capture "$work/$name" --codec $codec --to 1 "${small[@]}" 2>err.txt \
    || { echo "FAIL capture $name"; cat err.txt; fail=1; }
done
cmp a.mkv b.mkv || { echo "FAIL two FFV1 captures differ"; fail=1; }
cmp a.mp4 b.mp4 || { echo "FAIL two H.264 captures differ"; fail=1; }

# The ffmpeg program named by MORV_FFMPEG is the one that runs.
printf '#!/bin/sh\ntouch "%s/named-ffmpeg-ran"\nexec ffmpeg "$@"\n' "$work" >ffmpeg-wrapper
chmod +x ffmpeg-wrapper
MORV_FFMPEG=$work/ffmpeg-wrapper "$kelvane" -C "$stage" -q --capture "$work/c.mkv" --codec ffv1 --to 0.4 "${small[@]}" \
  2>err.txt || { echo "FAIL capture with MORV_FFMPEG"; cat err.txt; fail=1; }
[ -e named-ffmpeg-ran ] || { echo "FAIL MORV_FFMPEG was not used"; fail=1; }
MORV_FFMPEG=$work/missing "$kelvane" -C "$stage" --capture "$work/d.mkv" --to 0.4 "${small[@]}" 2>err.txt
status=$?
[ $status -eq 1 ] && grep -qF "MORV_FFMPEG names \"$work/missing\"" err.txt \
  || { echo "FAIL MORV_FFMPEG naming no program: status $status"; cat err.txt; fail=1; }

[ $fail -eq 0 ] && echo "player exit statuses: all checks passed"
exit $fail
