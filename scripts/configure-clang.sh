#!/usr/bin/env bash
# Configures the clang build (scripts/configure-clang.sh [FOLDER], default
# build/clang): every target compiled by clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, the fuzz entries linked
# with libFuzzer. The CI compiles the whole tree in it and fuzzes from it.
# Line tables are debug information enough for the sanitizers' reports, and
# compile much faster than full debug information.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/clang}
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DORRIN_SANITIZE=ON >/dev/null
