#!/usr/bin/env bash
# Installs the build into a temporary prefix (and once more through DESTDIR) and
# checks what a Debian desktop needs: the program on the prefix's bin, its worker
# under libexec, the menu entry and its icon, and that the installed program
# finds the installed worker.
set -euo pipefail
build=$1
lookup=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
worker=$prefix/libexec/lanxfer/lanxfer-copyworker
[ -x "$prefix/bin/lanxfer" ] || fail "no program in $prefix/bin"
[ -x "$worker" ] || fail "no worker at $worker"
entry=$prefix/share/applications/lanxfer.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Exec=lanxfer' "$entry" || fail "the entry does not start lanxfer"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] || fail "no icon named $icon"

# The program's lookup, run from the installed program's folder.
cp "$lookup" "$prefix/bin/"
found=$("$prefix/bin/$(basename "$lookup")")
[ "$(readlink -f "$found")" = "$(readlink -f "$worker")" ] || fail "the installed program would start $found"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
[ -x "$tmp/stage/usr/libexec/lanxfer/lanxfer-copyworker" ] || fail "DESTDIR install has no worker"
echo "installed layout ok"
