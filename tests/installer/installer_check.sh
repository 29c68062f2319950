#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: a silent install (files, shortcut,
# uninstall entry with the version), the installed client started (pointed at a closed port of
# 127.0.0.1), a second install refused while it runs, the installed client updated through its
# update road (an update host on 127.0.0.1 offers a newer brimla.exe; the question answered
# through the driver channel, whose named pipe channel_relay.exe reaches), and a silent
# uninstall that takes the program folder, the shortcut, the uninstall entry, the
# start-with-Windows value and the phonebook.
# Usage: installer_check.sh <installer.exe> <version> <work folder> <channel_relay.exe>
set -euo pipefail
setup=$1 version=$2 work=$3 relay=$(realpath "$4")
src=$(cd "$(dirname "$0")/../.." && pwd)

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work"
mkdir -p "$work"
client_pid=
relay_pid=
cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; fi
  if [ -n "$relay_pid" ]; then kill "$relay_pid" 2>/dev/null || true; fi
  bash "$src/tests/platform/conformance/tls_fixture.sh" stop "$work/update" || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
# A write to the channel's relay after it ended fails instead of ending the check.
trap '' PIPE
wineboot --init >/dev/null 2>&1

program="$WINEPREFIX/drive_c/Program Files/Brimla"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/棱枫代理.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimla'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

fail() { echo "installer check: $*" >&2; exit 1; }
reg_text() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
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

# 3. The update road: the client finds a newer version on its update host, asks, downloads it,
# and the mover replaces brimla.exe and starts it again, which shows the new version.
bash "$src/tests/platform/conformance/tls_fixture.sh" start "$work/update" >/dev/null
port=$(cat "$work/update/port")
next=${version%?}$([ "${version: -1}" = 9 ] && echo 8 || echo 9)
# The new program: the installed one with every copy of its version text (narrow and UTF-16)
# raised.
VERSION_FROM=$version VERSION_TO=$next perl -0777 -pe '
  BEGIN { ($f, $t) = @ENV{qw(VERSION_FROM VERSION_TO)}; ($wf, $wt) = map { join "\0", split(//), "" } $f, $t }
  s/\Q$f\E/$t/g; s/\Q$wf\E/$wt/g' "$program/brimla.exe" >"$work/brimla-next.exe"
new_md5=$(md5sum <"$work/brimla-next.exe" | cut -d' ' -f1)
[ "$new_md5" != "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" ] || fail "no new program made"
reply() {  # reply <path under www> <file>: the whole HTTP reply the server sends for it
  mkdir -p "$(dirname "$work/update/www/$1")"
  { printf 'HTTP/1.0 200 OK\r\nContent-Length: %s\r\nConnection: close\r\n\r\n' "$(stat -c %s "$2")"
    cat "$2"; } >"$work/update/www/$1"
}
printf '<?xml version="1.0" encoding="utf-8"?>\n<update>\n  <url>https://127.0.0.1:%s/files/</url>\n  <file md5="%s" path="brimla.exe"/>\n</update>\n' \
  "$port" "$new_md5" >"$work/autoupdate.xml"
reply autoupdate.xml "$work/autoupdate.xml"
reply files/brimla.exe "$work/brimla-next.exe"
cp "$work/update/ca.pem" "$program/update-ca.pem"
{
  echo "[HOST]"
  for k in API PUSH PAY PAY2 SITE SITE2 LOG CHAT; do echo "$k=127.0.0.1:9"; done
  echo "UPDATE=127.0.0.1:$port"
  echo "UPDATE_FALLBACK=127.0.0.1:$port"
  echo "BACKUP=127.0.0.1"
  echo "PUBLIC_IP_URL=http://127.0.0.1:9/"
  echo "[UPDATE]"
  echo "CA_FILE=C:\\Program Files\\Brimla\\update-ca.pem"
} >"$program/service.ini"
pipe="\\\\.\\pipe\\brimla-installer-check-$$"
# The channel is named by the test settings file in the program folder (never the environment).
printf '{"driverChannel": "%s"}\n' "${pipe//\\/\\\\}" >"$program/platform-test.json"
(cd "$program" && exec wine "C:\\Program Files\\Brimla\\brimla.exe") \
  >"$work/client-update.out" 2>&1 &
client_pid=$!
# The channel through the relay; a new relay once the mover's restart holds the pipe again, on
# FIFOs of its own (the old relay may hold the old ones a while).
channels=0
open_channel() {
  { exec 3>&- 4<&-; } 2>/dev/null || true
  channels=$((channels + 1))
  local to="$work/to_relay.$channels" from="$work/from_relay.$channels"
  mkfifo "$to" "$from"
  wine "$relay" "$pipe" 120000 <"$to" >"$from" 2>/dev/null &
  relay_pid=$!
  exec 3>"$to" 4<"$from"
  local hello
  read -r -t 150 hello <&4 && [[ $hello == *connected* ]]
}
cmd() {
  local reply
  echo "$1" >&3 2>/dev/null || return 1
  read -r -t 60 reply <&4 || return 1
  echo "$reply"
}
shown() { cmd windows | grep -q "\"layout\":\"LAYOUT:$1\",[^}]*\"shown\":true"; }
text_of() { cmd "find $1 $2" | sed -n 's/.*"text":"\([^"]*\)".*/\1/p'; }
open_channel || fail "the installed client's driver channel did not come up"
wait_for 90 shown XML_BACKBOX || fail "the installed client did not offer the update"
cmd "click XML_BACKBOX btn_updater_ok" | grep -q '"ok":true' || fail "the update was not accepted"
# The client hands over to the mover and ends; the mover starts the new program.
ended() { ! kill -0 "$client_pid" 2>/dev/null; }
wait_for 120 ended || fail "the client did not end for the update"
wait "$client_pid" || fail "the client ended with $? for the update"
client_pid=
# The old relay ends at the end of its input, which the new channel closes.
open_channel || fail "the updated client's driver channel did not come up"
updated() { [ "$(text_of XML_LOGIN txt_login_infro)" = "自动更新完成" ]; }
wait_for 60 updated || fail "the updated client does not say the update is done"
[ "$(text_of XML_LOGIN txt_version)" = "v$next" ] || fail "the updated client does not show v$next"
[ "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" = "$new_md5" ] || fail "brimla.exe was not replaced"
[ ! -e "$program/move.xml" ] || fail "the mover left move.xml"
[ ! -e "$program/autoTemp/brimla.exe" ] || fail "the download was left in autoTemp"
for f in update.exe brimla.dat service.ini uninstall.exe; do
  [ -f "$program/$f" ] || fail "$f went from the program folder in the update"
done
[ "$(reg_text "$uninstall_key" InstallLocation)" = 'C:\Program Files\Brimla' ] ||
  fail "the update changed the uninstall entry"
cmd "click XML_LOGIN btn_close" >/dev/null || true
gone() { ! cmd windows >/dev/null; }
wait_for 60 gone || fail "the updated client did not end"
exec 3>&- 4<&-
wait "$relay_pid" 2>/dev/null || true
relay_pid=
rm -f "$program/update-ca.pem" "$program/platform-test.json"

# 4. What the client leaves for the uninstaller: the start-with-Windows value and a phonebook.
wine reg add "$run_key" /v brimla /d "\"C:\\Program Files\\Brimla\\brimla.exe\"" /f >/dev/null
printf '[BRIMLAIKE]\r\nPhoneNumber=127.0.0.1\r\n' >"$program/Skin.dat"
mkdir -p "$program/log"
echo kept >"$program/log/log.log"

# 5. Silent uninstall (the uninstaller runs from a copy of itself: wait for the folder to go).
uninstalled() { ! wine reg query "$uninstall_key" >/dev/null 2>&1 && [ ! -e "$program" ]; }
# The updated client, no child of this check, may still be ending when its channel is gone: the
# uninstaller refuses while it runs, so it is tried again.
for _ in 1 2 3; do
  wine "C:\\Program Files\\Brimla\\uninstall.exe" /S || fail "the silent uninstall failed ($?)"
  if wait_for 60 uninstalled; then break; fi
  # A refused uninstall removed nothing; anything else is a fault of its own.
  [ -f "$program/brimla.exe" ] && [ -f "$program/uninstall.exe" ] || break
done
uninstalled || fail "the uninstall left the program folder or its entry"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu shortcut"
[ -z "$(reg_value "$run_key" brimla)" ] || fail "the uninstall left the start-with-Windows value"
echo "installer check: passed"
