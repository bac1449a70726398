#!/usr/bin/env bash
# The whole road of a transfer as a person takes it, on a real Samba LAN and a real
# X display: click the workgroup, the computer and the share in the three trees,
# then drag a file from this machine's folder view onto the share's view, and drop
# another file from outside (a stand-in for the file manager) onto it. Both files
# must arrive on the server, byte for byte.
# Usage: transfer_e2e.sh LANXFER_BINARY DRAGSOURCE_BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1; dragsource=$2; artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
lanctl="$here/lanctl"
if [[ $EUID -ne 0 ]] || ! command -v smbd >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "SKIP: needs root, Samba and Xvfb"
  exit 77
fi
mkdir -p "$artefacts"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
trap '"$lanctl" down >/dev/null 2>&1 || true' EXIT
"$lanctl" wait 180
docs=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_DOCS=//p')

"$lanctl" exec client bash -s "$binary" "$dragsource" "$artefacts" "$docs" "$here/../e2e/xclose.py" <<'INNER'
set -euo pipefail
binary=$1; dragsource=$2; artefacts=$3; docs=$4; xclose=$5
source "$(dirname "$xclose")/xdisplay.sh"
work=$(mktemp -d)
cleanup() { kill ${app:-} ${source:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
start_display "$work"
# This machine's home folder, as the upper view shows it: one file in it.
mkdir -p "$work/home" "$work/outside"
head -c 300000 /dev/urandom >"$work/home/upload.bin"
printf '从外面拖进来\n' >"$work/outside/外来.txt"
HOME="$work/home" "$binary" >"$work/app.log" 2>&1 &
app=$!
window=$(wait_for_window "岫禾" 300) || { cat "$work/app.log"; echo "FAIL: no window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# Each click in a tree starts a listing over the network; give it time to end.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) sleep 0.2 click 1 sleep 3; }
shot() { import -window root "$artefacts/transfer-$1.png" 2>/dev/null || true; }

# The trees: first workgroup (HOMELAB), first computer (ALPHA), first share (docs).
click 60 81
click 60 178
click 70 299
shot share-open
# Upper view: open the home folder (its first item), select the file in it.
xdotool mousemove $((X + 230)) $((Y + 95)) sleep 0.2 click --repeat 2 --delay 80 1 sleep 1
xdotool mousemove $((X + 230)) $((Y + 95)) sleep 0.2 click 1 sleep 0.5
# Drag it onto the empty area of the lower view.
xdotool mousedown 1 sleep 0.2
for step in $(seq 1 15); do
  xdotool mousemove $((X + 230 + 250 * step / 15)) $((Y + 95 + 340 * step / 15)) sleep 0.04
done
xdotool sleep 0.3 mouseup 1
for _ in $(seq 100); do [ -f "$docs/upload.bin" ] && break; sleep 0.1; done

# A file dragged in from outside onto the same view.
"$dragsource" "$work/outside/外来.txt" >/dev/null 2>&1 &
source=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name "^drag source$" >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
xdotool mousemove 80 60 sleep 0.2 mousedown 1 sleep 0.2
for step in $(seq 1 20); do
  xdotool mousemove $((80 + (X + 480 - 80) * step / 20)) $((60 + (Y + 435 - 60) * step / 20)) sleep 0.05
done
xdotool sleep 0.3 mouseup 1
for _ in $(seq 100); do [ -f "$docs/外来.txt" ] && break; sleep 0.1; done
sleep 1
shot after-copies

fail=0
cmp -s "$work/home/upload.bin" "$docs/upload.bin" || { echo "FAIL: the dragged file did not arrive intact"; fail=1; }
cmp -s "$work/outside/外来.txt" "$docs/外来.txt" || { echo "FAIL: the dropped file did not arrive intact"; fail=1; }
python3 "$xclose" "$window"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
[ "$fail" -eq 0 ] || { cat "$work/app.log"; ls -la "$docs"; exit 1; }
echo "PASS: both files arrived on the share"
INNER
