#!/usr/bin/env bash
# Checks that each program imports DLLs of Windows itself only: no third-party library
# (ICU, libcurl, OpenSSL, the MinGW runtime ...) has to ship beside it. Nor does one import the
# shell's calls that open a target through its file association (ShellExecute*, which in an
# elevated program would run the program the user's own classes name with its rights).
#   system_imports.sh <objdump> <program.exe>...
set -euo pipefail
objdump=$1
shift
# Windows' own DLLs the programs may use (names compared in lower case).
allowed=(advapi32.dll comctl32.dll comdlg32.dll crypt32.dll dbghelp.dll gdi32.dll imm32.dll
  iphlpapi.dll kernel32.dll msvcrt.dll mswsock.dll ole32.dll oleaut32.dll psapi.dll
  rasapi32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll version.dll winhttp.dll
  wininet.dll winmm.dll ws2_32.dll wtsapi32.dll)
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  if [ -z "$dlls" ]; then
    echo "$program: no imports found" >&2
    status=1
  fi
  for dll in $dlls; do
    if [[ " ${allowed[*]} " != *" $dll "* ]]; then
      echo "$program imports $dll, which is not part of Windows" >&2
      status=1
    fi
  done
  opening=$("$objdump" -p "$program" | grep -oiE '\bShellExecute[A-Za-z]*' | sort -u || true)
  if [ -n "$opening" ]; then
    echo "$program imports $(echo $opening)" >&2
    status=1
  fi
  echo "$program: $(echo $dlls)"
done
exit $status
