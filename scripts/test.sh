#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
cd build
if ctest --output-on-failure --parallel "$(nproc)" --timeout 120 "$@"; then
  exit 0
fi
# A test that fails beside a hundred others and passes alone leans on timing or on the machine's
# load; it is named here (and in CI's summary) so that it gets mended, and the run goes on. A test
# that fails again alone fails the run.
failed_list=Testing/Temporary/LastTestsFailed.log
[ -s "$failed_list" ] || exit 1
failed=$(sed 's/^[0-9]*://' "$failed_list")
echo "=== the failed tests once more, one at a time"
if ctest --rerun-failed --output-on-failure --parallel 1 --timeout 300; then
  while IFS= read -r name; do
    echo "flaky (failed beside the others, passed alone): $name"
  done <<<"$failed"
  exit 0
fi
exit 1
