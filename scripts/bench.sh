#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each of them; arguments go to every
# program (e.g. --benchmark_min_time=0.1 or --benchmark_filter=string_).
# Each program ends with the ratios of its implementations to their baselines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build=$root/build/bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORRIN_BUILD_TESTS=OFF -DORRIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target orrin_benchmarks --parallel "$(nproc)"
for b in "$build"/bench/*_bench; do "$b" "$@"; done
