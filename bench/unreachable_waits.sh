#!/usr/bin/env bash
# How long the window waits on a computer whose cable is pulled
# (bench/unreachable_waits.cpp), for a click on the computer, on its share and
# F5 in its open share, and the boxes the program showed. Brings up the test LAN
# (tests/lan/lanctl) and takes it down again. Needs root.
# Usage: bench/unreachable_waits.sh [BUILD_DIR]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
source "$(dirname "$0")/lan-up.sh"
"$lanctl" exec client env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" LANXFER_LAN_CTL="$lanctl" \
    "$build/bench/unreachable_waits"
