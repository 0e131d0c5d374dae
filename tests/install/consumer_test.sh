#!/usr/bin/env bash
# The engine as other projects use it: installed with cmake --install, then a
# small program built three ways (find_package, pkg-config, add_subdirectory
# of the source tree), and the example plug-in of docs/plugin_example built
# against the installed engine and loaded by that program.
set -u
build=$1      # this build tree
source=$2     # the source tree
sanitize=$3   # ON when this build's libmorv carries the sanitizers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "--- expected"; printf '%s\n' "$2"; echo "--- actual"; printf '%s\n' "$3"; fail=1
  fi
}
quietly() { # runs a build step, showing its output only when it fails
  if ! "$@" >"$work/step.log" 2>&1; then
    echo "FAIL: $*"; tail -30 "$work/step.log"; fail=1; return 1
  fi
}

flags=""
[ "$sanitize" = ON ] && flags="-fsanitize=address,undefined"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
source "$source/tests/support/sanitizers.sh"

prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix" || exit 1
libdir=lib
for f in bin/Kelvane bin/synctrack bin/morvconf $libdir/libmorv.so.@MORV_SOVERSION@ $libdir/libmorv.so include/morv/Engine.h \
         $libdir/cmake/morv/morvConfig.cmake $libdir/cmake/morv/morvConfigVersion.cmake $libdir/pkgconfig/morv.pc \
         $libdir/morv/plugins/morvplatform_gl44_glfw.so $libdir/morv/plugins/morvloader_png.so \
         $libdir/morv/plugins/morvloader_glsl.so $libdir/morv/kelvane_setup_gtk.so; do
  [ -e "$prefix/$f" ] || { echo "FAIL not installed: $f"; fail=1; }
done
check soname "libmorv.so.@MORV_SOVERSION@" "$(readelf -d "$prefix/$libdir/libmorv.so.@MORV_SOVERSION@" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
# Only the public API is exported: no symbol outside namespace morv (the C++
# library's template code included), and the package asks for C++17.
others=$(nm -D --defined-only -C "$prefix/$libdir/libmorv.so.@MORV_SOVERSION@" | awk '$2 != "A" && $2 != "U"' \
  | cut -d' ' -f3- | grep -v -e 'morv::' -e '^_init$' -e '^_fini$' | head -5)
[ -z "$others" ] || { echo "FAIL libmorv exports more than its API, e.g.:"; printf '%s\n' "$others"; fail=1; }
grep -q 'cxx_std_17' "$prefix/$libdir/cmake/morv/morvTargets.cmake" || { echo "FAIL morv::morv does not ask for C++17"; fail=1; }
# Installed programs find libmorv relative to themselves, never in the build tree.
for f in bin/synctrack bin/Kelvane; do
  runpath=$(readelf -d "$prefix/$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  case $runpath in
    *'$ORIGIN'*) ;;
    *) echo "FAIL $f: runpath \"$runpath\" is not relative to \$ORIGIN"; fail=1 ;;
  esac
  case $runpath in *"$build"*) echo "FAIL $f: runpath \"$runpath\" names the build tree"; fail=1 ;; esac
done
# The prefix moves: a copy elsewhere still runs.
mv "$prefix" "$work/moved"
prefix=$work/moved
check moved-prefix-runs "synctrack (morv) @PROJECT_VERSION@" "$(env -u LD_LIBRARY_PATH "$prefix/bin/synctrack" --version | head -1)"
[ -s "$prefix/share/man/man1/synctrack.1" ] || { echo "FAIL no man page for synctrack"; fail=1; }

expected="tempo float(120.000000), size.y 4"

# 1. find_package(morv)
if quietly cmake -S "$source/tests/install/consumer" -B "$work/by-package" -DCMAKE_PREFIX_PATH="$prefix" \
     -DMORV_WANTED_VERSION=@PROJECT_VERSION_MAJOR@.@PROJECT_VERSION_MINOR@ \
     -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" && quietly cmake --build "$work/by-package"; then
  check find_package "$expected" "$("$work/by-package/consumer")"
fi

# 2. pkg-config morv
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
check pkg-config-version "@PROJECT_VERSION@" "$(pkg-config --modversion morv)"
# shellcheck disable=SC2046
if quietly c++ -std=c++17 $flags "$source/tests/install/consumer/main.cpp" -o "$work/by-pkg-config" \
     $(pkg-config --cflags --libs morv) -Wl,-rpath,"$(pkg-config --variable=libdir morv)"; then
  check pkg-config "$expected" "$("$work/by-pkg-config")"
fi

# 3. add_subdirectory of the source tree: only the engine is built, no tests,
# and the parent's build type is left alone.
if quietly cmake -S "$source/tests/install/consumer" -B "$work/by-subdirectory" -DMORV_SOURCE_DIR="$source" \
     "${launcher[@]}" && quietly cmake --build "$work/by-subdirectory" -j2; then
  check add_subdirectory "$expected" "$("$work/by-subdirectory/consumer")"
  check no-parent-build-type "" "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$work/by-subdirectory/CMakeCache.txt")"
  check no-tests-no-programs "OFF OFF OFF" \
    "$(sed -n 's/^MORV_TESTS:BOOL=//p;s/^MORV_BENCH:BOOL=//p;s/^MORV_PROGRAMS:BOOL=//p' "$work/by-subdirectory/CMakeCache.txt" | xargs)"
fi

# The example plug-in, built against the installed engine and loaded.
if quietly cmake -S "$source/docs/plugin_example" -B "$work/plugin" -DCMAKE_PREFIX_PATH="$prefix" \
     -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" && quietly cmake --build "$work/plugin"; then
  mkdir -p "$work/run/plugins"
  cp "$work/plugin/morvloader_text.so" "$work/run/plugins/"
  check plugin-loads "$(printf '%s\n%s' "$expected" '/loader/text "Text file loader": notes.txt yes, sky.png no, same instance yes')" \
    "$("$work/by-package/consumer" "$work/run/plugins")"
  check plugin-exports-only-its-entry "Initialize" \
    "$(nm -D --defined-only "$work/plugin/morvloader_text.so" | awk '$2 == "T" {print $3}' | grep -v '^_' | xargs)"
fi

# The examples, built as another project would against the installed engine
# and run: a configuration listed, a second of the sample's soundtrack, and
# three frames of a sprite in a window (the test runs under its own display).
if quietly cmake -S "$source/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" \
     -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" && quietly cmake --build "$work/examples" -j2; then
  printf 'tempo = float(120)\nname = "demo"\nsize = vec2(3, 4)\n' >"$work/listed.cfg"
  check example-configuration "$(printf 'tempo = float(120.000000)\nname = "demo"\nsize = vec2(3.000000, 4.000000)')" \
    "$("$work/examples/configuration" "$work/listed.cfg")"
  # Its length first, then positions that move on in real time up to the second asked for.
  "$work/examples/soundtrack" "$build/stage/data/music/kelvane.ogg" 1 >"$work/played" 2>"$work/soundtrack.err" ||
    { echo "FAIL example-soundtrack"; cat "$work/soundtrack.err"; fail=1; }
  check example-soundtrack "length, then moving on" "$(awk 'NR == 1 { ok = ($NF == "s" && $(NF - 1) > 60) }
    NR > 1 { ok = ok && $1 == "at" && $2 + 0 >= last; last = $2 + 0; n++ }
    END { print (ok && n >= 2 && last >= 0.4 ? "length, then moving on" : "unexpected output") }' "$work/played")"
  "$work/examples/sprite" 3 2>"$work/sprite.err" || { echo "FAIL example-sprite"; cat "$work/sprite.err"; fail=1; }
fi

[ $fail -eq 0 ] && echo "consumers: all checks passed"
exit $fail
