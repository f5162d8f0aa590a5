#!/usr/bin/env bash
# Builds every test and benchmark with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-test
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCIRROVANE_SANITIZE=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=ON
cmake --build "$build" -j "$jobs"
# The leak checker scans the dynamic thread-local blocks it saw handed out; with the OpenGL
# driver's libraries loaded it now and then scanned a stale one and crashed ("Tracer caught
# signal 11"). Unscanned, such a block can only make a leak report appear, never hide one.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasteriser draws on the calling thread: its worker threads, still winding down
# when a test exits, made the same crash more likely.
export LP_NUM_THREADS=0
cd "$build"
# Files the tests write go to a folder of this run's own, so that runs side by side never meet.
TEST_TMPDIR=$(mktemp -d)
export TEST_TMPDIR
# Every test is a process of its own, and those that draw all connect to one Xvfb server. The
# server takes the first free display number itself (-displayfd), so test runs side by side on one
# machine never share or steal a display. A test that fails is run again, up to three times in all,
# as a loaded server now and then refuses a connection; a fault that shows every time still fails.
run_tests() { ctest --output-on-failure -j "$jobs" --repeat until-pass:3; }
if command -v Xvfb >/dev/null 2>&1; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$display_file" "$TEST_TMPDIR"' EXIT
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Error: Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  run_tests
else
  trap 'rm -rf "$TEST_TMPDIR"' EXIT
  run_tests
fi
