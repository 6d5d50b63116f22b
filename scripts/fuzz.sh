#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, address and undefined sanitizers, in build-fuzz/ or
# $FUZZ_BUILD) and runs the targets named, or all in turn, for SECONDS each (default 60) from its seeds
# and the corpus it has grown so far (build-fuzz/corpus/<target>/). What a target finds is kept
# under build/fuzz/<target>/ (an input that runs over 10 s is one). Prints executions and
# findings per target; a finding listed in fuzz/known-findings.txt is printed as known with its
# owner and does not fail the run.
#   scripts/fuzz.sh [target...|all] [seconds]
# FUZZ_JOBS=N runs N fuzzing processes per target (libFuzzer -fork; at most 4 on a shared
# machine); FUZZ_PARALLEL=N fuzzes N targets at once (default 1); further libFuzzer flags go in
# FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."
# A last argument that is a number is the seconds; the others name targets.
args=("$@")
seconds=60
if [ ${#args[@]} -gt 0 ] && [[ ${args[-1]} =~ ^[0-9]+$ ]]; then
  seconds=${args[-1]}
  unset 'args[-1]'
fi
[ ${#args[@]} -gt 0 ] || args=(all)
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-1}
parallel=${FUZZ_PARALLEL:-1}
# shellcheck source=../fuzz/known.sh
source fuzz/known.sh

./scripts/setup.sh fuzz
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-clang.cmake -DVRN_FUZZ=ON \
    -DVRN_BUILD_TESTS=OFF >/dev/null
fi

all=$(sed -n 's/^vrn_fuzz_target(\(.*\))$/\1/p' fuzz/CMakeLists.txt)
if [ "${args[*]}" = all ]; then
  targets=$all
else
  targets=""
  for target in "${args[@]}"; do
    if ! grep -qx "$target" <<<"$all"; then
      echo "fuzz: no target '$target'; the targets are:" $all >&2
      exit 2
    fi
    targets+="${targets:+$'\n'}$target"
  done
fi
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target $(sed 's/^/fuzz_/' <<<"$targets")

# Fuzzes one target; prints its result line into build/fuzz/<target>/result and fails on a new
# finding.
run_target() {
  local t=$1
  local seeds="$build/seeds/$t"
  local corpus="$build/corpus/$t"
  local crashes="build/fuzz/$t"
  local log="$crashes/last-run.log"
  local status=0 runs rate last result unit owner
  rm -rf "$seeds"
  mkdir -p "$corpus" "$crashes"
  rm -f "$crashes/result"
  "$build/fuzz/$t" -write_seeds="$seeds" >/dev/null
  local flags=(-max_total_time="$seconds" -timeout=10 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$crashes/")
  if [ "$jobs" -gt 1 ]; then
    flags+=(-fork="$jobs")
  fi
  # shellcheck disable=SC2086
  "$build/fuzz/$t" "${flags[@]}" ${FUZZ_FLAGS:-} "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -z "$runs" ]; then
    # With -fork the last progress line of the parent holds the totals.
    last=$(grep -E '^#[0-9]+: ' "$log" | tail -1 || true)
    runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
    rate=$(sed -n 's/.* exec\/s \([0-9]*\) .*/\1/p' <<<"$last")
  fi
  local bad=0
  if [ "$status" -eq 0 ]; then
    result="no finding"
  else
    unit=$(sed -n 's/.*Test unit written to \(.*\)/\1/p' "$log" | tail -1)
    owner=$(known_owner "$t" "$log")
    if [ -n "$owner" ]; then
      result="known, owned by $owner (${unit:-no input kept})"
    else
      result="FINDING ${unit:-(no input kept)}; report in $log"
      bad=1
    fi
  fi
  printf '%-16s %12s %10s  %s\n' "$t" "${runs:--}" "${rate:--}" "$result" >"$crashes/result"
  return $bad
}

failed=0
printf '%-16s %12s %10s  %s\n' target executions exec/s result
if [ "$parallel" -le 1 ]; then
  for t in $targets; do
    run_target "$t" || failed=1
    cat "build/fuzz/$t/result"
  done
else
  # Up to $parallel targets at once; the results are printed in the targets' order.
  running=0
  for t in $targets; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  for t in $targets; do
    cat "build/fuzz/$t/result" 2>/dev/null || { echo "$t: no result"; failed=1; }
  done
fi
exit $failed
