#!/usr/bin/env bash
# Time to show a share folder of 20 000 entries in the window (from Root to the
# first paint of the filled view, bench/list_folder.cpp; the share's connection is
# made before, as by the click on the share), beside `smbclient -c ls` on the same
# folder in the same run, and their ratio (medians). smbclient's figure includes
# its own start and logon, printed apart (an `ls` of a folder of one file).
# Brings up the test LAN (tests/lan/lanctl) and takes it down again. Needs root.
# Usage: bench/list_folder.sh [BUILD_DIR] [ROUNDS] [ENTRIES]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
rounds=${2:-7}
entries=${3:-20000}
source "$(dirname "$0")/lan-up.sh"
docs=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_DOCS=//p')

# Files of a few kinds and sizes, a tenth of them folders, names with numbers.
python3 - "$docs/big" "$entries" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
suffixes = ["txt", "pdf", "docx", "xlsx", "jpg", "zip", "log", "csv"]
for i in range(count):
    if i % 10 == 0:
        os.mkdir(os.path.join(folder, "Folder %05d" % i))
        continue
    with open(os.path.join(folder, "report %d.%s" % (i, suffixes[i % len(suffixes)])), "wb") as f:
        f.write(b"x" * (i % 4096))
PY

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ours=() peer=() fixed=()
for ((i = 0; i < rounds; i++)); do
    # The window's round and smbclient's, one after the other in each round.
    line=$("$lanctl" exec client env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/bench/list_folder" \
        '\\ALPHA\docs\big' 1)
    ours+=("${line%% *}")
    shown=${line##* }
    start=$(date +%s%N)
    listed=$("$lanctl" exec client smbclient -N //ALPHA/docs -c 'cd big; ls' 2>/dev/null | grep -c ' [DAN]\+ ' || true)
    peer+=("$(( ($(date +%s%N) - start) / 1000000 ))")
    start=$(date +%s%N)
    "$lanctl" exec client smbclient -N //ALPHA/docs -c 'ls' >/dev/null 2>&1
    fixed+=("$(( ($(date +%s%N) - start) / 1000000 ))")
done
o=$(printf '%s\n' "${ours[@]}" | median)
p=$(printf '%s\n' "${peer[@]}" | median)
f=$(printf '%s\n' "${fixed[@]}" | median)
echo "entries: $entries (view shows $shown, smbclient lists $listed)"
echo "window, Root to filled view: median $o ms over $rounds rounds (${ours[*]})"
echo "smbclient -c ls:             median $p ms over $rounds rounds (${peer[*]})"
echo "  of which its start and logon: median $f ms"
awk -v o="$o" -v p="$p" 'BEGIN {printf "ratio window / smbclient: %.2f\n", o / p}'
