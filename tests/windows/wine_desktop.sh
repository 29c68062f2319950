# Sourced by the scripts that run Wine programs in the build's prefix (the tests, the roads).
# desktop_alive: whether the prefix's desktop process runs.
desktop_alive() {
  local pid
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      return 0
    fi
  done
  return 1
}

# wait_for_displayless_desktop: Wine programs run without an X display (the unit tests, set-up
# commands) get a desktop of their own; while it lives, a program of the same prefix started on
# a display puts its windows there, and they never show. Waits up to 30 s for it to end.
wait_for_displayless_desktop() {
  local _
  for _ in $(seq 300); do
    desktop_alive || return 0
    sleep 0.1
  done
  return 0
}

# keep_desktop KEEPER.EXE: Wine starts the desktop with the first program that needs one, hands
# it that program's output, and ends it a moment after its last user; a test that started it
# would keep its output open (ctest waits for that) until the tests after it had ended. Lets the
# desktop of the set-up commands end, then starts the keeper in the background (its output going
# nowhere) and waits up to 30 s for the desktop it holds. wineserver -k ends both.
keep_desktop() {
  local _
  wait_for_displayless_desktop
  wine "$1" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 300); do
    desktop_alive && return 0
    sleep 0.1
  done
  return 0
}
