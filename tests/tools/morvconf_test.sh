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

"$morvconf" frobnicate x >/dev/null 2>&1; check usage-status 2 $?

[ $fail -eq 0 ] && echo "morvconf: all checks passed"
exit $fail
