#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each of them; arguments go to every
# program (e.g. --benchmark_min_time=0.1 or --benchmark_filter=string_).
# Each program ends with the ratios of its implementations to their baselines
# measured in the same run; once all have run, those ratios are printed again
# together.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build=$root/build/bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORRIN_BUILD_TESTS=OFF -DORRIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target orrin_benchmarks --parallel "$(nproc)"

output=$(mktemp)
ratios=$(mktemp)
trap 'rm -f "$output" "$ratios"' EXIT
for b in "$build"/bench/*_bench; do
  "$b" "$@" | tee "$output"
  # The program's ratio table: its heading line, then one line per goal.
  table=$(sed -n '/^Ratio = /,$p' "$output" | tail -n +2)
  if [ -n "$table" ]; then
    printf '\n%s\n%s\n' "$(basename "$b")" "$table" >>"$ratios"
  fi
done
if [ -s "$ratios" ]; then
  printf '\nRatios to the baseline of the same goal, same run (cpu time; below 1: faster)\n'
  cat "$ratios"
fi
