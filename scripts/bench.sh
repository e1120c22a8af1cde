#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build=$root/build/bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORRIN_BUILD_TESTS=OFF -DORRIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
for b in "$build"/bench/*_bench; do "$b" "$@"; done
