#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz.sh [TARGET] [SECONDS] runs one fuzz
# entry, or every one ("all", the default), for SECONDS each (default 60).
#
# The entries are built with clang in build/clang (ORRIN_CLANG_BUILD_DIR), the
# build the CI's whole-tree clang compile shares. Each runs in its sandbox
# with build/fuzz/<entry> (ORRIN_FUZZ_DIR) as its scratch folder, which keeps
# its corpus (started from the entry's seed files), its log and any input
# that found a fault. ORRIN_FUZZ_PARALLEL entries run at once (default 1).
# Ends with a line per entry (executions, coverage, verdict), and fails when
# any entry found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
seconds=${2:-60}
parallel=${ORRIN_FUZZ_PARALLEL:-1}
build=${ORRIN_CLANG_BUILD_DIR:-$root/build/clang}
fuzz=${ORRIN_FUZZ_DIR:-$root/build/fuzz}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

if [ "${ORRIN_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/configure-clang.sh" "$build"
fi
list="$build/fuzz_targets.txt"
mapfile -t entries < <(cut -d' ' -f1 "$list")
if [ "$which" != all ]; then
  grep -q "^$which " "$list" || { echo "fuzz: no entry $which (entries: ${entries[*]})" >&2; exit 2; }
  entries=("$which")
fi
if [ "${ORRIN_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  cmake --build "$build" --target "${entries[@]}" --parallel "${ORRIN_BUILD_JOBS:-$(nproc)}"
fi

# One entry: its seeds copied into the corpus (kept between runs), then
# libFuzzer for the time given. A slow input (30 s) is a finding too.
run_entry() {
  local entry=$1 scratch="$fuzz/$1"
  mkdir -p "$scratch/corpus"
  local seeds
  read -r -a seeds <<<"$(grep "^$entry " "$list" | cut -d' ' -f2-)"
  for seed in "${seeds[@]}"; do
    cp -n "$seed" "$scratch/corpus/seed_$(basename "$seed")" || true
  done
  ORRIN_FUZZ_SCRATCH="$scratch" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    "$build/tests/$entry" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -close_fd_mask=1 -artifact_prefix="$scratch/" "$scratch/corpus" >"$scratch/log" 2>&1
}

failed=()
pids=()
names=()
for entry in "${entries[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzz: $entry for ${seconds} s"
  run_entry "$entry" &
  pids+=($!)
  names+=("$entry")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done

printf '%-28s %12s %8s %8s  %s\n' entry executions cov ft verdict
for entry in "${entries[@]}"; do
  log="$fuzz/$entry/log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  done_line=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  verdict="no finding"
  if printf '%s\n' "${failed[@]}" | grep -qx "$entry"; then
    verdict="FOUND: see $log"
  fi
  printf '%-28s %12s %8s %8s  %s\n' "$entry" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$verdict"
done
[ ${#failed[@]} -eq 0 ]
