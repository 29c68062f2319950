#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: a silent install (files, shortcut,
# uninstall entry with the version), the installed client started (pointed at a closed port of
# 127.0.0.1), a second install refused while it runs, and a silent uninstall that takes the
# program folder, the shortcut, the uninstall entry, the start-with-Windows value and the
# phonebook. Usage: installer_check.sh <installer.exe> <version> <work folder>
set -euo pipefail
setup=$1 version=$2 work=$3

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work"
mkdir -p "$work"
client_pid=
cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1

program="$WINEPREFIX/drive_c/Program Files/Brimla"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/棱枫代理.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimla'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

fail() { echo "installer check: $*" >&2; exit 1; }
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n {print $3}'; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq "$((seconds * 5))"); do
    if "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}

# 1. Silent install.
wine "$setup" /S || fail "the silent install failed ($?)"
for f in brimla.exe update.exe brimla.dat service.ini uninstall.exe; do
  [ -f "$program/$f" ] || fail "$f is not in the program folder"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
  fail "the uninstall entry does not carry the version $version"
[ "$(reg_value "$uninstall_key" NoModify)" = 0x1 ] || fail "the uninstall entry is incomplete"

# 2. The installed client runs; a second install is refused and changes nothing.
{
  echo "[HOST]"
  for k in API PUSH UPDATE UPDATE_FALLBACK PAY PAY2 SITE SITE2 LOG CHAT; do echo "$k=127.0.0.1:9"; done
  echo "BACKUP=127.0.0.1"
  echo "PUBLIC_IP_URL=http://127.0.0.1:9/"
} >"$program/service.ini"
before=$(stat -c %Y "$program/brimla.exe")
wine "C:\\Program Files\\Brimla\\brimla.exe" >"$work/client.out" 2>&1 &
client_pid=$!
# The client holds its single-instance name before it opens its log.
has_log() { compgen -G "$program/log/*" >/dev/null; }
wait_for 120 has_log || fail "the installed client did not start (no log)"
rc=0
wine "$setup" /S || rc=$?
[ "$rc" = 3 ] || fail "an install over the running client was not refused ($rc)"
kill -0 "$client_pid" 2>/dev/null || fail "the installed client did not keep running"
[ "$(stat -c %Y "$program/brimla.exe")" = "$before" ] || fail "the refused install changed the program"
grep -q '127.0.0.1:9' "$program/service.ini" || fail "the refused install replaced service.ini"
kill "$client_pid"
wait "$client_pid" 2>/dev/null || true
client_pid=

# 3. What the client leaves for the uninstaller: the start-with-Windows value and a phonebook.
wine reg add "$run_key" /v brimla /d "\"C:\\Program Files\\Brimla\\brimla.exe\"" /f >/dev/null
printf '[BRIMLAIKE]\r\nPhoneNumber=127.0.0.1\r\n' >"$program/Skin.dat"
mkdir -p "$program/log"
echo kept >"$program/log/log.log"

# 4. Silent uninstall (the uninstaller runs from a copy of itself: wait for the folder to go).
uninstalled() { ! wine reg query "$uninstall_key" >/dev/null 2>&1 && [ ! -e "$program" ]; }
wine "C:\\Program Files\\Brimla\\uninstall.exe" /S || fail "the silent uninstall failed ($?)"
wait_for 60 uninstalled || fail "the uninstall left the program folder or its entry"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu shortcut"
[ -z "$(reg_value "$run_key" brimla)" ] || fail "the uninstall left the start-with-Windows value"
echo "installer check: passed"
