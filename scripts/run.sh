#!/usr/bin/env bash
# Builds Cirrovane and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCIRROVANE_TESTS=OFF -DCIRROVANE_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
if [ ! -x "$build/src/cirrovane" ]; then
  echo "The editor is not built yet: only the core library was built."
  exit 0
fi
mkdir -p data
cd data
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Cirrovane under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "../$build/src/cirrovane" "$@"
fi
exec "../$build/src/cirrovane" "$@"
