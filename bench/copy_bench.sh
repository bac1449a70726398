#!/usr/bin/env bash
# Copy speed and memory against a share of the test LAN (tests/lan/lanctl), each
# figure beside its peer in the same run: lanxfer's copies beside smbclient (the
# reference client) and a local cp (the limit). Rounds are interleaved (the order
# of the tools turns each round), each figure is the median, and nothing syncs:
# smbd does not, smbclient does not, so neither does cp here. Dirty pages of one
# run are written back (sync) before the next starts, outside the timing. Sources
# are read once beforehand, so every tool starts from a warm page cache. Each tool
# removes its copy of the previous round before it writes again, as the peers do,
# so none of them writes into memory the others get back freed.
# Needs root.
#
# Usage: bench/copy_bench.sh [BUILD_DIR] [WORK…]
#   WORK: upload download tree drop memory (default: all of them)
# Environment: ROUNDS (5), BIG_MIB (1024), TREE_FILES (10000), DROP_FILES (400),
#              SMALL_KIB (4), MEM_MIB (4096)
#
#   upload    one BIG_MIB file to the share: the shell's copy vs `smbclient put`
#   download  the same file back: the shell's copy vs `smbclient get`
#   tree      TREE_FILES files of SMALL_KIB, 100 to a folder, up: the shell's copy of
#             the folder vs `smbclient` mput (prompt off, recurse on)
#   drop      DROP_FILES files of SMALL_KIB dropped from the file manager onto the
#             share's view (the window's handler: CopyFileA and a re-read after every
#             file) vs mput of the same files
#   memory    peak summed PSS (smaps_rollup) of the GUI process and its copy helpers
#             while a MEM_MIB file goes up, then comes down
#
# lanxfer's times are taken inside its process, from the call to its return (the
# start of its helpers and their logons included); smbclient's and cp's are the
# whole command (its start-up and logon included).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
work_list=("$@")
((${#work_list[@]})) || work_list=(upload download tree drop memory)
rounds=${ROUNDS:-5}
big_mib=${BIG_MIB:-1024}
tree_files=${TREE_FILES:-10000}
drop_files=${DROP_FILES:-400}
small_kib=${SMALL_KIB:-4}
mem_mib=${MEM_MIB:-4096}
bench="$build/bench/copy_bench"
[[ -x "$bench" ]] || { echo "no $bench: build first (tools/setup)" >&2; exit 1; }
[[ $EUID -eq 0 ]] || { echo "copy_bench.sh needs root (network namespaces)" >&2; exit 1; }

lanctl="$root/tests/lan/lanctl"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
work=$(mktemp -d)
trap '"$lanctl" down >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
addr=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_ADDR=//p')
docs=$("$lanctl" env | sed -n 's/^LANXFER_LAN_ALPHA_DOCS=//p')
client_ns=$("$lanctl" env | sed -n 's/^LANXFER_LAN_CLIENT_NS=//p')
unc="\\\\$addr\\docs"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8

in_client() { ip netns exec "$client_ns" "$@"; }
for _ in $(seq 100); do
    in_client smbclient -N -L "$addr" >/dev/null 2>&1 && break
    sleep 0.2
done

now() { date +%s.%N; }
# timed <command…>: the command's wall time in seconds; a failure ends the bench.
timed() {
    local s e
    s=$(now)
    "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    e=$(now)
    echo "$e - $s" | bc
}
# ours <command…>: the seconds lanxfer's bench program printed.
ours() {
    local t
    t=$(in_client "$@" 2>"$work/err") || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    echo "$t"
}
smbc() { in_client smbclient -N "//$addr/docs" -c "$1"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { echo "scale=3; $1 / $2" | bc; }
settle() { sync; }

# report <title> <files of lanxfer, peer, cp times> <peer name>
report() {
    local title=$1 peer=$3 a b c
    a=$(median <"$2.ours")
    b=$(median <"$2.peer")
    c=$(median <"$2.cp")
    printf '%s, median of %d interleaved rounds\n' "$title" "$rounds"
    printf '  lanxfer     %8.3f s   (%s)\n' "$a" "$(paste -sd' ' "$2.ours")"
    printf '  %-11s %8.3f s   (%s)\n' "$peer" "$b" "$(paste -sd' ' "$2.peer")"
    printf '  local cp    %8.3f s   (%s)\n' "$c" "$(paste -sd' ' "$2.cp")"
    printf '  lanxfer / %s: %s   lanxfer / cp: %s\n' "$peer" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
}

# rounds_of <name> <ours-fn> <peer-fn> <cp-fn>: runs the three in turning order.
rounds_of() {
    local name=$1 r i fn kind
    : >"$work/$name.ours"
    : >"$work/$name.peer"
    : >"$work/$name.cp"
    local kinds=(ours peer cp)
    for r in $(seq "$rounds"); do
        for i in 0 1 2; do
            kind=${kinds[$(((i + r) % 3))]}
            case $kind in ours) fn=$2 ;; peer) fn=$3 ;; cp) fn=$4 ;; esac
            settle
            "$fn" "$r" >>"$work/$name.$kind"
        done
    done
}

same_tree() { diff -r "$1" "$2" >&2 || { echo "the copy in $2 differs from $1" >&2; exit 1; }; }

make_small_files() { # <folder> <count> <per folder, 0: all in one>
    local dir=$1 n=$2 per=$3 d
    mkdir -p "$dir"
    head -c $((n * small_kib * 1024)) /dev/urandom | (cd "$dir" && split -b $((small_kib * 1024)) -d -a 6 - f)
    ((per)) || return 0
    for ((d = 0; d * per < n; d++)); do
        mkdir "$dir/d$d"
        (cd "$dir" && mv $(seq -f "f%06g" $((d * per)) $((d * per + per - 1 < n - 1 ? d * per + per - 1 : n - 1))) "d$d/")
    done
}

# ---- upload / download -----------------------------------------------------
need_big() {
    [[ -f "$work/big.bin" ]] && return
    head -c $((big_mib << 20)) /dev/urandom >"$work/big.bin"
}
up_ours() { rm -rf "$docs"/up*; ours "$bench" copy "$work/big.bin" "$unc\\up$1"; }
up_peer() { rm -f "$docs/big-peer.bin"; timed smbc "put $work/big.bin big-peer.bin"; }
up_cp() { rm -rf "$work/cp"; mkdir "$work/cp"; timed cp "$work/big.bin" "$work/cp/"; }
bench_upload() {
    need_big
    cat "$work/big.bin" >/dev/null
    rounds_of upload up_ours up_peer up_cp
    cmp -s "$work/big.bin" "$docs/up$rounds/big.bin" || { echo "the uploaded copy differs" >&2; exit 1; }
    report "upload of $big_mib MiB" "$work/upload" "smbclient put"
    rm -rf "$docs"/up* "$docs/big-peer.bin" "$work/cp"
}

down_ours() { rm -rf "$work/down"; mkdir "$work/down"; ours "$bench" copy "$unc\\big.bin" "$work/down"; }
down_peer() { rm -f "$work/big-peer.bin"; timed smbc "get big.bin $work/big-peer.bin"; }
down_cp() { rm -rf "$work/cp"; mkdir "$work/cp"; timed cp "$docs/big.bin" "$work/cp/"; }
bench_download() {
    need_big
    cp "$work/big.bin" "$docs/big.bin"
    cat "$docs/big.bin" >/dev/null
    rounds_of download down_ours down_peer down_cp
    cmp -s "$work/big.bin" "$work/down/big.bin" || { echo "the downloaded copy differs" >&2; exit 1; }
    report "download of $big_mib MiB" "$work/download" "smbclient get"
    rm -rf "$docs/big.bin" "$work/down" "$work/big-peer.bin" "$work/cp"
}

# ---- many small files --------------------------------------------------------
tree_ours() { rm -rf "$docs"/tree*; ours "$bench" copy "$work/src/tree" "$unc\\tree$1"; }
tree_peer() {
    rm -rf "$docs/peer"
    timed smbc "prompt OFF; recurse ON; mkdir peer; cd peer; lcd $work/src; mput tree"
}
tree_cp() { rm -rf "$work/cp"; mkdir "$work/cp"; timed cp -r "$work/src/tree" "$work/cp/"; }
bench_tree() {
    make_small_files "$work/src/tree" "$tree_files" 100
    cat "$work"/src/tree/*/* >/dev/null
    rounds_of tree tree_ours tree_peer tree_cp
    same_tree "$work/src/tree" "$docs/tree$rounds/tree"
    same_tree "$work/src/tree" "$docs/peer/tree"
    report "$tree_files files of $small_kib KiB, 100 to a folder, up" "$work/tree" "mput"
    rm -rf "$docs"/tree* "$docs/peer" "$work/cp" "$work/src"
}

drop_ours() {
    rm -rf "$docs"/drop*
    mkdir "$docs/drop$1"
    ours "$bench" drop "$unc\\drop$1" "$work"/drops/*
}
drop_peer() {
    rm -rf "$docs/peer"
    timed smbc "prompt OFF; mkdir peer; cd peer; lcd $work/drops; mput *"
}
drop_cp() { rm -rf "$work/cp"; mkdir "$work/cp"; timed cp "$work"/drops/* "$work/cp/"; }
bench_drop() {
    make_small_files "$work/drops" "$drop_files" 0
    cat "$work"/drops/* >/dev/null
    rounds_of drop drop_ours drop_peer drop_cp
    same_tree "$work/drops" "$docs/drop$rounds"
    same_tree "$work/drops" "$docs/peer"
    report "$drop_files files of $small_kib KiB dropped from the file manager" "$work/drop" "mput"
    rm -rf "$docs"/drop* "$docs/peer" "$work/cp" "$work/drops"
}

# ---- memory ------------------------------------------------------------------
# The summed PSS in KiB of the bench program and its helpers, now.
pss_now() {
    local sum=0 pid kb
    for pid in $(ip netns pids "$client_ns" 2>/dev/null); do
        case $(cat "/proc/$pid/comm" 2>/dev/null) in copy_bench | lanxfer-copywor*) ;; *) continue ;; esac
        kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
        sum=$((sum + ${kb:-0}))
    done
    echo "$sum"
}
# peak_pss <command…>: runs it in the client namespace and samples every 50 ms.
peak_pss() {
    local peak=0 kb pid
    in_client "$@" >"$work/mem.out" 2>"$work/err" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        kb=$(pss_now)
        ((kb <= peak)) || peak=$kb
        sleep 0.05
    done
    wait "$pid" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    echo "$peak"
}
bench_memory() {
    head -c $((mem_mib << 20)) /dev/urandom >"$work/mem.bin"
    settle
    local up down
    up=$(peak_pss "$bench" copy "$work/mem.bin" "$unc\\mem")
    local up_s
    up_s=$(cat "$work/mem.out")
    cmp -s "$work/mem.bin" "$docs/mem/mem.bin" || { echo "the uploaded copy differs" >&2; exit 1; }
    rm -f "$work/mem.bin"
    settle
    mkdir "$work/memdown"
    down=$(peak_pss "$bench" copy "$unc\\mem\\mem.bin" "$work/memdown")
    cmp -s "$docs/mem/mem.bin" "$work/memdown/mem.bin" || { echo "the downloaded copy differs" >&2; exit 1; }
    printf 'memory: peak summed PSS of the GUI process and its copy helpers, %d MiB\n' "$mem_mib"
    printf '  upload     %8.1f MiB   (%s s)\n' "$(echo "scale=1; $up / 1024" | bc)" "$up_s"
    printf '  download   %8.1f MiB   (%s s)\n' "$(echo "scale=1; $down / 1024" | bc)" "$(cat "$work/mem.out")"
    rm -rf "$docs/mem" "$work/memdown"
}

for w in "${work_list[@]}"; do
    case $w in
    upload | download | tree | drop | memory) "bench_$w" ;;
    *) echo "unknown work: $w (upload download tree drop memory)" >&2; exit 2 ;;
    esac
done
