#!/usr/bin/env bash
# synctrack writes the files the player reads, reads them back as the same
# text, evaluates them as the player does and refuses bad sources clearly.
set -u
synctrack=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "--- expected"; printf '%s\n' "$2"; echo "--- actual"; printf '%s\n' "$3"; fail=1
  fi
}

cat >show.tracks <<'TRACKS'
# Every interpolation, rows as beats, a name that needs escapes.
track "[CAMERA] x"
    b-1     +2.5        linear     # one beat before the start
    0       0.1         smoothstep
    b2.5    -0          quadratic
    100     3.4028235e38 hold
    101     1e-3        7x
TRACKS
# The last line is wrong on purpose: first check the error, then fix it.
err=$("$synctrack" compile show.tracks out 2>&1 >/dev/null); status=$?
check bad-interpolation-status 1 "$status"
check bad-interpolation-message \
  'synctrack: show.tracks:7: unknown interpolation "7x" (expected hold, linear, smoothstep or quadratic)' "$err"
check nothing-written "" "$(ls -A out 2>/dev/null)"

sed -i 's/7x/hold/' show.tracks
cat >>show.tracks <<'TRACKS'

track "[SCENEID]"
track "quote\" back\\slash \x01"
    0 1 hold
TRACKS
"$synctrack" compile show.tracks out || { echo "FAIL compile"; fail=1; }
check files "$(printf '%s\n' .-2Fsync-2F_-5BCAMERA-5D-20x.track .-2Fsync-2F_-5BSCENEID-5D.track \
  .-2Fsync-2F_quote-22-20back-5Cslash-20-01.track)" "$(ls -A out | LC_ALL=C sort)"
# Count, then row, value and interpolation byte per key, little-endian.
check bytes "01 00 00 00 00 00 00 00 00 00 80 3f 00" \
  "$(od -An -v -tx1 'out/.-2Fsync-2F_quote-22-20back-5Cslash-20-01.track' | xargs)"
check empty-track "00 00 00 00" "$(od -An -v -tx1 out/.-2Fsync-2F_-5BSCENEID-5D.track | xargs)"

expected=$(cat <<'TEXT'
track "[CAMERA] x"
    -8         2.5            linear
    0          0.1            smoothstep
    20         -0             quadratic
    100        3.4028235e+38  hold
    101        0.001          hold

track "[SCENEID]"

track "quote\" back\\slash \x01"
    0          1              hold
TEXT
)
check dump "$expected" "$("$synctrack" dump out)"
"$synctrack" dump out >dumped.tracks
"$synctrack" compile dumped.tracks again || { echo "FAIL recompile"; fail=1; }
for file in out/.-2F*; do
  cmp -s "$file" "again/${file#out/}" || { echo "FAIL round trip of $file"; fail=1; }
done
check dump-again "$expected" "$("$synctrack" dump again/.-2Fsync-2F_-5BCAMERA-5D-20x.track \
  again/.-2Fsync-2F_-5BSCENEID-5D.track 'again/.-2Fsync-2F_quote-22-20back-5Cslash-20-01.track')"

check eval "$(printf '%s\n' 2.5 2.5 1.3 0.1 0.089600004 0.000184375 3.4028235e+38 0.001)" \
  "$("$synctrack" eval out/.-2Fsync-2F_-5BCAMERA-5D-20x.track -100 -8 -4 0 b0.5 19.5 b12.5 1e9)"

cat >bad.tracks <<'TRACKS'
0 1 linear
track "a"
    b0.3    1       hold
    4       1,5     hold
    8       1       hold
    8       2       hold
    2147483648 1    hold
    1       2
track "a"
track "open
TRACKS
err=$("$synctrack" compile bad.tracks bad 2>&1 >/dev/null); status=$?
check errors-status 1 "$status"
check errors "$(cat <<'TEXT'
synctrack: bad.tracks:1: a key before the first track line (expected track "NAME")
synctrack: bad.tracks:3: beat 0.3 is not on a row (8 rows per beat)
synctrack: bad.tracks:4: value "1,5" is not a finite number (the decimal point is ".")
synctrack: bad.tracks:6: row 8 does not come after row 8 (rows must ascend)
synctrack: bad.tracks:7: row 2147483648 does not fit in 32 bits
synctrack: bad.tracks:8: expected a key: row, value and interpolation, like 32 1.5 linear
synctrack: bad.tracks:9: track "a" is already defined on line 2
synctrack: bad.tracks:10: quoted name has no closing "
TEXT
)" "$err"
# Rows out of order, named as they were written.
printf 'track "a"\n    b4      1       hold\n    b2      2       hold\n' >order.tracks
err=$("$synctrack" compile order.tracks order 2>&1 >/dev/null)
check order-in-beats 'synctrack: order.tracks:3: b2 (row 16) does not come after b4 (row 32) (rows must ascend)' "$err"

printf '\002\000\000\000\000\000\000\000' >.-2Fsync-2F_cut.track
err=$("$synctrack" dump .-2Fsync-2F_cut.track 2>&1 >/dev/null); status=$?
check rejected-status 1 "$status"
check rejected 'synctrack: track file ".-2Fsync-2F_cut.track" rejected: key count 2 needs 22 bytes, the file has 8' "$err"

# A PNG of the asked size, from the source and from a track file.
png_size() { od -An -j16 -N8 -tu1 "$1" | xargs; }
"$synctrack" plot show.tracks --track "[CAMERA] x" -o source.png || { echo "FAIL plot source"; fail=1; }
check png-signature "137 80 78 71 13 10 26 10" "$(od -An -N8 -tu1 source.png | xargs)"
check png-size "0 0 3 32 0 0 1 144" "$(png_size source.png)"
"$synctrack" plot out/.-2Fsync-2F_-5BCAMERA-5D-20x.track --rows b0:b8 --size 200x100 -o file.png \
  || { echo "FAIL plot file"; fail=1; }
check png-size-option "0 0 0 200 0 0 0 100" "$(png_size file.png)"
err=$("$synctrack" plot show.tracks -o x.png 2>&1); status=$?
check plot-choose-status 1 "$status"
check plot-choose "synctrack: show.tracks holds 3 tracks: choose one with --track NAME" "$err"

# Absurd ranges are refused at once rather than drawn for ever; files that
# are no regular files are refused rather than read without end.
err=$(timeout 20 "$synctrack" plot out/.-2Fsync-2F_-5BCAMERA-5D-20x.track --rows 0:1e18 -o big.png 2>&1); status=$?
check plot-rows-status 2 "$status"
check plot-rows 'synctrack: --rows "0:1e18": expected FROM:TO with FROM below TO, like 0:128 or b0:b16 (rows run from -2147483648 to 2147483647)' "$(printf '%s\n' "$err" | head -n 1)"
timeout 20 "$synctrack" plot out/.-2Fsync-2F_-5BCAMERA-5D-20x.track --rows -2147483648:2147483647 -o wide.png \
  || { echo "FAIL plot of every row"; fail=1; }
mkfifo fifo.tracks
err=$(timeout 20 "$synctrack" compile fifo.tracks out2 2>&1); status=$?
check fifo-status 1 "$status"
check fifo 'synctrack: cannot open "fifo.tracks": is a FIFO, not a regular file' "$err"
err=$(timeout 20 "$synctrack" eval /dev/zero 0 2>&1); status=$?
check device-status 1 "$status"
check device 'synctrack: cannot open "/dev/zero": is a character device, not a regular file' "$err"
# --prune: the directory's other track files go, the rest stays.
mkdir -p pruned
cp out/.-2F* pruned/
echo keep >pruned/notes.txt
printf 'track "[CAMERA] x"\n    0 1 hold\n' >one.tracks
out=$("$synctrack" compile --prune one.tracks pruned); status=$?
check prune-status 0 "$status"
check prune-files "$(printf '%s\n' .-2Fsync-2F_-5BCAMERA-5D-20x.track notes.txt)" "$(ls -A pruned | LC_ALL=C sort)"
check prune-says "$(printf '%s\n' 'removed pruned/.-2Fsync-2F_-5BSCENEID-5D.track (not a track of one.tracks)' \
  'removed pruned/.-2Fsync-2F_quote-22-20back-5Cslash-20-01.track (not a track of one.tracks)')" "$out"
"$synctrack" compile one.tracks out >/dev/null; check no-prune-keeps 3 "$(ls -A out | wc -l)"

"$synctrack" eval >/dev/null 2>&1; check usage-status 2 $?

# Track names to file names and back: ASCII, spaces, brackets, bytes of
# UTF-8, a leading dash; every file name decodes to the name it came from.
check name-file "$(printf '%s\n' .-2Fsync-2F_-5BCAMERA-5D-20x.track .-2Fsync-2F_-5Bcaf-C3-A9-5D-20x.track \
  .-2Fsync-2F_-2Da.b_c.track)" "$("$synctrack" name "[CAMERA] x" "[café] x" -- -a.b_c)"
for name in "plain" "[CAMERA] x" "two  spaces " "[café] x" "日本 [x]" "-a.b_c" "100%"; do
  file=$("$synctrack" name -- "$name")
  check "name-round-trip $name" "$name" "$("$synctrack" name --decode -- "$file")"
done
check name-decode-path "[SCENEID]" "$("$synctrack" name --decode "out/.-2Fsync-2F_-5BSCENEID-5D.track")"
err=$("$synctrack" name --decode notatrack.txt 2>&1 >/dev/null); status=$?
check name-decode-bad-status 1 "$status"
check name-decode-bad 'synctrack: "notatrack.txt" is not named like a track file (expected .-2Fsync-2F_NAME.track with NAME encoded)' "$err"
err=$("$synctrack" name "$(head -c 100 /dev/zero | tr '\0' '[')" 2>&1 >/dev/null); status=$?
check name-too-long-status 1 "$status"

[ $fail -eq 0 ] && echo "synctrack: all checks passed"
exit $fail
