#!/usr/bin/env bash
# Fails unless the makensis given is one with the fix for CVE-2023-37378 (an uninstaller's
# temporary folder that a user could take over): 3.09 or later, or Debian's 3.08-3+deb12u1 or a
# later revision of it, as its own -VERSION says ("v3.08-3+deb12u1").
# Usage: check-makensis.sh <makensis>
set -euo pipefail
minimum=3.08-3+deb12u1
version=$("$1" -VERSION 2>/dev/null | tr -d '\r' | head -n 1) || true
version=${version#v}
if ! [[ $version =~ ^[0-9]+\.[0-9]+ ]]; then
  echo "check-makensis: cannot read the version of $1 (\"$version\")" >&2
  exit 1
fi
if ! dpkg --compare-versions "$version" ge "$minimum"; then
  echo "check-makensis: makensis $version is older than $minimum, which fixes CVE-2023-37378" >&2
  exit 1
fi
