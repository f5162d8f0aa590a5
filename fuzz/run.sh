#!/usr/bin/env bash
# Runs the fuzz harnesses for a given time each and keeps what they find.
#
#   bash fuzz/run.sh SECONDS [HARNESS ...]      (harnesses: scene command mesh view matrix particles;
#                                                default all)
#
# Builds build-fuzz with clang and libFuzzer first (-DCIRROVANE_FUZZ=ON). Each harness starts from
# its committed seeds (fuzz/corpus/<harness>) and grows a working corpus of its own in
# build-fuzz/fuzz-work/<harness>; it goes on after a crash, and every crash, leak, timeout or
# out-of-memory input is kept in fuzz/findings/<harness>/ (not committed: minimise it with the
# harness's -minimize_crash=1, mend the fault, then add it to fuzz/repro/<harness>/). Harnesses
# that build the editor run under their own Xvfb server. FUZZ_JOBS harnesses (default 4) run
# at once, one process each.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  sed -n '2,14p' "$0"
  exit 2
fi
seconds=$1
shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(scene command mesh view matrix particles)
jobs=${FUZZ_JOBS:-4}

# FUZZ_BUILD=0 fuzzes the programs already in build-fuzz as they are.
if [ "${FUZZ_BUILD:-1}" != 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCIRROVANE_FUZZ=ON -DCIRROVANE_TESTS=OFF -DCIRROVANE_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
  cmake --build build-fuzz -j "$jobs" --target $(printf 'fuzz_%s ' "${harnesses[@]}")
fi

# Longest input each harness is given: a few times its largest seed.
declare -A maxLength=([scene]=131072 [command]=2048 [mesh]=65536 [view]=1024 [matrix]=65536 [particles]=65536)
# The two that build the editor need a display.
declare -A display=([scene]=1 [command]=1)

run_one() {
  local name=$1
  # Absolute paths: the editor's harnesses work in a scratch folder of their own.
  local work=$PWD/build-fuzz/fuzz-work/$name findings=$PWD/fuzz/findings/$name log=$PWD/build-fuzz/fuzz-work/$name.log
  mkdir -p "$work" "$findings"
  local command=(build-fuzz/fuzz/fuzz_"$name" "$work" "$PWD/fuzz/corpus/$name"
    -max_len="${maxLength[$name]:-65536}" -timeout=30 -report_slow_units=25 -rss_limit_mb=4096 -close_fd_mask=1
    -artifact_prefix="$findings/")
  [ -f "fuzz/$name.dict" ] && command+=(-dict="$PWD/fuzz/$name.dict")
  # A server of the harness's own, on a display number the server picks itself: harnesses
  # started at once never race for one.
  if [ -n "${display[$name]:-}" ]; then
    start_display
    trap 'kill "$display_pid" 2>/dev/null' EXIT
  fi
  echo "fuzzing $name for $seconds s (log: $log)"
  : >"$log"
  # libFuzzer stops at the first crash with its report in the log: it starts again on the grown
  # corpus until the time is up.
  local end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    "${command[@]}" -max_total_time=$((end - SECONDS)) >>"$log" 2>&1 || true
  done
}

source scripts/display.sh

# Leaks are looked for after every input (the check at exit would only see what the window's
# libraries keep); lsan.supp names what a library keeps out of that check's sight.
export ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
before=$(find fuzz/findings -type f 2>/dev/null | sort || true)
running=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
after=$(find fuzz/findings -type f 2>/dev/null | sort || true)
new=$(comm -13 <(echo "$before") <(echo "$after") | sed '/^$/d')
if [ -n "$new" ]; then
  echo "New findings:"
  echo "$new"
  exit 1
fi
echo "No new findings."
