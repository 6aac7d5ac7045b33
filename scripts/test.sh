#!/usr/bin/env bash
# The test command: installs the box's and the tests' packages, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" --test
build="${QJN_TEST_BUILD_DIR:-$here/build-test}"
# The benchmarks are built too (never run here), so that none is left broken.
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQJN_SANITIZE=ON -DQJN_BENCH=ON
bash "$here/scripts/prepare-box.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The fuzz targets, a short fixed number of runs each, in a clang tree of their own.
if compgen -G "$here/*/fuzz/*_fuzz.cpp" >/dev/null; then
  bash "$here/scripts/fuzz.sh" "${QJN_FUZZ_RUNS:-20000}"
fi
cd "$build"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 900
