# Sourced by scripts/test and scripts/ci-stress: what a run of a build's tests needs around
# ctest. Not a program of its own.

# test_environment <preset>: the sanitizers' options; for the Windows build the Wine prefix in
# the build folder (made on first use) and one wineserver for the whole run (else every test
# process waits for its own to start and stop), stopped when the calling script ends.
test_environment() {
  local preset=$1
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}"
  [ "$preset" = windows ] || return 0
  export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p 2>/dev/null || true  # one may be up already
  trap 'wineserver -k' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    # Wine's service manager starts the services a new prefix registered (its task scheduler
    # among them) only once it has read them back, at its next start.
    wineserver -k || true
    wineserver -w || true
    wineserver -p
  fi
  # The UI font the golden images were made with, whatever other fonts the host has.
  bash tests/windows/wine_prefix_font.sh "$WINEPREFIX"
  # Services Wine starts on first use (RPC, the network store) outlive the test that needed
  # them and keep its output (tests/windows/wine_test.sh keeps that from ctest's pipe): start
  # them here, once, outside the tests.
  LC_ALL=zh_CN.UTF-8 wine build/windows/tests/platform/conformance/test_platform.exe \
    >/dev/null 2>&1 || true
}

# test_jobs <preset>: how many tests ctest runs at once. A test process waits a good part of
# its time (its start, its children, real sockets and timers, a sanitizer's leak check): twice
# as many processes as cores keep the cores busy. Under Wine, one a core.
test_jobs() {
  local cores
  cores=$(nproc)
  if [ "$1" = windows ]; then echo "$cores"; else echo $((cores * 2)); fi
}
