#!/usr/bin/env bash
# The makensis versions the installer's build takes (the fix for CVE-2023-37378: 3.09, or
# Debian's 3.08-3+deb12u1) and refuses (older ones, or a version that cannot be read), with
# stand-ins that print them; and the makensis the build uses.
# Usage: makensis_version_test.sh <check-makensis.sh> <makensis>
set -euo pipefail
check=$1 makensis=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "makensis version check: $*" >&2; exit 1; }
verdict() {  # verdict <what makensis -VERSION prints>: "takes" or "refuses"
  printf '#!/bin/sh\nprintf "%%s\\r\\n" "%s"\n' "$1" >"$work/makensis"
  chmod +x "$work/makensis"
  if bash "$check" "$work/makensis" 2>/dev/null; then echo takes; else echo refuses; fi
}
while read -r printed expected; do
  [ "$(verdict "$printed")" = "$expected" ] || fail "$printed: not $expected"
done <<'CASES'
v3.08-3+deb12u1 takes
v3.08-3+deb12u2 takes
v3.09 takes
v3.10 takes
v3.08 refuses
v3.08-3 refuses
v3.08-2 refuses
v3.06.1-1 refuses
v2.51 refuses
garbage refuses
CASES
[ "$(verdict "")" = refuses ] || fail "an empty version was taken"
rm "$work/makensis"
! bash "$check" "$work/makensis" 2>/dev/null || fail "a missing makensis was taken"
bash "$check" "$makensis" || fail "the makensis of this build is refused"
echo "makensis version check: passed"
