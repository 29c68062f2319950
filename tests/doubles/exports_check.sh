#!/usr/bin/env bash
# Every call the program imports from rasapi32 and iphlpapi is exported by its double (a
# missing one would stop the program from loading beside the doubles).
# Usage: exports_check.sh <objdump> <brimla.exe> <doubles folder>
set -euo pipefail
objdump=$1 program=$2 doubles=$3
status=0
for dll in rasapi32 iphlpapi; do
  imported=$("$objdump" -p "$program" |
    awk -v dll="$dll" 'tolower($0) ~ /dll name:/ {on = index(tolower($3), dll ".dll") == 1; next}
                       on && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print $3}' | sort -u)
  exported=$("$objdump" -p "$doubles/$dll.dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\t\[/ {print $3} on && /^$/ {on = 0}' |
    sort -u)
  [ -n "$imported" ] || { echo "$dll: the program imports nothing from it (objdump output changed?)"; status=1; }
  missing=$(comm -23 <(echo "$imported") <(echo "$exported"))
  if [ -n "$missing" ]; then
    echo "$dll double lacks:" $missing
    status=1
  fi
done
exit "$status"
