# Sourced by scripts that need an X display: when DISPLAY is unset, starts a
# private Xvfb with GLX on a free display number and stops it on exit.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local n
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      break
    fi
  done
  Xvfb ":$n" -screen 0 1920x1080x24 +extension GLX +extension RANDR -nolisten tcp >/tmp/xvfb-$n.log 2>&1 &
  MORV_XVFB_PID=$!
  trap 'kill $MORV_XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  # A private display has no session bus; without this, libraries that look
  # for one (SDL's audio) try D-Bus's X11 autolaunch, which leaks.
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
  local i
  for i in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then
      echo "xvfb: started on $DISPLAY" >&2
      return 0
    fi
    sleep 0.1
  done
  echo "xvfb: could not start Xvfb on $DISPLAY (see /tmp/xvfb-$n.log)" >&2
  return 1
}
