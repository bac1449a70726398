#!/usr/bin/env bash
# Upload speed of one 256 MiB file to a share of the test LAN (tests/lan/lanctl):
# the shell's copy operation beside `smbclient -c put` and a local `cp` (the
# limit), best of ROUNDS each, with their ratios. Needs root.
# Usage: bench/copy_throughput.sh [BUILD_DIR] [ROUNDS] [MiB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
mib=${3:-256}
lanctl="$root/tests/lan/lanctl"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
work=$(mktemp -d)
trap '"$lanctl" down >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
addr=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_ADDR=//p')
docs=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_DOCS=//p')
in_client() { "$lanctl" exec client "$@"; }
for _ in $(seq 100); do
  in_client smbclient -N -L "$addr" >/dev/null 2>&1 && break
  sleep 0.2
done
head -c $((mib << 20)) /dev/urandom >"$work/big.bin"

best() { sort -n | head -n1; }
now() { date +%s.%N; }
timed() { local s; s=$(now); "$@" >/dev/null 2>&1; echo "$(now) - $s" | bc; }

ours=$(for r in $(seq "$rounds"); do
  rm -rf "$docs/bench"
  in_client "$build/bench/copy_throughput" "$work/big.bin" "\\\\$addr\\docs\\bench"
done | best)
theirs=$(for r in $(seq "$rounds"); do
  rm -f "$docs/big.bin"
  timed in_client smbclient -N "//$addr/docs" -c "put $work/big.bin big.bin"
done | best)
local=$(for r in $(seq "$rounds"); do
  rm -rf "$work/cp"; mkdir "$work/cp"
  timed bash -c "cp '$work/big.bin' '$work/cp/' && sync -f '$work/cp/big.bin'"
done | best)
cmp -s "$work/big.bin" "$docs/bench/big.bin" || { echo "the copy on the share differs" >&2; exit 1; }

rate() { echo "scale=1; $mib / $1" | bc; }
printf 'upload of %d MiB, best of %d\n' "$mib" "$rounds"
printf '  lanxfer     %6.2f s  %7s MiB/s\n' "$ours" "$(rate "$ours")"
printf '  smbclient   %6.2f s  %7s MiB/s\n' "$theirs" "$(rate "$theirs")"
printf '  local cp    %6.2f s  %7s MiB/s\n' "$local" "$(rate "$local")"
printf '  lanxfer / smbclient time: %s\n' "$(echo "scale=2; $ours / $theirs" | bc)"
printf '  lanxfer / cp time:        %s\n' "$(echo "scale=2; $ours / $local" | bc)"
