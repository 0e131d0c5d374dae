#!/usr/bin/env bash
# morvconf prints the store as the engine sees it and fails clearly on bad files.
set -u
morvconf=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "--- expected"; printf '%s\n' "$2"; echo "--- actual"; printf '%s\n' "$3"; fail=1
  fi
}

printf 'tempo = float(120)\n[scenes]\n* = intro\n* = city\n[*]\nk = vec2(1, 2)\n' >"$dir/demo.cfg"

check keys "$(printf '0\tscenes.*0\tstring\tintro\n1\tscenes.*1\tstring\tcity')" \
  "$("$morvconf" keys "$dir/demo.cfg" scenes.)"
check all-keys "4" "$("$morvconf" keys "$dir/demo.cfg" | wc -l)"
check dump "$(printf 'tempo = float(120.000000)\n[scenes]\n\t*0 = intro\n\t*1 = city\n[*2]\n\tk = vec2(1.000000, 2.000000)\n')" \
  "$("$morvconf" dump "$dir/demo.cfg")"

err=$("$morvconf" dump "$dir/missing.cfg" 2>&1 >/dev/null); status=$?
check missing-status 1 "$status"
check missing-message "morvconf: cannot open \"$dir/missing.cfg\": No such file or directory" "$err"

err=$("$morvconf" keys "$dir" 2>&1 >/dev/null); status=$?
check directory-status 1 "$status"
check directory-lines 1 "$(printf '%s\n' "$err" | wc -l)"

# What the player refuses, morvconf refuses alike (it reads the same bytes),
# and nothing that is no file is read without end or waited on.
mkfifo "$dir/fifo.cfg"
printf 'a = 1\nb = 2\000c = 3\n' >"$dir/nul.cfg"
printf 'a = 1\rb = 2\r' >"$dir/cr.cfg"
while IFS='|' read -r name file expected; do
  err=$(timeout 10 "$morvconf" dump "$file" 2>&1 >/dev/null); status=$?
  check "$name-status" 1 "$status"
  check "$name-message" "$expected" "$err"
done <<CASES
fifo|$dir/fifo.cfg|morvconf: cannot open "$dir/fifo.cfg": is a FIFO, not a regular file
device|/dev/zero|morvconf: cannot open "/dev/zero": is a character device, not a regular file
zero-byte|$dir/nul.cfg|morvconf: "$dir/nul.cfg" is not a text file (byte 0x00 at offset 11); the player reads it as empty
carriage-returns|$dir/cr.cfg|morvconf: "$dir/cr.cfg" ends its lines with carriage returns only (old Mac line ends), so it reads as one line; save it with line feeds (LF or CR LF) as line ends; the player reads it as empty
CASES

"$morvconf" frobnicate x >/dev/null 2>&1; check usage-status 2 $?

[ $fail -eq 0 ] && echo "morvconf: all checks passed"
exit $fail
