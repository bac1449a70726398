#!/usr/bin/env bash
# Time to list the workgroups of a real Samba LAN through the networking API,
# beside a peer reaching the same answer in the same run, and their ratio:
#   netbios  the test LAN (tests/lan/lanctl), beside `nmblookup -M -- -` and then
#            `smbclient -L` of the first master it names;
#   wsd      a LAN of SMB1-off hosts announcing with wsdd only, beside
#            `wsdd --discovery`.
# Brings the LAN up and takes it down again. Needs root.
# Usage: bench/list_workgroups.sh [netbios|wsd] [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-netbios}
build=${2:-$root/build}
rounds=${3:-10}
lanctl="$root/tests/lan/lanctl"
case $mode in
netbios) kind=full ;;
wsd) kind=wsd ;;
*) echo "usage: $0 [netbios|wsd] [BUILD_DIR] [ROUNDS]" >&2; exit 2 ;;
esac
LANXFER_LAN_ID=$(LANXFER_LAN_KIND=$kind "$lanctl" up)
export LANXFER_LAN_ID
trap '"$lanctl" down >/dev/null 2>&1 || true' EXIT
"$lanctl" wait 180
"$lanctl" exec client "$build/bench/list_workgroups" "$mode" "$rounds"
