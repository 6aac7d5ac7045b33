#!/usr/bin/env bash
# The test command: installs the box's and the tests' packages, builds one
# clang tree with AddressSanitizer and UndefinedBehaviorSanitizer that serves
# the unit tests, the system tests and the fuzz targets alike (the libraries
# are built once), then runs every test and, beside them, every fuzz target
# for a short fixed number of runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
start=$(date +%s)
# cpu: the CPU seconds (user and system) of the programs this script has
# waited for so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / hz }' "/proc/$$/stat"; }
bash "$here/scripts/install-deps.sh" --test
build="${QJN_TEST_BUILD_DIR:-$here/build-test}"
# A tree configured by another compiler cannot be reused.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# The benchmarks are built too (never run here), so that none is left broken;
# a compiler warning fails the build. The tree is small enough for a CI
# machine with little disk (at -O0 with full debug information its three
# hundred programs took 7 GB): optimised lightly, with line tables only (the
# sanitizers' reports still name file and line), unused functions dropped
# when linked and debug sections compressed. The three hundred programs are
# linked by lld, several times faster than the default linker on programs of
# this size (LLVM 14's lld cannot pack relative relocations in the form
# glibc 2.36 accepts, so they stay unpacked: a fifth more on disk).
slim="-O1 -gline-tables-only -ffunction-sections -fdata-sections"
CC=clang CXX=clang++ bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQJN_SANITIZE=ON \
  -DQJN_FUZZ=ON -DQJN_BENCH=ON -DQJN_WERROR=ON \
  "-DCMAKE_C_FLAGS_DEBUG=$slim" "-DCMAKE_CXX_FLAGS_DEBUG=$slim" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -Wl,--gc-sections -Wl,--compress-debug-sections=zlib"
built=$(date +%s)
echo "test command: install and build $((built - start)) s ($(cpu) CPU s); now the tests and the fuzz targets"
bash "$here/scripts/prepare-box.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The fuzz targets run beside the tests, half as many at once as there are
# cores: the tests keep most cores idle (the system tests mostly wait for the
# box, its peers and its timers; the longest system-test files run side by
# side on a busy machine used 1.3 cores of 8), so the two together stay
# within the cores. No priority is lowered: a target starved of its core
# would take its inputs past their time limit. Each target still runs all
# its runs, and its log is shown when the tests have ended.
cores=$(nproc 2>/dev/null || echo 2)
fuzz_log="$build/fuzz.log"
(
  if QJN_FUZZ_JOBS=$(((cores + 1) / 2)) bash "$here/scripts/fuzz.sh" --run "$build" "${QJN_FUZZ_RUNS:-20000}"; then
    status=0
  else
    status=$?
  fi
  echo "fuzz: ended $(($(date +%s) - built)) s after the build"
  exit "$status"
) >"$fuzz_log" 2>&1 &
fuzz=$!
cd "$build"
tested=0
ctest --output-on-failure -j "$cores" --timeout 900 | tee "$build/ctest.log" || tested=$?
fuzzed=0
wait "$fuzz" || fuzzed=$?
cat "$fuzz_log"
echo "test command: tests and fuzz $(($(date +%s) - built)) s; $(cpu) CPU s in all"
# CTest's own summary stays the last lines.
sed -n '/tests passed, /,$p' "$build/ctest.log"
if [ "$fuzzed" -ne 0 ]; then echo "test command: a fuzz target failed (above)"; fi
[ "$tested" -eq 0 ] && [ "$fuzzed" -eq 0 ]
