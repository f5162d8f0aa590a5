#!/usr/bin/env bash
# Builds every test and benchmark with AddressSanitizer, UndefinedBehaviorSanitizer and the standard
# library's bounds checks and runs the tests; then builds the tests that share work out over the
# worker pool with ThreadSanitizer and runs them on a pool of 4 threads. Each stage's time goes to
# the log as it ends, and a table of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

stage_name=""
stage_began=$SECONDS
stage_times=()
end_stage() {
  [ -n "$stage_name" ] || return 0
  local took=$((SECONDS - stage_began))
  stage_times+=("$(printf '%-46s %3d:%02d' "$stage_name" $((took / 60)) $((took % 60)))")
  echo "== $stage_name: $((took / 60)):$(printf '%02d' $((took % 60))) (minutes:seconds)"
  stage_name=""
}
begin_stage() {
  end_stage
  stage_name=$1
  stage_began=$SECONDS
  echo "== $stage_name"
}
report_stages() {
  end_stage
  echo "== Stage times on $jobs processors (minutes:seconds)"
  printf '%s\n' "${stage_times[@]}"
  printf '%-46s %3d:%02d\n' "total" $((SECONDS / 60)) $((SECONDS % 60))
}
cleanup() {
  local status=$?
  [ -z "${TEST_TMPDIR:-}" ] || rm -rf "$TEST_TMPDIR"
  [ -z "${display_pid:-}" ] || kill "$display_pid" 2>/dev/null || true
  report_stages
  exit $status
}
trap cleanup EXIT

# Ninja starts a target's compilations without waiting for the libraries it links, so the
# processors stay busy to the end of a build. A build folder keeps the generator it was made
# with: one made with another is set up afresh.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -G Ninja -S . -B "$dir" "$@"
}

# The tests known to take longest start first (their costs as measured, read by ctest when it
# runs tests in parallel), so that none of them is left running alone at the end. ctest keeps
# the costs of each run in the build folder; a new folder starts from these.
seed_test_costs() {
  local costs=$1/Testing/Temporary/CTestCostData.txt
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp "$root/tests/test-costs.txt" "$costs"
  fi
}

begin_stage "packages"
bash scripts/install-deps.sh

# lld links in a third of the time of the default linker, and the sanitizers' reports read no
# more of the debug information than its line tables (-g1), which are quicker to make. The test
# programs' own code is unoptimised; the libraries they test are optimised (-O1), where the
# instrumented tests spend their time: the tests take a third less time, the build a little more.
begin_stage "build with address and undefined sanitizers"
build=build-test
configure "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCIRROVANE_LIBRARY_OPTIONS=-O1 \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCIRROVANE_SANITIZE=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=ON
cmake --build "$build" -j "$jobs"

# The fuzz programs are built with clang, which refuses some code that gcc takes: they are built
# here too, plain and unoptimised (without the sanitizers, the fuzzer's coverage and debug
# information), which shows that they build for a fraction of what the instrumented build costs.
begin_stage "clang build of the fuzz programs"
CC=clang CXX=clang++ configure build-fuzz-check -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCIRROVANE_FUZZ=ON -DCIRROVANE_FUZZ_INSTRUMENT=OFF -DCIRROVANE_TESTS=OFF \
  -DCIRROVANE_BENCH=OFF
cmake --build build-fuzz-check -j "$jobs" --target fuzz_harnesses

# ThreadSanitizer does not combine with AddressSanitizer: a build of its own, of the core and of
# the test programs whose tests run the worker pool (the build makes no others), all of it at
# -O1: it builds in about the time unoptimised code takes, and the instrumented tests run faster,
# the tests' own loops too (unoptimised, every local variable is a memory access it watches).
begin_stage "build with thread sanitizer"
tsan=build-tsan
configure "$tsan" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCIRROVANE_TSAN=ON -DCIRROVANE_TESTS=ON -DCIRROVANE_BENCH=OFF -DCIRROVANE_UI=OFF
cmake --build "$tsan" -j "$jobs"

begin_stage "tests with address and undefined sanitizers"
# The leak checker scans the dynamic thread-local blocks it saw handed out; with the OpenGL
# driver's libraries loaded it now and then scanned a stale one and crashed ("Tracer caught
# signal 11"). Unscanned, such a block can only make a leak report appear, never hide one.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasteriser draws on the calling thread: its worker threads, still winding down
# when a test exits, made the same crash more likely.
export LP_NUM_THREADS=0
# The tests talk to no desktop bus: without an address, the bus library of a program that opens
# a window starts a bus launcher (dbus-launch) in every test process, which costs more than many
# a test itself.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
# Files the tests write go to a folder of this run's own, so that runs side by side never meet.
TEST_TMPDIR=$(mktemp -d)
export TEST_TMPDIR
# Every test is a process of its own, and those that draw all connect to one Xvfb server. The
# server takes the first free display number itself (-displayfd), so test runs side by side on one
# machine never share or steal a display. A test runs once: one that fails now and then is a fault
# to mend, not to hide.
if command -v Xvfb >/dev/null 2>&1; then
  source "$root/scripts/display.sh"
  start_display
fi
seed_test_costs "$build"
(cd "$build" && ctest --output-on-failure -j "$jobs")

# Every test of the pool's programs again, on a pool of 4 threads however many processors the
# machine has, so that threads meet on a small machine too; a report fails its test, and ends it
# at once. The thread sanitizer needs the program's memory where it expects it: without address
# randomisation wherever the system lets a program turn it off.
begin_stage "tests with thread sanitizer"
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
export CIRROVANE_TEST_THREADS=4
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
seed_test_costs "$tsan"
(cd "$tsan" && "${fixed_layout[@]}" ctest --output-on-failure -j "$jobs")
