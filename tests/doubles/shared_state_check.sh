#!/usr/bin/env bash
# One state folder for the Linux simulation and the doubles under Wine: what one side writes the
# other reads, and their locks exclude each other (no change is lost while both write at once).
# Usage: shared_state_check.sh <Linux platform-simctl> <doubles folder> <work folder>
set -euo pipefail
native=$1 doubles=$2 work=$3
state="$work/state"
rm -rf "$work"
mkdir -p "$state"
windows() { wine "$doubles/platform-simctl.exe" --dir "Z:$state" "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "shared state check: $*" >&2; exit 1; }

"$native" --dir "$state" ras add-foreign "from-linux" >/dev/null
windows ras list | grep -q "from-linux" || fail "Wine does not see the Linux side's connection"
windows ras add-foreign "from-wine" >/dev/null
"$native" --dir "$state" ras list | grep -q "from-wine" || fail "Linux does not see Wine's connection"

# Both sides add connections at the same time. Wine tries a lock held elsewhere again every
# 100 ms, where a Linux waiter blocks: without a pause between its writes the Linux side would
# take the lock at every turn and the Wine side would wait for good.
rounds=12
stop="$work/stop"
(
  n=0
  while [ ! -e "$stop" ]; do
    "$native" --dir "$state" ras add-foreign "linux-$n" >/dev/null
    n=$((n + 1))
    sleep 0.02
  done
  echo "$n" >"$work/linux-count"
) &
writer=$!
trap 'kill "$writer" 2>/dev/null || true' EXIT
for i in $(seq "$rounds"); do windows ras add-foreign "wine-$i" >/dev/null; done
touch "$stop"
wait "$writer"
expected=$((2 + rounds + $(cat "$work/linux-count")))
listed=$("$native" --dir "$state" ras list | grep -c "foreign" || true)
[ "$listed" = "$expected" ] || fail "$listed connections listed, $expected added"
echo "shared state check: passed ($expected connections)"
