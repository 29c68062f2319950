#!/usr/bin/env bash
# Runs one share of a GoogleTest binary's tests in one process: every COUNT-th test, from the
# INDEX-th on, in the order the binary lists them. Tests that start the binary again (children
# run by name) see no sharding in their environment.
#   gtest_shard.sh <binary> <index> <count>
set -euo pipefail
binary=$1 index=$2 count=$3
filter=$("$binary" --gtest_list_tests | awk -v i="$index" -v n="$count" '
  /^[^ ]/ { suite = $1; next }
  {
    name = $1
    if (suite ~ /^DISABLED_/ || name ~ /^DISABLED_/) next
    if (k++ % n == i) { printf "%s%s%s", sep, suite, name; sep = ":" }
  }')
if [ -z "$filter" ]; then
  echo "no test in share $index of $count"
  exit 0
fi
exec "$binary" --gtest_filter="$filter"
