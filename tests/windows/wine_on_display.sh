#!/usr/bin/env bash
# Runs a Windows test program under Wine on the X display it is given (xvfb-run), in a Wine
# prefix of its own: for what needs a taskbar, which the unit tests (run without a display)
# do not have.
#   wine_on_display.sh <prefix> <wine> <program> [arguments...]
set -euo pipefail
prefix=$1 wine=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# What the tests must find here instead of skipping.
export BRIMLA_REQUIRE_TASKBAR=1
mkdir -p "$prefix"
trap 'wineserver -k 2>/dev/null || true' EXIT
[ -f "$prefix/system.reg" ] || wineboot --init >/dev/null 2>&1
bash "$(dirname "$0")/wine_prefix_font.sh" "$prefix"
bash "$(dirname "$0")/wine_test.sh" "$wine" "$@"
