# Sourced by the Wine scripts. Each process they start in the background goes into `pids` and
# ends with the script; wait_until <seconds> <command...> waits for a command to succeed, 1
# when it did not in time.
pids=()
end_started_processes() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap end_started_processes EXIT
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.3
  done
}
