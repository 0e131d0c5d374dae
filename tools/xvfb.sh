# Sourced by scripts that need an X display: when DISPLAY is unset, starts a
# private Xvfb with GLX and stops it on exit. The server picks a free display
# number itself (-displayfd), so scripts starting at the same time never
# collide on one.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local numberfile log
  numberfile=$(mktemp)
  log=$(mktemp /tmp/xvfb-XXXXXX.log)
  # -noreset: the server otherwise resets whenever its last client goes, and a
  # test that connects during that reset fails with "cannot open display".
  Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX +extension RANDR -nolisten tcp -noreset \
    3>"$numberfile" >"$log" 2>&1 &
  MORV_XVFB_PID=$!
  trap 'kill $MORV_XVFB_PID 2>/dev/null || true' EXIT
  local i number=
  for i in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$numberfile")
    [ -n "$number" ] && break
    sleep 0.1
  done
  rm -f "$numberfile"
  if [ -z "$number" ]; then
    echo "xvfb: could not start Xvfb (see $log)" >&2
    return 1
  fi
  rm -f "$log"
  export DISPLAY=":$number"
  # A private display has no session bus; without this, libraries that look
  # for one (SDL's audio) try D-Bus's X11 autolaunch, which leaks.
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
  echo "xvfb: started on $DISPLAY" >&2
}
