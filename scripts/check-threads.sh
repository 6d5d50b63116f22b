#!/usr/bin/env bash
# Runs the concurrency tests (job queue, workers, physics, the online library's worker threads and
# host-name lookups) under a valgrind thread checker (ThreadSanitizer does not exist for i386).
# Builds the test binary with the checker's happens-before marks into build-threads/ (or
# $BUILD_DIR). The checker is DRD: helgrind 3.19 on i386 does not catch this
# C library's pthread_create and aborts in pthread_join ("hg_main.c:5379 ... 'found' failed");
# TOOL=helgrind selects it where it works. Extra arguments go to valgrind.
# Installs valgrind (Debian package "valgrind") when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build-threads}
tool=${TOOL:-drd}
filter=${GTEST_FILTER:-'JqQueue.*:JqLockFreeQueue.*:JqAtomicHeap.Concurrent*:ComWorkerCmds.*:WinWorkers.*:PhysSlotPool.Stress*:PhysTransient.Stress*:PhysTaskManager.*:PhysSolve.Stress*:PhysStep.MoreIslands*:bdThreadTest.*:bdGetHostByNameTest.*:bdNetImplTest.*'}

./scripts/setup.sh
if ! command -v valgrind >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y valgrind
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DVRN_SANITIZE=valgrind
fi
cmake --build "$build" --target vrn_tests

# 32-bit valgrind hands out 8-byte aligned blocks; the physics records need 16.
valgrind --tool="$tool" --fair-sched=yes --alignment=16 --error-exitcode=1 --suppressions="$root/tests/zk/valgrind_atomics.supp" \
  "$@" "$build/vrn_tests" --gtest_filter="$filter"
