#!/usr/bin/env bash
# Files dragged from another program (standing in for the file manager) and dropped
# on the lower folder view arrive in the folder it shows. Before any share is open
# that folder is the Internet folder, whose full path is its display name, which
# the copy resolves against the current directory; the test gives the program a
# current directory holding an "Internet" folder to catch the files.
# Runs in a network namespace of its own with only loopback.
# Usage: file_drop_test.sh LANXFER_BINARY DRAGSOURCE_BINARY
set -euo pipefail
# Everything below runs with no network but loopback.
[ -n "${LANXFER_ISOLATED:-}" ] || LANXFER_ISOLATED=1 exec "$(dirname "$0")/../support/run-isolated" "$0" "$@"
binary=$1
dragsource=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs Xvfb and xdotool"
  exit 77
fi

source "$here/xdisplay.sh"
a11y_session "$0" "$@"
work=$(mktemp -d)
cleanup() { kill ${app:-} ${source:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

start_display "$work"
start_accessibility "$work"

mkdir -p "$work/run/Internet" "$work/files"
printf 'first\n' >"$work/files/one.txt"
printf '第二\n' >"$work/files/二.txt"
printf 'old\n' >"$work/run/Internet/taken.txt"
printf 'new\n' >"$work/files/taken.txt"

(cd "$work/run" && exec "$binary") >"$work/app.log" 2>&1 &
app=$!
window=$(wait_for_window "岫禾" 150) || { cat "$work/app.log"; echo "FAIL: no window"; exit 1; }
# The empty corner of the lower folder view, found through the accessibility tree.
target=$(atspi corner lower | tr ' ' ,)

"$dragsource" "$work/files/one.txt" "$work/files/二.txt" "$work/files/taken.txt" >"$work/source.log" 2>&1 &
source=$!
LANXFER_ATSPI_APP=$(basename "$dragsource") atspi drag filler "drag source" "$target"
for _ in $(seq 150); do [ -f "$work/run/Internet/taken.txt" ] && [ -f "$work/run/Internet/二.txt" ] && break; sleep 0.1; done

fail=0
[ "$(cat "$work/run/Internet/one.txt" 2>/dev/null)" = "first" ] || { echo "FAIL: one.txt not copied"; fail=1; }
[ "$(cat "$work/run/Internet/二.txt" 2>/dev/null)" = "第二" ] || { echo "FAIL: 二.txt not copied"; fail=1; }
[ "$(cat "$work/run/Internet/taken.txt")" = "old" ] || { echo "FAIL: an existing file was replaced"; fail=1; }
python3 "$here/xclose.py" "$window"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
[ "$fail" -eq 0 ] || { cat "$work/app.log" "$work/source.log"; exit 1; }
echo "PASS: dropped files arrived, the existing one untouched"
