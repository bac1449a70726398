#!/usr/bin/env bash
# Time to list the workgroups of a real Samba LAN through the networking API,
# beside `smbclient -L <master>` in the same run, and their ratio. Brings up the
# test LAN (tests/lan/lanctl) and takes it down again. Needs root.
# Usage: bench/list_workgroups.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-10}
lanctl="$root/tests/lan/lanctl"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
trap '"$lanctl" down >/dev/null 2>&1 || true' EXIT
"$lanctl" wait 180
master=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_ADDR=//p')
"$lanctl" exec client env LANXFER_LAN_ALPHA_ADDR="$master" "$build/bench/list_workgroups" "$rounds"
