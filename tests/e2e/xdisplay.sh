# Sourced by the scripts that run the real program on a private X display.
#   start_display WORKDIR [GEOMETRY]   starts Xvfb, exports DISPLAY; its pid in $xvfb
#   wait_for_window PATTERN [TENTHS]   prints the first visible window whose name
#                                      matches, waiting up to TENTHS × 0.1 s
start_display() {
  # The real program on the real display, whatever the caller's environment says.
  unset QT_QPA_PLATFORM
  exec 3>"$1/display"
  Xvfb -displayfd 3 -screen 0 "${2:-1280x800x24}" -nolisten tcp >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$1/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$1/display")"
  export DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8
}

wait_for_window() {
  local window="" _
  for _ in $(seq "${2:-150}"); do
    # Under load Xvfb now and then never serves one new connection: a query
    # that hangs is given up and asked again on a fresh one.
    window=$(timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

# The accessibility bus of the caller's private session (the script runs itself
# under dbus-run-session first, see a11y_session): widgets are found through it as
# a screen reader finds them.
#   a11y_session "$0" "$@"        re-runs the script in a session bus of its own
#   start_accessibility WORKDIR   after start_display
#   atspi ARGS…                   tests/e2e/atspi.py
a11y_session() {
  [ -n "${LANXFER_A11Y_SESSION:-}" ] && return 0
  if ! command -v dbus-run-session >/dev/null || [ ! -x /usr/libexec/at-spi-bus-launcher ] ||
     ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: needs dbus-run-session, at-spi2-core and python3-pyatspi"
    exit 77
  fi
  LANXFER_A11Y_SESSION=1 exec dbus-run-session -- "$@"
}

start_accessibility() {
  # The bus's socket lives in the runtime folder: one of this run's own, so that
  # runs side by side (each on its own display) never meet.
  export XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  # Asking the session bus for it starts the launcher (the session ends it), with
  # this display and runtime folder.
  dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR
  local _
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"; }
