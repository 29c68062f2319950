#!/usr/bin/env bash
# The end-to-end roads of tests/e2e against the Windows program: the Linux test binary drives
# brimla.exe under Wine on an X server of each road's own, through the driver channel's named
# pipe (channel_relay.exe), with the RAS and IP Helper doubles answering from the road's
# simulation state, and the devserver on 127.0.0.1 as on Linux.
#   wine_roads.sh <Windows build folder> <test_e2e> [gtest filter]
# WINEPREFIX names a prepared prefix (default: the build folder's "wineprefix").
set -euo pipefail
build=$(realpath "$1") e2e=$(realpath "$2")
roads='ClientStart.*:FirstStart.*:RoadSecondStart.*:RoadExpired.*:RoadUpdate.*:RoadFaults.*'
filter=${3:-$roads}

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export E2E_WINE_PROGRAM="$build/program" E2E_WINE_DOUBLES="$build/doubles"
export E2E_WINE_RELAY="$build/channel_relay.exe"
for f in "$E2E_WINE_PROGRAM/brimla.exe" "$E2E_WINE_PROGRAM/update.exe" \
  "$E2E_WINE_DOUBLES/rasapi32.dll" "$E2E_WINE_DOUBLES/iphlpapi.dll" "$E2E_WINE_RELAY"; do
  [ -f "$f" ] || { echo "wine roads: $f is missing" >&2; exit 1; }
done
mkdir -p "$WINEPREFIX"
# One wineserver for the whole run, started before anything else of the prefix, and kept
# between the roads: a server that ends with a road's last program takes Wine's services with
# it, and every road pays for their start again. (One that runs already stays as it is.)
own_server=
if wineserver -p 2>/dev/null; then
  own_server=1
fi
log=$(mktemp)
trap 'rm -f "$log"; [ -z "$own_server" ] || wineserver -k 2>/dev/null || true' EXIT
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
bash "$(dirname "$0")/wine_prefix_font.sh" "$WINEPREFIX"
# Wine's services run before the first road: started by a client, they would stay in its
# process group, which a road checks is empty at its end.
wine cmd /c exit >/dev/null 2>&1 || true
# The commands above ran without an X display.
source "$(dirname "$0")/wine_desktop.sh"
wait_for_displayless_desktop
# One road at a time: the clients of one prefix share its named objects, so a second client
# would take itself for a second start of the first.
if "$e2e" --gtest_filter="$filter" 2>&1 | tee "$log"; then
  exit 0
fi
# Wine 8.0's crypt32 closes the descriptor of the host's certificate file twice (fclose, then
# close) when a process first reads its root certificates: a descriptor another thread of the
# client made in between is lost, and Wine ends that thread with "wine client error:". The
# roads that failed so, and only when no road failed otherwise, are walked once more.
failed=$(awk '/^\[  FAILED  \] .* \([0-9]+ ms\)$/ {print $4}' "$log")
by_wine=$(awk '/^\[ RUN      \] / {wine = 0} /wine client error:/ {wine = 1}
  /^\[  FAILED  \] .* \([0-9]+ ms\)$/ {if (wine) print $4}' "$log")
if [ -z "$failed" ] || [ "$failed" != "$by_wine" ]; then
  exit 1
fi
again=$(echo "$by_wine" | paste -sd: -)
echo "wine roads: Wine's own client failed in $again; walking it once more" >&2
"$e2e" --gtest_filter="$again"
