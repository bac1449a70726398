# Sourced by a bench script: brings up the test LAN (tests/lan/lanctl), waits for
# its browse lists, and takes it down again when the script ends. Sets root,
# lanctl, LANXFER_LAN_ID and runtime (Qt's runtime folder for the window).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lanctl="$root/tests/lan/lanctl"
LANXFER_LAN_ID=$("$lanctl" up)
export LANXFER_LAN_ID
runtime=$(mktemp -d)
trap '"$lanctl" down >/dev/null 2>&1 || true; rm -rf "$runtime"' EXIT
"$lanctl" wait 180 >/dev/null
