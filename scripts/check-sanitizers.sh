#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (no recovery;
# LeakSanitizer at exit) into build-asan/ (or $BUILD_DIR), run under ctest and then as one
# process. The tests fuzz/known-findings.txt lists are left out and printed with their owners.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
# shellcheck source=../fuzz/known.sh
source fuzz/known.sh

./scripts/setup.sh
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DVRN_SANITIZE=address,undefined
fi
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
echo "sanitizer suite: left out of both runs"
known_report suite
(cd "$build" && ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300 \
  -E "$(known_ctest_regex suite)" "$@")
echo "sanitizer suite in one process: also left out"
known_report process
"$build/vrn_tests" --gtest_brief=1 --gtest_filter="$(known_gtest_filter suite process)"
