#!/usr/bin/env bash
# A copy of the staged run directory plays anywhere: the player and the
# plug-ins find libmorv in the copy's lib/, with no library path set and no
# reference to the build tree.
set -u
stage=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
source "$(dirname "$0")/../support/sanitizers.sh"
unset LD_LIBRARY_PATH

cp -a "$stage" "$work/run"
for f in "$work/run/Kelvane" "$work/run/plugins/"*.so "$work/run/kelvane_setup_gtk.so"; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$(dirname "$stage")"; then
    echo "FAIL $(basename "$f") names the build tree: $(readelf -d "$f" | grep -E 'R(UN)?PATH')"; fail=1
  fi
done
soname=$(readelf -d "$work/run/Kelvane" | sed -n 's/.*NEEDED.*\[\(libmorv[^]]*\)\]/\1/p')
resolved=$(ldd "$work/run/Kelvane" | sed -n "s/.*$soname => \\([^ ]*\\).*/\\1/p")
[ -n "$soname" ] && [ "$(realpath -m "$resolved")" = "$(realpath -m "$work/run/lib/$soname")" ] || { echo "FAIL libmorv resolves to \"$resolved\""; fail=1; }

# One second captured from the copy, started from elsewhere with -C.
cd "$work"
"$work/run/Kelvane" -C "$work/run" --capture "$work/frames/" --to 1 --fps 10 --width 160 --height 90 2>"$work/err.txt"
status=$?
[ $status -eq 0 ] || { echo "FAIL capture from the copy: status $status"; tail -20 "$work/err.txt"; fail=1; }
count=$(ls "$work/frames" 2>/dev/null | wc -l)
[ "$count" -eq 10 ] || { echo "FAIL $count frames captured, expected 10"; fail=1; }

# -C to a missing directory, to a file, or to one without data/: one line, status 1.
mkdir -p "$work/empty"
for dir in "$work/missing" "$work/err.txt" "$work/empty"; do
  "$work/run/Kelvane" --dir="$dir" --capture "$work/never/" --to 1 >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  lines=$(wc -l <"$work/err.txt")
  if [ $status -ne 1 ] || [ "$lines" -ne 1 ] || [ -s "$work/out.txt" ] || ! grep -qF "$dir" "$work/err.txt"; then
    echo "FAIL -C $dir: status $status, $lines lines:"; cat "$work/err.txt" "$work/out.txt"; fail=1
  fi
done
[ -e "$work/never" ] && { echo "FAIL a refused -C still captured"; fail=1; }

[ $fail -eq 0 ] && echo "relocated run directory: all checks passed"
exit $fail
