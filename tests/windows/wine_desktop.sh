# Sourced by the scripts that start the Windows program under Wine on an X display.
# wait_for_displayless_desktop: Wine programs run without an X display (the unit tests, set-up
# commands) get a desktop of their own; while it lives, a program of the same prefix started on
# a display puts its windows there, and they never show. Waits up to 30 s for it to end.
wait_for_displayless_desktop() {
  local pid _
  for _ in $(seq 300); do
    local alive=
    for pid in $(pgrep -f 'explorer.exe /desktop'); do
      if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        alive=1
      fi
    done
    [ -n "$alive" ] || return 0
    sleep 0.1
  done
  return 0
}
