#!/usr/bin/env bash
# Kelvane --new --self-contained lays out a show that plays as it is: it captures with nothing
# on standard error but progress, its tracks are their text alone (an edit
# shows in the next still), and it never writes into a directory that has files.
set -u
kelvane=$1
synctrack=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
source "$(dirname "$0")/../support/sanitizers.sh"
cd "$work"

"$kelvane" --new=show --self-contained >out.txt 2>err.txt; status=$?
[ $status -eq 0 ] || { echo "FAIL --new: status $status"; cat err.txt; fail=1; }
[ -s err.txt ] && { echo "FAIL --new wrote to standard error:"; cat err.txt; fail=1; }
grep -qF 'show/Kelvane -C show' out.txt || { echo "FAIL --new does not say how to play it:"; cat out.txt; fail=1; }
soname=$(readelf -d "$kelvane" | sed -n 's/.*NEEDED.*\[\(libmorv[^]]*\)\]/\1/p')
for f in Kelvane "lib/$soname" plugins/morvplatform_gl44_glfw.so plugins/morvloader_png.so \
         plugins/morvloader_glsl.so data/kelvane.demo data/kelvane.tracks data/shaders/overlay_ps.glsl \
         data/images/star.png data/music/soundtrack.wav; do
  [ -s "show/$f" ] || { echo "FAIL no show/$f"; fail=1; }
done

# Its tracks are their text alone, which compiles: no track files to go stale.
written=$(cd show && ls -A | grep -c '^\.-2Fsync-2F_')
[ "$written" -eq 0 ] || { echo "FAIL --new wrote $written track files beside the player"; fail=1; }
"$synctrack" compile show/data/kelvane.tracks recompiled || fail=1
[ "$(ls -A recompiled | wc -l)" -eq 11 ] || { echo "FAIL the text holds $(ls -A recompiled | wc -l) tracks, not 11"; fail=1; }

# Two seconds captured, from elsewhere: only progress on standard error (and
# the note that this machine has no sound card).
mkdir elsewhere
(cd elsewhere && ../show/Kelvane -C ../show --capture ../frames/ --to 2 --fps 5 --width 160 --height 90) 2>err.txt
status=$?
[ $status -eq 0 ] || { echo "FAIL capture: status $status"; fail=1; }
others=$(tr '\r' '\n' <err.txt | grep -v -e '^Kelvane: capture frame' -e '^Kelvane: captured' -e '^gl44-glfw: no sound output' -e '^ *$')
[ -z "$others" ] || { echo "FAIL the capture said more than its progress:"; printf '%s\n' "$others"; fail=1; }
[ "$(ls frames | wc -l)" -eq 10 ] || { echo "FAIL $(ls frames | wc -l) frames, expected 10"; fail=1; }
# The fade from black: the first frame differs from the last.
cmp -s frames/frame_00000.png frames/frame_00009.png && { echo "FAIL nothing moves"; fail=1; }

# An edit of the text shows in the next still, without compiling anything.
show/Kelvane -C show --stills 1 --width 160 --height 90 2>/dev/null && mv show/still_1s.png before.png
sed -i '/^track "\[OVL:White\]"/{n;s/^    b0      0 /    b0      1 /}' show/data/kelvane.tracks
grep -A1 '^track "\[OVL:White\]"' show/data/kelvane.tracks | grep -q 'b0      1 ' || { echo "FAIL the edit"; fail=1; }
show/Kelvane -C show --stills 1 --width 160 --height 90 2>err.txt; status=$?
[ $status -eq 0 ] && [ -s before.png ] && ! cmp -s before.png show/still_1s.png \
  || { echo "FAIL the still after an edit of the text: status $status, unchanged picture"; cat err.txt; fail=1; }
rm -f show/still_1s.png

# Never into a directory that has files.
before=$(ls -A show | wc -l)
"$kelvane" --new show >out.txt 2>err.txt; status=$?
[ $status -eq 1 ] && [ "$(wc -l <err.txt)" -eq 1 ] && [ ! -s out.txt ] || { echo "FAIL --new over a show: status $status"; cat err.txt; fail=1; }
[ "$(ls -A show | wc -l)" -eq "$before" ] || { echo "FAIL --new changed an existing show"; fail=1; }
touch file
"$kelvane" --new file 2>err.txt; status=$?
[ $status -eq 1 ] && [ ! -s file ] || { echo "FAIL --new onto a file: status $status"; fail=1; }
mkdir empty
"$kelvane" --new empty >/dev/null 2>&1 || { echo "FAIL --new into an empty directory"; fail=1; }

# The effects show: clean for --check, and its full-screen effect pulses on
# the beat (a still on a beat is brighter than one half a beat later).
"$kelvane" --new fx --template effects >out.txt 2>err.txt; status=$?
[ $status -eq 0 ] && [ ! -s err.txt ] || { echo "FAIL --new --template effects: status $status"; cat err.txt; fail=1; }
for f in data/shaders/pulse.glsl data/shaders/glow.glsl data/shaders/beat_star.glsl; do
  [ -s "fx/$f" ] || { echo "FAIL no fx/$f"; fail=1; }
done
"$kelvane" -C fx --check >out.txt 2>&1 || { echo "FAIL --check of the effects show:"; cat out.txt; fail=1; }
# Without a display the shaders are not compiled, so nothing is known of what they read: no finding.
env -u DISPLAY -u WAYLAND_DISPLAY "$kelvane" -C fx --check >out.txt 2>&1 \
  || { echo "FAIL --check of the effects show without a display:"; cat out.txt; fail=1; }
"$kelvane" -C fx --stills 4,4.25 --width 160 --height 90 2>err.txt || { echo "FAIL effects stills"; cat err.txt; fail=1; }
brightness() { ffmpeg -loglevel error -i "$1" -vf crop=40:20:60:5 -f rawvideo -pix_fmt gray - | od -An -v -tu1 | tr -s ' ' '\n' | awk 'NF {s += $1} END {print s}'; }
on=$(brightness fx/still_4s.png); off=$(brightness fx/still_4.25s.png)
[ "${on:-0}" -gt "${off:-0}" ] || { echo "FAIL the effect does not pulse: $on on the beat, $off after it"; fail=1; }
"$kelvane" --template effects >/dev/null 2>err.txt; status=$?
[ $status -eq 2 ] || { echo "FAIL --template without --new: status $status"; fail=1; }

[ $fail -eq 0 ] && echo "new show: all checks passed"
exit $fail
