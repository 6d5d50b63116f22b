#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (no recovery;
# LeakSanitizer at exit) into build-asan/ (or $BUILD_DIR), run under ctest and then as one
# process. The tests fuzz/known-findings.txt lists are left out and printed with their owners.
#   scripts/check-sanitizers.sh [--part=build|ctest|process] [ctest arguments]
# --part does one part only: the build, the ctest run or the one-process run (each later part
# expects the build done). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
# shellcheck source=../fuzz/known.sh
source fuzz/known.sh

part=all
case "${1:-}" in
  --part=build | --part=ctest | --part=process)
    part=${1#--part=}
    shift
    ;;
  --part=*)
    echo "check-sanitizers: --part is build, ctest or process" >&2
    exit 2
    ;;
esac

if [ "$part" = all ] || [ "$part" = build ]; then
  ./scripts/setup.sh
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DVRN_SANITIZE=address,undefined
  fi
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
fi

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
if [ "$part" = all ] || [ "$part" = ctest ]; then
  echo "sanitizer suite: left out of both runs"
  known_report suite
  (cd "$build" && ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300 \
    -E "$(known_ctest_regex suite)" "$@")
fi
if [ "$part" = all ] || [ "$part" = process ]; then
  echo "sanitizer suite in one process: left out"
  known_report suite process
  # The whole suite shares one 32-bit address space here: the default quarantine of freed blocks
  # left too little of it for a server's hunk reservation late in the run.
  ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} "$build/vrn_tests" --gtest_brief=1 --gtest_filter="$(known_gtest_filter suite process)"
fi
