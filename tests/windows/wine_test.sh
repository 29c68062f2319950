#!/usr/bin/env bash
# Runs a test program under Wine for ctest: wine_test.sh WINE PROGRAM ARGS...
# The program writes to a file that is followed until the program's own process ends. Processes
# the program makes Wine start keep its standard error: the desktop (explorer.exe /desktop),
# started by the first program of the prefix that needs a window, lives on while any other
# program of the prefix uses it. Had they the output pipe of ctest, ctest would wait for them.
set -u
wine=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$wine" "$@" >"$log" 2>&1 &
program=$!
tail -n +1 -s 0.1 -f --pid="$program" "$log"
wait "$program"
