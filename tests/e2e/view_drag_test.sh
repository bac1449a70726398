#!/usr/bin/env bash
# A real mouse drag in the real program on a real X display: two files selected in
# this machine's folder view are carried onto the lower folder view and dropped
# there, through the window's own drag handlers; both are copied. A second drag of
# the same selection works as well and gives copies under new names. Widgets are
# found through the accessibility tree, as a screen reader finds them.
# Before a share is opened the lower view shows the Internet folder, whose name is
# a relative path: the copies land in the program's current directory under it.
# Runs in a network namespace of its own with only loopback.
# Usage: view_drag_test.sh LANXFER_BINARY
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Everything below runs with no network but loopback, on a session bus of its own.
[ -n "${LANXFER_ISOLATED:-}" ] || LANXFER_ISOLATED=1 exec "$here/../support/run-isolated" "$0" "$@"
binary=$(readlink -f "$1")

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs Xvfb and xdotool"
  exit 77
fi
source "$here/xdisplay.sh"
a11y_session "$0" "$@"

work=$(mktemp -d)
cleanup() { kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
start_display "$work" 1024x768x24
start_accessibility "$work"

mkdir -p "$work/home" "$work/run/Internet"
printf 'one\n' >"$work/home/one.txt"
printf 'two\n' >"$work/home/two.txt"
printf 'three\n' >"$work/home/three.txt"
(cd "$work/run" && HOME="$work/home" exec "$binary") >"$work/app.log" 2>&1 &
app=$!
window=$(wait_for_window "岫禾" 150) || { cat "$work/app.log"; echo "FAIL: no window"; exit 1; }

# This machine's view: open the home folder, select two of its files.
atspi click "list item" "re:Home \(.*\)" --double
atspi click "list item" one.txt
atspi click "list item" two.txt --ctrl
inbox="$work/run/Internet"
for round in 1 2; do
  atspi drag "list item" two.txt lower
  for _ in $(seq 100); do [ "$(ls "$inbox" | wc -l)" -ge $((2 * round)) ] && break; sleep 0.1; done
done

python3 "$here/xclose.py" "$window"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
got=$(cd "$inbox" && ls | sort | tr '\n' ';')
expected="Copy of one.txt;Copy of two.txt;one.txt;two.txt;"
if [ "$got" != "$expected" ]; then
  cat "$work/app.log"
  echo "FAIL: expected '$expected' in the lower view's folder, got '$got'"
  exit 1
fi
[ "$(cat "$inbox/one.txt")" = one ] && [ "$(cat "$inbox/Copy of two.txt")" = two ] || { echo "FAIL: contents differ"; exit 1; }
echo "PASS: $got"
