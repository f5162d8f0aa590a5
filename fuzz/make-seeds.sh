#!/usr/bin/env bash
# Writes the seeds that the program makes itself: the scene that each command seed builds, saved
# by "save", with its particle lists and the matrix files it bakes; views saved as View > Save
# does; the meshes of data/. Run after changing a command seed or a file format, and commit the
# result. Uses the test build (build-test).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-test -j 4 --target fuzz_seeds
mkdir -p fuzz/corpus/matrix fuzz/corpus/particles
rm -f fuzz/corpus/scene/*.crv fuzz/corpus/view/*.vu fuzz/corpus/mesh/*.obs fuzz/corpus/matrix/*.mat \
  fuzz/corpus/particles/*.txt
source scripts/display.sh
start_display
trap 'kill "$display_pid" 2>/dev/null' EXIT
ASAN_OPTIONS=detect_leaks=0 build-test/fuzz/fuzz_seeds "$PWD/fuzz" >/dev/null 2>&1
ls fuzz/corpus/*
