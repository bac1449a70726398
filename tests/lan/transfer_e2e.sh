#!/usr/bin/env bash
# The whole road of a transfer as a person takes it, on a real Samba LAN and a real
# X display: click the workgroup, the computer and the share in the three trees,
# then drag a file from this machine's folder view onto the share's view, drag one
# of the share's files back onto this machine's view, and drop a file from outside
# (a stand-in for the file manager) onto the share's view. Every file must arrive
# byte for byte. Widgets are found, and their contents waited for, through the
# accessibility tree, as a screen reader does.
# Usage: transfer_e2e.sh LANXFER_BINARY DRAGSOURCE_BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1; dragsource=$2; artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
lanctl="$here/lanctl"
if [[ $EUID -ne 0 ]] || ! command -v smbd >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "SKIP: needs root, Samba and Xvfb"
  exit 77
fi
if ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: needs dbus-run-session and python3-pyatspi"
  exit 77
fi
mkdir -p "$artefacts"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
trap '"$lanctl" down >/dev/null 2>&1 || true' EXIT
"$lanctl" wait 180
docs=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_DOCS=//p')

"$lanctl" exec client env LANXFER_A11Y_SESSION=1 dbus-run-session -- \
  bash -s "$binary" "$dragsource" "$artefacts" "$docs" "$here/../e2e/xclose.py" <<'INNER'
set -euo pipefail
binary=$1; dragsource=$2; artefacts=$3; docs=$4; xclose=$5
source "$(dirname "$xclose")/xdisplay.sh"
work=$(mktemp -d)
cleanup() { kill ${app:-} ${source:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
start_display "$work"
start_accessibility "$work"
# This machine's home folder, as the upper view shows it: one file in it.
mkdir -p "$work/home" "$work/outside"
head -c 300000 /dev/urandom >"$work/home/upload.bin"
printf '从外面拖进来\n' >"$work/outside/外来.txt"
HOME="$work/home" "$binary" >"$work/app.log" 2>&1 &
app=$!
window=$(wait_for_window "岫禾" 300) || { cat "$work/app.log"; echo "FAIL: no window"; exit 1; }
shot() { import -window root "$artefacts/transfer-$1.png" 2>/dev/null || true; }
until_file() { for _ in $(seq 150); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }

# The trees: each click lists the next level; the share opens in the lower view,
# and the bar above it names the share.
atspi click item HOMELAB
atspi click item ALPHA
atspi click item 'ALPHA\docs'
atspi wait filler '  远程主机共享资源【ALPHA\docs】' >/dev/null
atspi wait "list item" readme.txt >/dev/null
shot share-open
# This machine's view: open the home folder, drag its file onto the share's view.
atspi click "list item" "re:Home \(.*\)" --double
atspi click "list item" upload.bin
atspi drag "list item" upload.bin lower
until_file "$docs/upload.bin" || true
# The share's file onto this machine's view.
atspi click "list item" readme.txt
atspi drag "list item" readme.txt upper
until_file "$work/home/readme.txt" || true

# A file dragged in from outside onto the share's view.
"$dragsource" "$work/outside/外来.txt" >/dev/null 2>&1 &
source=$!
target=$(atspi corner lower | tr ' ' ,)
LANXFER_ATSPI_APP=$(basename "$dragsource") atspi drag filler "drag source" "$target"
until_file "$docs/外来.txt" || true
shot after-copies

fail=0
cmp -s "$work/home/upload.bin" "$docs/upload.bin" || { echo "FAIL: the file dragged onto the share did not arrive intact"; fail=1; }
cmp -s "$docs/readme.txt" "$work/home/readme.txt" || { echo "FAIL: the share's file dragged onto this machine did not arrive intact"; fail=1; }
cmp -s "$work/outside/外来.txt" "$docs/外来.txt" || { echo "FAIL: the dropped file did not arrive intact"; fail=1; }
python3 "$xclose" "$window"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
[ "$fail" -eq 0 ] || { cat "$work/app.log"; ls -la "$docs" "$work/home"; exit 1; }
echo "PASS: every file arrived where it was dropped"
INNER
