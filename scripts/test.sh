#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: the data
# model's thread-safe values and proxies and the audio tests (the MIDI sort's
# stack probe runs on a thread of its own) under ThreadSanitizer, then
# everything under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
jobs=$(nproc)

# ThreadSanitizer cannot share a build with AddressSanitizer: only the test
# binaries that run threads are built here, one name per line.
tsan_tests=(
  datamodel_tests
  audiounit_tests
  audio_tests
)
tsan=${ORRIN_TSAN_BUILD_DIR:-$root/build/test-tsan}
cmake -S "$root" -B "$tsan" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" --target "${tsan_tests[@]}" --parallel "$jobs"
(cd "$tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")

build=${ORRIN_BUILD_DIR:-$root/build/test}
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DORRIN_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
ctest --output-on-failure --parallel "$jobs"
