#!/usr/bin/env bash
# Builds every test and benchmark with AddressSanitizer, UndefinedBehaviorSanitizer and the standard
# library's bounds checks and runs the tests; then builds the tests that share work out over the
# worker pool with ThreadSanitizer and runs them on a pool of 4 threads.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
build=build-test
jobs=$(nproc)
# lld links in a third of the time of the default linker, and the sanitizers' reports read no
# more of the debug information than its line tables (-g1), which are quicker to make.
quick=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${quick[@]}" \
  -DCIRROVANE_SANITIZE=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=ON
cmake --build "$build" -j "$jobs"
# The fuzz programs are built with clang, which refuses some code that gcc takes: they are built
# here too, plain and unoptimised (without the sanitizers, the fuzzer's coverage and debug
# information), which shows that they build for a fraction of what the instrumented build costs.
CC=clang CXX=clang++ cmake -S . -B build-fuzz-check -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 "${quick[@]}" \
  -DCIRROVANE_FUZZ=ON -DCIRROVANE_FUZZ_INSTRUMENT=OFF -DCIRROVANE_TESTS=OFF -DCIRROVANE_BENCH=OFF
cmake --build build-fuzz-check -j "$jobs" --target fuzz_harnesses
# ThreadSanitizer does not combine with AddressSanitizer: a build of its own, of the core and of
# the test programs whose tests run the worker pool (the build makes no others), at -O1: it
# builds in about the time unoptimised code takes, and the instrumented tests run faster.
tsan=build-tsan
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "${quick[@]}" \
  -DCIRROVANE_TSAN=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=OFF -DCIRROVANE_UI=OFF
cmake --build "$tsan" -j "$jobs"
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
# machine never share or steal a display. A test runs once: one that fails now and then is a fault
# to mend, not to hide.
trap 'rm -rf "$TEST_TMPDIR"; [ -z "${display_pid:-}" ] || kill "$display_pid" 2>/dev/null' EXIT
if command -v Xvfb >/dev/null 2>&1; then
  source "$root/scripts/display.sh"
  start_display
fi
ctest --output-on-failure -j "$jobs"
cd "$root/$tsan"
# Every test of the pool's programs again, on a pool of 4 threads however many processors the
# machine has, so that threads meet on a small machine too; a report fails its test, and ends it
# at once. The thread sanitizer needs the program's memory where it expects it: without address
# randomisation wherever the system lets a program turn it off.
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
export CIRROVANE_TEST_THREADS=4
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
"${fixed_layout[@]}" ctest --output-on-failure -j "$jobs"
