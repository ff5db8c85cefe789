#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, address and undefined-behaviour sanitizers)
# and runs each for SECONDS from the checked-in corpus, growing a working corpus beside the build.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: protocol relay client script config store
# Environment: FUZZ_JOBS (targets run at once, default 1), FUZZ_ARGS (more libFuzzer flags),
# FUZZ_SCRATCH=1 (start from the checked-in corpus only and keep nothing it finds: ./test.sh).
# Exit status 1 when a target found a crash; its input is kept in build/fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(protocol relay client script config store)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (scripts/bootstrap.sh installs it)" >&2
  exit 1
fi
cmake --preset fuzz >/dev/null
mkdir -p build/fuzz/logs
if ! cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-6}" >build/fuzz/logs/build.log 2>&1; then
  echo "fuzz: the clang build of the fuzz targets failed (build/fuzz/logs/build.log):" >&2
  grep -E "error|FAILED" build/fuzz/logs/build.log | head -20 >&2
  exit 1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local t="$1" work="build/fuzz/corpus/$1" found="build/fuzz/findings/$1" log="build/fuzz/logs/$1.log"
  [ "${FUZZ_SCRATCH:-0}" = 1 ] && work="$(mktemp -d)"
  mkdir -p "$work" "$found" "$(dirname "$log")"
  local status=0
  # shellcheck disable=SC2086
  "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$found/" \
    ${FUZZ_ARGS:-} "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  [ "${FUZZ_SCRATCH:-0}" = 1 ] && rm -rf "$work"
  local runs rate
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'exec/s: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ${seconds}s, ${runs} inputs, ${rate}/s, no finding"
  else
    echo "fuzz $t: FINDING after ${runs} inputs (log $log, input in $found/)"
  fi
  return "$status"
}

failed=0
jobs_max="${FUZZ_JOBS:-1}"
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs_max" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit "$failed"
