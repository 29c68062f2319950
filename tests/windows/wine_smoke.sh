#!/usr/bin/env bash
# Smoke road of the Windows program under Wine and Xvfb, against the native devserver on
# 127.0.0.1: start, the login dialog, log in as the demo account (X input; the channel tells
# where the controls are), the main window, the information window's node list with latencies,
# hidden to the tray and back by a click on the icon, and by a second start, connect (Wine's RAS refuses the dial: the
# refused state and the off-line window), help from the main menu while the desktop's shell does
# not answer (held, as a hung Explorer) and the user's own classes name a marker program for web
# addresses (the window goes on working, nothing is started, the address box shows the page's
# address), exit through the main menu with the hand-over still held. Every window's screenshot
# is saved and compared with its Linux golden, and the X screen's picture of it must not be
# black.
#   wine_smoke.sh <program folder> <channel_relay.exe> <devserver> <shot_tool> <output folder>
#                 <url_recorder.exe>
# The program folder holds brimla.exe and brimla.dat; WINEPREFIX names a prepared prefix.
set -euo pipefail
program=$1 relay=$2 devserver=$3 shot_tool=$4 out=$(realpath -m "$5") recorder=$(realpath "$6")
src=$(cd "$(dirname "$0")/../.." && pwd)
# A screenshot matches its golden when at most this share of its pixels differs from it by more
# than this much in a channel: the texts the road shows (a latency, an error code, the version)
# differ from the goldens' fixtures, the drawing must not.
tolerance=16 max_share=20
# The X screen's picture of a shown window: at most this share of near-black pixels.
max_dark=10

rm -rf "$out"
mkdir -p "$out/app"
cp "$program/brimla.exe" "$program/update.exe" "$program/brimla.dat" "$out/app/"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$src/tests/windows/script_support.sh"
fail() {
  echo "smoke: FAILED: $*" >&2
  echo "--- client output:" >&2
  tail -20 "$out/brimla.out" >&2 || true
  echo "--- end of the client's log:" >&2
  tail -20 "$out"/app/log/*.log >&2 2>/dev/null || true
  exit 1
}

# The X server, on the first free display.
Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp 8>"$out/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$out/display")"
# WM_STATE on the mapped windows, as a window manager sets it: else Wine waits 2 s for it at
# every hide of a window. Nothing else a window manager does (the windows stay unframed and
# where the program puts them).
"$shot_tool" wm-state "$DISPLAY" >"$out/wm-state.out" 2>&1 &
pids+=($!)

# The devserver with the demo data; the client's update check asks its API site (no TLS, no
# list) and fails there at once, so nothing leaves the loopback.
"$devserver" --data "$src/devserver/data/demo.json" --settings "$src/common/service.ini" \
  --write-ini "$out/app/service.ini" >"$out/devserver.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^ini ' "$out/devserver.out" && break; sleep 0.1; done
grep -q '^ini ' "$out/devserver.out" || fail "the devserver did not start"
api=$(sed -n 's/^API=//p' "$out/app/service.ini")
sed -i "s/^UPDATE=.*/UPDATE=$api/; s/^UPDATE_FALLBACK=.*/UPDATE_FALLBACK=$api/" \
  "$out/app/service.ini"

# The unit tests before this road ran without an X display.
source "$src/tests/windows/wine_desktop.sh"
wait_for_displayless_desktop
start=$(date +%s%N)
pipe="\\\\.\\pipe\\brimla-smoke-$$"
# The program takes its test settings only from its own folder, never from its environment:
# the driver channel, and the desktop's shell as one that never answers.
printf '{"driverChannel": "%s", "holdDesktopShell": true}\n' "${pipe//\\/\\\\}" \
  >"$out/app/platform-test.json"
# The user's own handler of web addresses (HKCU\Software\Classes, which any process of the user
# may write and an elevated process's view of the classes puts first): a marker program. Wine's
# view of the classes is the machine's alone, so the marker is the machine's handler there too;
# the machine's own handlers are put back at the end.
win_path() { echo "Z:$1" | tr / '\\'; }
reg_text() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
handler="\"$(win_path "$recorder")\" \"$(win_path "$out/marker.txt")\" \"%1\""
for scheme in http https; do
  wine reg export "HKLM\\Software\\Classes\\$scheme\\shell\\open\\command" \
    "$(win_path "$out/machine-$scheme.reg")" /y >/dev/null 2>&1 || true
done
{
  echo REGEDIT4
  for root in HKEY_CURRENT_USER HKEY_LOCAL_MACHINE; do
    for scheme in http https; do
      printf '\n[%s\\Software\\Classes\\%s\\shell\\open\\command]\n@="%s"\n' \
        "$root" "$scheme" "$(reg_text "$handler")"
    done
  done
} >"$out/marker.reg"
sed 's/^\[/[-/; /^@=/d' "$out/marker.reg" >"$out/unmark.reg"
restore_handlers() {
  wine regedit /S "$(win_path "$out/unmark.reg")" >/dev/null 2>&1 || true
  for scheme in http https; do
    [ ! -s "$out/machine-$scheme.reg" ] ||
      wine regedit /S "$(win_path "$out/machine-$scheme.reg")" >/dev/null 2>&1 || true
  done
}
trap 'end_started_processes; restore_handlers' EXIT
wine regedit /S "$(win_path "$out/marker.reg")" >/dev/null 2>&1 ||
  fail "the marker could not be registered as the handler of web addresses"
(cd "$out/app" && exec wine brimla.exe) >"$out/brimla.out" 2>&1 &
client=$!
pids+=($client)
# The relay's input and output through FIFOs (a coprocess's would be closed in subshells).
mkfifo "$out/to_relay" "$out/from_relay"
wine "$relay" "$pipe" 60000 <"$out/to_relay" >"$out/from_relay" 2>/dev/null &
pids+=($!)
exec 3>"$out/to_relay" 4<"$out/from_relay"
read -r -t 90 hello <&4 || fail "the driver channel did not come up"
[[ $hello == *connected* ]] || fail "the driver channel did not come up: $hello"

# One channel command; its reply line.
cmd() {
  local reply
  echo "$1" >&3
  read -r -t 60 reply <&4 || fail "no reply to: $1"
  echo "$reply"
}
shown() { cmd windows | grep -q "\"layout\":\"LAYOUT:$1\",[^}]*\"shown\":true"; }
# The centre of a shown control, "x y".
centre() {
  cmd "find $1 $2" | sed -n 's/.*"shown":true.*"rect":\[\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\)\].*/\1 \2 \3 \4/p' |
    awk '{ print int(($1 + $3) / 2), int(($2 + $4) / 2) }'
}
click() {
  local at
  at=$(centre "$1" "$2")
  [ -n "$at" ] || fail "$2 of $1 is not shown"
  xdotool mousemove $at click 1
}
text_of() { cmd "find $1 $2" | sed -n 's/.*"text":"\([^"]*\)".*/\1/p'; }
# The window's screenshot, compared with the golden; the X screen's picture of it not black.
shots=0
shot() {  # <layout> <golden>
  local name
  shots=$((shots + 1))
  name=$(printf '%02d-%s' "$shots" "$1")
  cmd "shot $1 Z:$(echo "$out/$name.png" | tr / '\\\\')" | grep -q '"ok":true' || fail "no shot of $1"
  "$shot_tool" compare "$out/$name.png" "$src/tests/$2" "$tolerance" "$max_share" ||
    fail "$1 differs from its golden"
  "$shot_tool" grab "$DISPLAY" "$out/$name-screen.png" || fail "no grab of the screen"
  local rect
  rect=$(cmd windows | grep -o "\"layout\":\"LAYOUT:$1\",[^}]*" | sed -n 's/.*"rect":\[\([-0-9,]*\)\].*/\1/p' | tr , ' ')
  "$shot_tool" dark "$out/$name-screen.png" "$max_dark" $rect || fail "$1 is drawn black on the screen"
}

wait_until 60 shown XML_LOGIN || fail "no login dialog"
echo "smoke: login dialog after $(( ($(date +%s%N) - start) / 1000000 )) ms"
shot XML_LOGIN shell/golden/login_page_empty.png

click XML_LOGIN cbx_account
sleep 0.3
xdotool type --delay 30 demo
click XML_LOGIN login_password
sleep 0.3
xdotool type --delay 30 demo1234
wait_until 10 test "$(text_of XML_LOGIN login_password)" = "********" || fail "password not typed"
click XML_LOGIN btn_login
wait_until 60 shown XML_MAINWND || fail "no main window after logging in"
wait_until 60 shown XML_INFOR || fail "no information window"
wait_until 60 eval 'cmd "find XML_INFOR list_advance#0" | grep -q "[0-9]ms"' ||
  fail "no node list with latencies"
echo "smoke: first node: $(text_of XML_INFOR 'list_advance#0' | sed 's/\\t/ | /g')"
# The notice the demo account gets lies over the information window: closed first.
if shown XML_NOTICE; then
  cmd "key XML_NOTICE esc" >/dev/null
  wait_until 10 eval '! shown XML_NOTICE' || cmd "click XML_NOTICE btn_close" >/dev/null || true
fi
shot XML_MAINWND shell/golden/main_idle.png
shot XML_INFOR infor/golden/infor_node_list.png

# The tray: the main window's close hides it to Windows' notification area (Wine shows it in a
# small window of its own); a click on the icon there brings it back.
click XML_MAINWND btn_close
wait_until 10 eval '! shown XML_MAINWND' || fail "the main window did not hide to the tray"
tray_window() { tray=$(xdotool search --onlyvisible --name "System Tray" 2>/dev/null | head -n1 || true); [ -n "$tray" ]; }
wait_until 10 tray_window || fail "no notification area"
eval "$(xdotool getwindowgeometry --shell "$tray")"
xdotool mousemove $((X + 8)) $((Y + 10)) click 1
wait_until 10 shown XML_MAINWND || fail "a click on the tray icon did not bring the main window back"

# A second start brings the running client's main window forward (Windows' ShowWindow and
# SetForegroundWindow on its real window) and ends.
click XML_MAINWND btn_close
wait_until 10 eval '! shown XML_MAINWND' || fail "the main window did not hide to the tray"
(cd "$out/app" && exec wine brimla.exe) >"$out/brimla-2.out" 2>&1 &
second=$!
pids+=($second)
wait_until 30 shown XML_MAINWND || fail "a second start did not bring the main window forward"
for _ in $(seq 300); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second start did not end"

# Connect: Wine's RAS refuses the dial.
click XML_MAINWND name_main_one_key_IP_btn
if ! wait_until 20 shown xml_offline; then
  cmd "click XML_MAINWND name_main_one_key_IP_btn" >/dev/null
  wait_until 30 shown xml_offline || fail "no off-line window after the refused dial"
fi
echo "smoke: refused: $(text_of xml_offline maintipText)"
wait_until 20 test "$(text_of XML_MAINWND name_main_one_key_IP_btn)" = "一键换IP" ||
  fail "the main window did not return to the idle button"
shot XML_MAINWND shell/golden/main_failed.png
shot xml_offline shell/golden/offline.png
click xml_offline "=确定"
wait_until 10 eval '! shown xml_offline' || fail "the off-line window did not close"

# Help from the main menu: the desktop's shell does not answer, and the program opens nothing
# itself (the user's marker never starts). The window goes on working meanwhile (its menu opens
# to X input and runs a command), and once the shell's answer time is up the address box shows
# the page's address to copy.
click XML_MAINWND name_menu_btn
wait_until 10 eval 'cmd windows | grep -q "\"menu\":true"' || fail "no main menu"
cmd "click menu =使用帮助" | grep -q '"ok":true' || fail "no help item"
asked=$(date +%s%N)
click XML_MAINWND name_menu_btn
wait_until 10 eval 'cmd windows | grep -q "\"menu\":true"' ||
  fail "the main window does not answer while the shell holds the page"
cmd "click menu =代理日志" | grep -q '"ok":true' || fail "no proxy log item"
marked() { [ -e "$out/marker.txt" ]; }
wait_until 30 eval 'shown XML_URLBOX || marked' || fail "no address box after help"
echo "smoke: address box $(( ($(date +%s%N) - asked) / 1000000 )) ms after help"
marked && fail "help started the user's handler: $(cat "$out/marker.txt")"
site=$(sed -n 's/^SITE=//p' "$out/app/service.ini" | tr -d '\r')
shown_url=$(text_of XML_URLBOX url_text)
[ "$shown_url" = "https://$site/help" ] || fail "the address box shows \"$shown_url\""
shot XML_URLBOX shell/golden/boxes_urlbox.png
# A start would show within this (Wine starts a process in about a second).
sleep 3
marked && fail "help started the user's handler: $(cat "$out/marker.txt")"
click XML_URLBOX url_ok
wait_until 10 eval '! shown XML_URLBOX' || fail "the address box did not close"

# Exit through the main menu: the hand-over held in the shell does not hold it.
click XML_MAINWND name_menu_btn
wait_until 10 eval 'cmd windows | grep -q "\"menu\":true"' || fail "no main menu"
cmd "click menu =退出程序" | grep -q '"ok":true' || fail "no exit item"
for _ in $(seq 300); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
kill -0 "$client" 2>/dev/null && fail "the client did not end"
code=0
wait "$client" || code=$?
[ "$code" = 0 ] || fail "the client ended with $code"
echo "smoke: passed; screenshots in $out"
