#!/usr/bin/env bash
# The test command: installs the box's and the tests' packages (the programs
# the tests run against while it builds), builds one clang tree with
# AddressSanitizer and UndefinedBehaviorSanitizer that serves the unit tests,
# the system tests and the fuzz targets alike (the libraries are built once)
# and, beside it, a small tree without sanitizers (the box and its tools, for
# the page memory tests), runs every fuzz target for a short fixed number of
# runs and then every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
start=$(date +%s)
# cpu: the CPU seconds (user and system) of the programs this script has
# waited for so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / hz }' "/proc/$$/stat"; }
bash "$here/scripts/install-deps.sh" --test-build
# The programs the tests run against (servers, players, documentation pages)
# are read by neither the build nor the fuzz targets, so a fresh machine
# installs them meanwhile: that install is mostly unpacking one package after
# another, a core's work beside the build's. A password prompt is kept out of
# the background: only root installs there.
peers_log=$(mktemp)
peers=""
unsanitized_build=""
# stop_unsanitized_build: stops the build in the background with its
# compilers (its own process group) and waits for it.
stop_unsanitized_build() {
  if [ -n "$unsanitized_build" ]; then
    kill -TERM -- "-$unsanitized_build" 2>/dev/null || true
    wait "$unsanitized_build" 2>/dev/null || true
    unsanitized_build=""
  fi
}
# However this script ends, the install in the background is never left half
# done, and the build in the background is stopped: a failed build of the
# sanitized tree does not wait minutes for it.
trap 'stop_unsanitized_build; if [ -n "$peers" ]; then wait "$peers" 2>/dev/null || true; fi
  rm -f "$peers_log"' EXIT
if [ "$(id -u)" -eq 0 ]; then
  bash "$here/scripts/install-deps.sh" --test-peers >"$peers_log" 2>&1 &
  peers=$!
else
  bash "$here/scripts/install-deps.sh" --test-peers
fi
build="${QJN_TEST_BUILD_DIR:-$here/build-test}"
# The box the page memory tests run (tests/system/CMakeLists.txt): what a
# sanitized box holds is the sanitizers' as much as its own.
unsanitized="${QJN_TEST_UNSANITIZED_BUILD_DIR:-$here/build-test-rel}"
# fresh_tree DIR COMPILER: a tree configured by another compiler cannot be
# reused.
fresh_tree() {
  if [ -f "$1/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$2\$" "$1/CMakeCache.txt"; then
    rm -rf "$1"
  fi
}
fresh_tree "$build" clang++
fresh_tree "$unsanitized" g++
# That box is gcc's Release build of the box and its tools alone, as the
# README's memory figures were measured on: some 1,000 CPU s without ccache,
# two fifths of the sanitized tree's. Only the tests need it, so it is built
# in the background at the lowest priority, on the cores the sanitized
# tree's build and the fuzz targets leave idle (its configure and last
# links, the fuzz run's last targets), with half the jobs, so that the two
# builds' compilers fit a small machine's memory side by side. What is left
# of it after the fuzz targets is built in the foreground.
build_unsanitized=(env CC=gcc CXX=g++ bash "$here/scripts/build.sh" "$unsanitized" -DCMAKE_BUILD_TYPE=Release
  -DQJN_TESTS=OFF -DQJN_BENCH=OFF)
QJN_BUILD_JOBS=$(( ($(nproc 2>/dev/null || echo 2) + 1) / 2 )) setsid nice -n 19 "${build_unsanitized[@]}" \
  >/dev/null 2>&1 &
unsanitized_build=$!
# The benchmarks are built too (never run here), so that none is left broken;
# a compiler warning fails the build. The test programs' and benchmarks' own
# sources (half the build's compiling at -O1) are compiled at -O0, in two
# fifths of the time; the libraries and the box they test stay at -O1. The
# tree is small enough for a CI machine with little disk (at -O0 with full
# debug information its three hundred programs took 7 GB; this way 3.3 GB):
# the libraries optimised lightly, everything with line tables only (the
# sanitizers' reports still name file and line), unused functions dropped
# when linked and debug sections compressed. The three hundred programs are
# linked by lld, several times faster than the default linker on programs of
# this size (LLVM 14's lld cannot pack relative relocations in the form
# glibc 2.36 accepts, so they stay unpacked: a fifth more on disk).
slim="-O1 -gline-tables-only -ffunction-sections -fdata-sections"
CC=clang CXX=clang++ bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQJN_SANITIZE=ON \
  -DQJN_FUZZ=ON -DQJN_BENCH=ON -DQJN_WERROR=ON -DQJN_PROGRAM_OPTIONS=-O0 \
  "-DCMAKE_C_FLAGS_DEBUG=$slim" "-DCMAKE_CXX_FLAGS_DEBUG=$slim" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -Wl,--gc-sections -Wl,--compress-debug-sections=zlib" \
  "-DQJN_UNSANITIZED_BUILD_DIR=$unsanitized"
built=$(date +%s)
echo "test command: install and build $((built - start)) s ($(cpu) CPU s); now the fuzz targets"
bash "$here/scripts/prepare-box.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The fuzz targets run before the tests, not beside them: beside them, the
# tests that wait on the box's own clock (POWER ending a big page at once, a
# save kept at POWER, a page stopped within its time) failed on a machine
# that other work already loaded.
bash "$here/scripts/fuzz.sh" --run "$build" "${QJN_FUZZ_RUNS:-20000}"
fuzzed=$(date +%s)
# The build in the background is stopped (on a busy machine the lowest
# priority gets next to nothing) and what is left of it is built at the
# usual priority with every core; done, it only checks that it is. (Its CPU
# seconds count in the sum below: the shell takes in a background job's when
# it ends, whenever that is.)
stop_unsanitized_build
"${build_unsanitized[@]}"
unsanitized_built=$(date +%s)
echo "test command: the box without sanitizers built beside the build and the fuzz targets, and" \
  "$((unsanitized_built - fuzzed)) s after them"
if [ -n "$peers" ]; then
  peers_ok=1
  wait "$peers" || peers_ok=0
  cat "$peers_log"
  if [ "$peers_ok" = 0 ]; then echo "test command: installing the tests' peers failed" >&2; exit 1; fi
fi
echo "test command: fuzz $((fuzzed - built)) s, then $(($(date +%s) - unsanitized_built)) s for the tests' peers to be installed ($(cpu) CPU s in all); now the tests"
cd "$build"
# CTest's own summary stays the last line.
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 900
