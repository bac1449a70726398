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
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$1/display")"
  export DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8
}

wait_for_window() {
  local window="" _
  for _ in $(seq "${2:-150}"); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}
