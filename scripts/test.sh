#!/usr/bin/env bash
# Builds every test and benchmark with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-test
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCIRROVANE_SANITIZE=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# Every test is a process of its own, and those that draw all connect to one Xvfb server; under load
# the server now and then refuses a connection, which ends that test before it starts. A test that
# fails is therefore run again, up to three times in all; a fault that shows every time still fails.
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" --repeat until-pass:3
else
  ctest --output-on-failure -j "$jobs" --repeat until-pass:3
fi
