#!/usr/bin/env bash
# Shows are data. No library in the working directory, beside a show or in a
# data-only show is loaded by the staged player, the installed one or the
# player of a self-contained --new show; a show's own plug-ins never run in
# --check or a plain run (they are named as a finding), only when the player
# lives in the show's folder, with --load-show-plugins, or from MORV_PLUGIN_PATH.
set -u
build=$1   # the build tree
stage=$2   # its staged run directory
marker=$3  # a library that writes $MORV_TEST_MARKER when it is loaded
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
source "$(dirname "$0")/../support/sanitizers.sh"
unset LD_LIBRARY_PATH MORV_PLUGIN_PATH
small=(--width 160 --height 90)

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component runtime >"$work/install.log" 2>&1 \
  || { echo "FAIL cmake --install"; tail -20 "$work/install.log"; exit 1; }
installed=$prefix/bin/Kelvane
staged=$stage/Kelvane
soname=$(readelf -d "$staged" | sed -n 's/.*NEEDED.*\[\(libmorv[^]]*\)\]/\1/p')

# Every shipped binary searches only the folder its libmorv is in: no empty
# entry (the working directory), nothing outside its own tree.
runpath() { readelf -d "$1" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p'; }
expect_runpath() { # file, the directory it must resolve to ("" for none)
  local path entry resolved
  path=$(runpath "$1")
  if [ -z "$2" ]; then
    [ -z "$path" ] || { echo "FAIL $1: search path \"$path\", expected none"; fail=1; }
    return
  fi
  case ":$path:" in
    *::*) echo "FAIL $1: search path \"$path\" has an empty entry"; fail=1; return ;;
  esac
  IFS=: read -ra entries <<<"$path"
  for entry in "${entries[@]}"; do
    resolved=$(realpath -m "${entry/\$ORIGIN/$(dirname "$1")}")
    [ "$resolved" = "$(realpath -m "$2")" ] \
      || { echo "FAIL $1: search path entry \"$entry\" is $resolved, not $2"; fail=1; }
  done
}
expect_runpath "$staged" "$stage/lib"
# Plug-ins take the libmorv of the program that loads them.
for f in "$stage"/plugins/*.so; do expect_runpath "$f" ""; done
expect_runpath "$stage/lib/$soname" ""
expect_runpath "$build/bin/synctrack" "$stage/lib"
expect_runpath "$build/bin/morvconf" "$stage/lib"
for f in "$prefix"/bin/*; do expect_runpath "$f" "$prefix/lib"; done
for f in "$prefix"/lib/morv/plugins/*.so; do expect_runpath "$f" ""; done
expect_runpath "$prefix/lib/$soname" ""
[ -e "$stage/kelvane_setup_gtk.so" ] && expect_runpath "$stage/kelvane_setup_gtk.so" ""

# Shows: data only, made by the installed player, and self-contained.
plant=$work/plant
mkdir -p "$plant"
cd "$plant"
"$installed" --new show >"$work/out.txt" 2>&1 || { echo "FAIL --new"; cat "$work/out.txt"; fail=1; }
for f in Kelvane lib plugins kelvane_setup_gtk.so; do
  [ -e "show/$f" ] && { echo "FAIL the data-only show has $f"; fail=1; }
done
grep -qF "$installed -C show" "$work/out.txt" || { echo "FAIL --new does not say how to play it:"; cat "$work/out.txt"; fail=1; }
"$installed" --new own --self-contained >/dev/null 2>&1 || { echo "FAIL --new --self-contained"; fail=1; }
expect_runpath "$plant/own/Kelvane" "$plant/own/lib"
for f in "$plant"/own/plugins/*.so; do expect_runpath "$f" ""; done

# Junk under the name of every library the player and its plug-ins need, in
# the working directory (also beside the shows) and in the data-only show.
needed=$(for f in "$staged" "$stage"/plugins/*.so "$stage/lib/$soname"; do
           readelf -d "$f" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p'; done | sort -u)
for name in $needed; do
  echo junk >"$plant/$name"
  echo junk >"$plant/show/$name"
done
mkdir -p "$plant/show/lib" "$plant/show/plugins"
echo junk >"$plant/show/lib/$soname"

for player in "$staged" "$installed" "$plant/own/Kelvane"; do
  version=$("$player" --version 2>&1); status=$?
  [ $status -eq 0 ] || { echo "FAIL $player --version among planted libraries: status $status: $version"; fail=1; }
done
for run in "$staged show" "$installed show" "$plant/own/Kelvane own"; do
  set -- $run
  "$1" -C "$2" --check >"$work/out.txt" 2>&1; status=$?
  [ $status -eq 0 ] || { echo "FAIL $1 -C $2 --check among planted libraries: status $status"; cat "$work/out.txt"; fail=1; }
done
rm -rf "$plant/show/lib" "$plant/show/plugins"

# The installed player plays the data-only show.
"$installed" -C show --capture "$work/frames/" --to 1 --fps 5 "${small[@]}" 2>"$work/err.txt"; status=$?
[ $status -eq 0 ] && [ "$(ls "$work/frames" 2>/dev/null | wc -l)" -eq 5 ] \
  || { echo "FAIL the installed player on a data-only show: status $status"; tail -20 "$work/err.txt"; fail=1; }

# A show that carries a plug-in whose loading leaves a marker.
export MORV_TEST_MARKER=$work/marker
mkdir -p show/plugins own/plugins
cp "$marker" show/plugins/
cp "$marker" own/plugins/
name=plugins/$(basename "$marker")
ran() { # description, whether the marker is expected (yes/no), command...
  local what=$1 expected=$2
  shift 2
  rm -f "$MORV_TEST_MARKER"
  "$@" >"$work/out.txt" 2>&1
  status=$?
  local seen=no
  [ -e "$MORV_TEST_MARKER" ] && seen=yes
  [ "$seen" = "$expected" ] || { echo "FAIL $what: the show's plug-in ran: $seen, expected $expected"; fail=1; }
}
for player in "$staged" "$installed"; do
  ran "$player --check" no "$player" -C show --check
  [ $status -eq 1 ] && grep -qF "Kelvane: this show carries native code: $name" "$work/out.txt" \
    || { echo "FAIL $player --check on a show with a plug-in: status $status"; cat "$work/out.txt"; fail=1; }
  ran "$player plain run" no "$player" -C show --capture "$work/f1/" --to 0.4 --fps 5 -y "${small[@]}"
  [ $status -eq 0 ] || { echo "FAIL $player plain run: status $status"; tail -5 "$work/out.txt"; fail=1; }
  ran "$player --load-show-plugins" yes "$player" -C show --load-show-plugins --capture "$work/f2/" --to 0.4 \
    --fps 5 -y "${small[@]}"
done
ran "MORV_PLUGIN_PATH" yes env MORV_PLUGIN_PATH="$plant/own/plugins" "$installed" -C show --stills 0.2 "${small[@]}"
ran "MORV_PLUGIN_PATH with empty entries" no env MORV_PLUGIN_PATH="::" "$installed" -C show --stills 0.2 "${small[@]}"
# The player that lives in the show's folder runs its plug-ins: they are its own.
ran "a self-contained show's own player" yes "$plant/own/Kelvane" -C own --stills 0.2 "${small[@]}"
# Options that would run the show's code are refused where they make no sense.
"$installed" -C show --check --load-show-plugins >/dev/null 2>&1; status=$?
[ $status -eq 2 ] || { echo "FAIL --check --load-show-plugins: status $status, expected 2"; fail=1; }

[ $fail -eq 0 ] && echo "show trust: all checks passed"
exit $fail
