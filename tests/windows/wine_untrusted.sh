#!/usr/bin/env bash
# The shipped programs run with administrator rights: under Wine they take nothing that a
# process of the same user without those rights can set or place.
#   0. SDL's dynamic API, which loads the library SDL_DYNAMIC_API names, is not in the programs:
#      the variable's name is in neither program's bytes.
#   1. update.exe and brimla.exe started with BRIMLA_PLATFORM (a settings file that moves the
#      program folder to a decoy folder) and SUI_DRIVER_CHANNEL (the UI driver's pipe) in their
#      environment, and no settings file beside them, use neither: their logs land in their own
#      folder, the decoy folder stays empty, no pipe comes up. Nor do they take SDL's variables:
#      the DLL SDL_DYNAMIC_API names (in a folder of the user's) is never loaded, and brimla.exe
#      shows its windows on the screen with SDL's Windows driver although SDL_VIDEODRIVER names
#      the offscreen one, whose frames SDL_VIDEO_OFFSCREEN_SAVE_FRAMES would write to files.
#      c-ares's variables (search domains, resolver options, host aliases, a hosts file, the
#      system folder its hosts file's path expands) are set too; the programs clear or reset
#      them first (the library-environment table shows it in the process).
#   2. DLLs planted beside brimla.exe under the names of DLLs loaded at run time (dwmapi.dll,
#      which the kit loads; uxtheme.dll, which Wine's user32 loads) are never loaded, although
#      Wine is told to prefer such a copy: every DLL comes from the system folder.
#   3. With the settings file in the program folder the same check sees the channel come up.
#   wine_untrusted.sh <program folder> <channel_relay.exe> <planted.dll> <output folder>
# The program folder holds brimla.exe, update.exe and brimla.dat; WINEPREFIX names a prepared
# prefix. Nothing leaves the loopback: every host of the client is a closed port of 127.0.0.1.
set -euo pipefail
program=$1 relay=$2 planted=$3 out=$(realpath -m "$4")
src=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$out"
mkdir -p "$out/app" "$out/decoy" "$out/user"

# 0. Before anything runs: the name in ASCII and in UTF-16.
for exe in brimla.exe update.exe; do
  if strings -a "$program/$exe" | grep -qF SDL_DYNAMIC_API ||
     strings -a -e l "$program/$exe" | grep -qF SDL_DYNAMIC_API; then
    echo "untrusted: FAILED: $exe holds SDL_DYNAMIC_API (SDL's dynamic API is compiled in)" >&2
    exit 1
  fi
done
{
  echo "[HOST]"
  for k in API PUSH UPDATE UPDATE_FALLBACK PAY PAY2 SITE SITE2 LOG CHAT; do echo "$k=127.0.0.1:9"; done
  echo "BACKUP=127.0.0.1"
  echo "PUBLIC_IP_URL=http://127.0.0.1:9/"
} >"$out/app/service.ini"
planted_names=(dwmapi uxtheme)
for dll in "${planted_names[@]}"; do cp "$planted" "$out/app/$dll.dll"; done
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;$(IFS=,; echo "${planted_names[*]}")=n,b"
source "$src/tests/windows/script_support.sh"
fail() {
  echo "untrusted: FAILED: $*" >&2
  for f in "$out"/*.out; do
    echo "--- $f:" >&2
    grep -v ':trace:' "$f" | tail -10 >&2 || true
  done
  exit 1
}
wine_path() { echo "Z:$1" | tr / '\\'; }
json_text() { printf '%s' "${1//\\/\\\\}"; }
# The DLLs Wine's trace in <file> shows loaded from the program's folder, the programs aside.
here=$(wine_path "$out/app")
dlls_from_here() {
  grep -o 'Loaded L"[^"]*"' "$1" | sed 's/^Loaded L"//; s/"$//; s/\\\\/\\/g' |
    grep -iF "$here\\" | grep -viE '\\(brimla|update)\.exe$' || true
}
# Ends a client started in the background and waits for it.
end_client() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# The windows, and with them the run-time loads of their DLLs, need an X display.
Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp 8>"$out/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$out/display")"
source "$src/tests/windows/wine_desktop.sh"
wait_for_displayless_desktop

# What any process of the user can set for the programs it starts.
printf '{"exePathOverride": "%s", "timeScale": 0.01}\n' \
  "$(json_text "$(wine_path "$out/decoy/brimla.exe")")" >"$out/decoy.json"
pipe="\\\\.\\pipe\\brimla-untrusted-$$"
cp "$planted" "$out/user/sdl.dll"
untrusted_env=(BRIMLA_PLATFORM="$(wine_path "$out/decoy.json")" SUI_DRIVER_CHANNEL="$pipe"
               SDL_DYNAMIC_API="$(wine_path "$out/user/sdl.dll")" SDL_VIDEODRIVER=offscreen
               SDL_VIDEO_OFFSCREEN_SAVE_FRAMES=1 LOCALDOMAIN=planted.example
               RES_OPTIONS="ndots:15 attempts:5 timeout:30"
               HOSTALIASES="$(wine_path "$out/user/aliases")"
               CARES_HOSTS="$(wine_path "$out/user/hosts")")
# Whether Wine's trace in <file> shows the DLL SDL_DYNAMIC_API names loaded, or it left its mark.
loaded_sdl_dll() {
  grep -qi 'Loaded L"[^"]*\\sdl\.dll"' "$1" || [ -e "$out/user/sdl.dll.loaded" ]
}

# 1a. update.exe, alone in its folder: with no move list it logs, fails to start the client
# again (there is none) and ends.
cp "$program/update.exe" "$out/app/"
(cd "$out/app" && exec env "${untrusted_env[@]}" WINEDEBUG=+loaddll timeout 120 wine update.exe) \
  >"$out/update.out" 2>&1 || true
[ -z "$(ls -A "$out/decoy")" ] || fail "update.exe used the folder its environment named"
compgen -G "$out/app/log/mover/*.log" >/dev/null || fail "update.exe wrote no log in its own folder"
from_here=$(dlls_from_here "$out/update.out")
[ -z "$from_here" ] || fail "update.exe loaded DLLs from its folder: $from_here"
loaded_sdl_dll "$out/update.out" && fail "update.exe loaded the DLL SDL_DYNAMIC_API names"

# 1b, 2. brimla.exe with the same environment, Wine tracing every DLL it loads, up to its
# login dialog (whose window loads dwmapi.dll).
cp "$program/brimla.exe" "$program/brimla.dat" "$out/app/"
(cd "$out/app" && exec env "${untrusted_env[@]}" WINEDEBUG=+loaddll wine brimla.exe) \
  >"$out/brimla.out" 2>&1 &
client=$!
pids+=($client)
loaded_dwmapi() { grep -qi 'Loaded L"[^"]*\\dwmapi\.dll"' "$out/brimla.out"; }
ended() { ! kill -0 "$client" 2>/dev/null; }
wait_until 120 eval 'loaded_dwmapi || ended' || fail "brimla.exe did not come to its windows"
ended && fail "brimla.exe ended"
rc=0
wine "$relay" "$pipe" 3000 </dev/null >"$out/relay.out" 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "brimla.exe opened the driver channel its environment named ($rc)"
[ -z "$(ls -A "$out/decoy")" ] || fail "brimla.exe used the folder its environment named"
compgen -G "$out/app/log/*.log" >/dev/null || fail "brimla.exe wrote no log in its own folder"
# Every DLL Wine loaded for it came from elsewhere than the program's folder, and no planted
# copy left its mark.
from_here=$(dlls_from_here "$out/brimla.out")
[ -z "$from_here" ] || fail "brimla.exe loaded DLLs from its folder: $from_here"
for dll in "${planted_names[@]}"; do
  [ ! -e "$out/app/$dll.dll.loaded" ] || fail "the planted $dll.dll was loaded"
done
loaded_sdl_dll "$out/brimla.out" && fail "brimla.exe loaded the DLL SDL_DYNAMIC_API names"
# SDL's own driver: no frame went to a file, and the login dialog is a window on the X screen.
compgen -G "$out/app/*.bmp" >/dev/null && fail "brimla.exe wrote its frames to files"
on_screen() { xdotool search --onlyvisible --class brimla.exe >/dev/null 2>&1; }
wait_until 60 on_screen || fail "brimla.exe shows no window: SDL took the driver of its environment"
end_client "$client"

# 3. The settings file in the program folder names the channel: it comes up and answers.
printf '{"driverChannel": "%s"}\n' "$(json_text "$pipe")" >"$out/app/platform-test.json"
(cd "$out/app" && exec wine brimla.exe) >"$out/brimla-2.out" 2>&1 &
client=$!
pids+=($client)
echo windows | wine "$relay" "$pipe" 120000 >"$out/relay-2.out" 2>&1 || true
grep -q '"ok":true' "$out/relay-2.out" || fail "the channel of the settings file did not answer"
end_client "$client"
echo "untrusted: passed"
