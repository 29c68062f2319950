#!/usr/bin/env bash
# Checks that each program is built for the GUI subsystem (2): Windows opens no console with
# it, so no console window can be closed, nor Ctrl+C pressed, under it.
#   gui_subsystem.sh <objdump> <program.exe>...
set -euo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
  headers=$("$objdump" -p "$program")
  subsystem=$(awk '$1 == "Subsystem" {print $2}' <<<"$headers")
  echo "$program: subsystem $subsystem"
  if [ "$((16#${subsystem:-0}))" -ne 2 ]; then
    echo "$program is not a GUI-subsystem program (subsystem ${subsystem:-none})" >&2
    status=1
  fi
done
exit $status
