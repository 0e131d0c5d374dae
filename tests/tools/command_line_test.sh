#!/usr/bin/env bash
# The tools' command lines behave like GNU programs: --opt=value and
# --opt value, --help on standard output with status 0, --version, and usage
# errors as one reason plus a hint on standard error with status 2.
set -u
synctrack=$1
morvconf=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail=0

printf 'track "[CAMERA] x"\n    0 0 linear\n    32 1 hold\ntrack "b"\n    0 2 hold\n' >show.tracks
printf 'tempo = float(120)\n' >demo.cfg

# One case a line: expected status | where the text shows (out, err, none;
# full: standard output is /dev/full, the text on standard error) |
# a text that line must contain | the arguments, separated by "|".
cases=$(cat <<'CASES'
0|out|Usage: synctrack COMMAND|SYNCTRACK|--help
0|out|Usage: synctrack COMMAND|SYNCTRACK|-h
0|out|Exit status:|SYNCTRACK|--help
0|out|Usage: synctrack COMMAND|SYNCTRACK|plot|--help
0|out|synctrack (morv) VERSION|SYNCTRACK|--version
0|out|synctrack (morv) VERSION|SYNCTRACK|-V
0|out|License MIT|SYNCTRACK|--version
0|out|Copyright (C) 2026 the morv authors|MORVCONF|-V
0|none||SYNCTRACK|plot|show.tracks|--track=[CAMERA] x|--output=a.png
0|none||SYNCTRACK|plot|--track|[CAMERA] x|-o|b.png|show.tracks
0|none||SYNCTRACK|plot|show.tracks|--track=b|-ob2.png|--rows=b0:b4|--size=100x80|--tempo=90
0|out|0.5|SYNCTRACK|eval|ROWFILE|-8|16
2|err|unknown option '--frobnicate'|SYNCTRACK|--frobnicate
2|err|unknown option '-z'|SYNCTRACK|plot|show.tracks|-z
2|err|option '--track' requires a value|SYNCTRACK|plot|show.tracks|--track
2|err|option '-o' requires a value|SYNCTRACK|plot|show.tracks|-o
2|err|--size "1x1": expected WIDTHxHEIGHT|SYNCTRACK|plot|show.tracks|-o|c.png|--size=1x1
2|err|--rows "4:2": expected FROM:TO|SYNCTRACK|plot|show.tracks|-o|c.png|--rows=4:2
2|err|--tempo "0"|SYNCTRACK|plot|show.tracks|-o|c.png|--tempo=0
2|err|--decode is an option of name|SYNCTRACK|dump|--decode|x
2|err|option '--decode' takes no value|SYNCTRACK|name|--decode=yes|x
2|err|no command given|SYNCTRACK
2|err|unknown command "frob"|SYNCTRACK|frob
2|err|eval takes FILE ROW...|SYNCTRACK|eval|ROWFILE
2|err|Try 'synctrack --help'|SYNCTRACK|compile|show.tracks
1|err|cannot open "missing.tracks"|SYNCTRACK|compile|missing.tracks|out
0|out|Usage: morvconf COMMAND|MORVCONF|--help
0|out|Exit status:|MORVCONF|-h
0|out|morvconf (morv) VERSION|MORVCONF|--version
0|out|tempo|MORVCONF|keys|demo.cfg
0|out|tempo|MORVCONF|keys|demo.cfg|--|tem
2|err|unknown option '--frobnicate'|MORVCONF|--frobnicate
2|err|unknown option '-x'|MORVCONF|dump|-x|demo.cfg
2|err|option '--help' takes no value|MORVCONF|--help=yes
2|err|dump takes FILE|MORVCONF|dump
2|err|no command given|MORVCONF
1|err|cannot open "missing.cfg"|MORVCONF|dump|missing.cfg
0|out|tempo|MORVCONF|-q|keys|demo.cfg
0|out|0.5|SYNCTRACK|--quiet|eval|ROWFILE|-8|16
1|full|synctrack: cannot write to standard output: No space left on device|SYNCTRACK|--help
1|full|synctrack: cannot write to standard output: No space left on device|SYNCTRACK|-V
1|full|synctrack: cannot write to standard output: No space left on device|SYNCTRACK|dump|.
1|full|synctrack: cannot write to standard output: No space left on device|SYNCTRACK|eval|ROWFILE|-8|16
1|full|morvconf: cannot write to standard output: No space left on device|MORVCONF|--help
1|full|morvconf: cannot write to standard output: No space left on device|MORVCONF|keys|demo.cfg
1|full|morvconf: cannot write to standard output: No space left on device|MORVCONF|dump|demo.cfg
CASES
)

"$synctrack" compile show.tracks . || fail=1
rowfile=.-2Fsync-2F_-5BCAMERA-5D-20x.track
while IFS='|' read -r status stream text program rest; do
  IFS='|' read -r -a args <<<"$rest"
  [ -z "$rest" ] && args=()
  for i in "${!args[@]}"; do [ "${args[$i]}" = ROWFILE ] && args[$i]=$rowfile; done
  [ "$program" = SYNCTRACK ] && program=$synctrack || program=$morvconf
  text=${text//VERSION/@PROJECT_VERSION@}
  if [ "$stream" = full ]; then
    "$program" "${args[@]}" >/dev/full 2>err.txt
  else
    "$program" "${args[@]}" >out.txt 2>err.txt
  fi
  got=$?
  label="$(basename "$program") ${args[*]}"
  if [ "$got" != "$status" ]; then
    echo "FAIL $label: status $got, expected $status"; cat err.txt; fail=1; continue
  fi
  case $stream in
    out) [ -s err.txt ] && { echo "FAIL $label: standard error not empty"; cat err.txt; fail=1; }
         grep -qF -- "$text" out.txt || { echo "FAIL $label: no \"$text\" on standard output"; cat out.txt; fail=1; } ;;
    full) grep -qF -- "$text" err.txt || { echo "FAIL $label: no \"$text\" on standard error"; cat err.txt; fail=1; } ;;
    err) [ -s out.txt ] && { echo "FAIL $label: standard output not empty"; fail=1; }
         grep -qF -- "$text" err.txt || { echo "FAIL $label: no \"$text\" on standard error"; cat err.txt; fail=1; } ;;
    none) { [ -s out.txt ] || [ -s err.txt ]; } && { echo "FAIL $label: printed something"; cat out.txt err.txt; fail=1; } ;;
  esac
done <<<"$cases"

# --opt=value and --opt value give the same picture.
cmp -s a.png b.png || { echo "FAIL --track=NAME and --track NAME differ"; fail=1; }

[ $fail -eq 0 ] && echo "command lines: all checks passed"
exit $fail
