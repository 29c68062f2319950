#!/usr/bin/env bash
# Start-up of the Windows program under Wine: brimla.exe's start to its login dialog on the
# screen, over the same for the bare SDL2 program cross-built the same way (one window with one
# line of text), in one run on an X server of its own (Xvfb) against the devserver on 127.0.0.1.
# Both are started in turns, each with a fresh program folder; the medians are compared.
#   bench/bench_wine_start.sh [rounds]     (after: cmake --build build/windows --target brimla \
#                                            bench_startup_bare; the devserver of build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
program=build/windows/program
bare=build/windows/bench_startup_bare.exe
devserver=build/default/devserver/devserver
for f in "$program/brimla.exe" "$bare" "$devserver"; do
  [ -e "$f" ] || { echo "missing $f (build it first)" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$PWD/build/windows/wineprefix} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp 8>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
"$devserver" --data devserver/data/demo.json --settings common/service.ini \
  --write-ini "$work/service.ini" >"$work/devserver.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^ini ' "$work/devserver.out" && break; sleep 0.1; done
api=$(sed -n 's/^API=//p' "$work/service.ini")
sed -i "s/^UPDATE=.*/UPDATE=$api/; s/^UPDATE_FALLBACK=.*/UPDATE_FALLBACK=$api/" "$work/service.ini"
# One wineserver for the run, started before the first round.
wineserver -p 2>/dev/null || true
font=$(fc-list :lang=zh file | head -n1 | cut -d: -f1)  # a CJK font, as the client's

# Milliseconds from the start of the command until a window with the title is on the screen.
time_to_window() {  # <title> <folder> <command...>
  local title=$1 dir=$2
  shift 2
  local start end pid
  start=$(date +%s%N)
  (cd "$dir" && exec "$@") >/dev/null 2>&1 &
  pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/bare.ms"
: >"$work/client.ms"
for round in $(seq "$rounds"); do
  time_to_window bare "$work" wine "$PWD/$bare" "Z:$font" "Z:$work/bare.out" hold >>"$work/bare.ms"
  rm -rf "$work/app"
  mkdir -p "$work/app"
  cp "$program/brimla.exe" "$program/update.exe" "$program/brimla.dat" "$work/service.ini" \
    "$work/app/"
  time_to_window "棱枫代理" "$work/app" wine brimla.exe >>"$work/client.ms"
  echo "round $round: bare $(tail -n1 "$work/bare.ms") ms, brimla.exe $(tail -n1 "$work/client.ms") ms"
done
bare_ms=$(median <"$work/bare.ms")
client_ms=$(median <"$work/client.ms")
echo "median: bare SDL2 $bare_ms ms, brimla.exe to the login dialog $client_ms ms"
awk -v c="$client_ms" -v b="$bare_ms" 'BEGIN { printf "client_over_bare %.2f\n", c / b }'
