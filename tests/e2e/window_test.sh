#!/usr/bin/env bash
# The real program on a real X display: the window appears with its exact caption,
# a screenshot is kept, and closing the window ends the process with code 0.
# Runs in a network namespace of its own with only loopback, so no SMB traffic
# leaves the test.
# Usage: window_test.sh LANXFER_BINARY ARTEFACT_DIR
set -euo pipefail
# Everything below runs with no network but loopback.
[ -n "${LANXFER_ISOLATED:-}" ] || LANXFER_ISOLATED=1 exec "$(dirname "$0")/../support/run-isolated" "$0" "$@"
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs Xvfb and xdotool"
  exit 77
fi

source "$here/xdisplay.sh"
a11y_session "$0" "$@"
work=$(mktemp -d)
cleanup() { kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

start_display "$work"
start_accessibility "$work"

"$binary" >"$work/app.log" 2>&1 &
app=$!
caption="岫禾局域网文件传输   泊川岫禾软件工作室"
window=""
for _ in $(seq 150); do
  # Under load Xvfb now and then never serves one new connection: a query that
  # hangs is given up and asked again on a fresh one.
  window=$(timeout 5 xdotool search --name "岫禾" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || { cat "$work/app.log"; echo "FAIL: the program ended before its window appeared"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window appeared"; exit 1; }
name=$(timeout 10 xdotool getwindowname "$window")
if [ "$name" != "$caption" ]; then
  echo "FAIL: caption is '$name'"
  exit 1
fi
# A screen reader finds the window as a frame with that name, the buttons by
# their captions or hints, and the bar by its caption.
atspi wait frame "$caption" >/dev/null || { echo "FAIL: no frame named by the caption"; exit 1; }
atspi wait "push button" "获取网上邻居中 L" >/dev/null || { echo "FAIL: the button has no name"; exit 1; }
atspi wait "push button" "上一级" >/dev/null || { echo "FAIL: the speed buttons have no names"; exit 1; }
atspi wait filler "    本机上的文件目录" >/dev/null || { echo "FAIL: the bar has no name"; exit 1; }
import -window root "$artefacts/main-window.png" 2>/dev/null || true

python3 "$here/xclose.py" "$window"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  echo "FAIL: the program did not end when its window was closed"
  exit 1
fi
set +e
wait "$app"
code=$?
set -e
app=""
[ "$code" -eq 0 ] || { cat "$work/app.log"; echo "FAIL: exit code $code"; exit 1; }
echo "PASS: window with the exact caption, closed with exit code 0"
