#!/usr/bin/env bash
# Runs the libFuzzer targets, side by side, one per core.
# Usage: fuzz.sh [RUNS]            builds them with clang in build-fuzz/, then runs
#                                  each (default 20000 runs; e.g. fuzz.sh 10000000
#                                  for a long run)
#        fuzz.sh --run DIR [RUNS]  runs the targets already built in DIR/fuzz (a
#                                  clang tree configured with -DQJN_FUZZ=ON, such as
#                                  the test command's)
# QJN_FUZZ_TIMEOUT (default 30) is the seconds one input may take before the
# target, and the run, fail.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--run" ]; then
  dir=$2
  runs=${3:-20000}
else
  runs=${1:-20000}
  dir="${QJN_FUZZ_BUILD_DIR:-$here/build-fuzz}"
  CC=clang CXX=clang++ bash "$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQJN_FUZZ=ON -DQJN_TESTS=OFF -DQJN_BENCH=OFF
fi
shopt -s nullglob
targets=("$dir"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then echo "fuzz: no targets in $dir/fuzz" >&2; exit 1; fi

# Every input has a time limit, so an input that freezes a target (a layout
# loop that never ends) fails the run instead of holding it; the limit is far
# above what any input takes under the sanitizers on a busy machine.
timeout=${QJN_FUZZ_TIMEOUT:-30}

# extra_args TARGET: the target's own options. The tree builder's faults
# need long markup, which libFuzzer's length control would reach only late
# in a short run: it takes inputs of any length from the start.
extra_args() {
  case $1 in
    builder_fuzz) echo "-len_control=0" ;;
  esac
}

# run_one TARGET: one target's runs; its log is shown only when it fails.
# A failing input (crash, leak or timeout) is kept in DIR as
# NAME-crash-..., NAME-leak-... or NAME-timeout-....
run_one() {
  local t=$1 name corpus scratch
  name=$(basename "$t")
  corpus="$here/$(dirname "$(cd "$here" && ls -d */fuzz/"$name".cpp | head -n1)")/corpus/$name"
  # New inputs go to a scratch folder (libFuzzer writes into the first one);
  # the seeds in the source tree are only read.
  scratch="$dir/corpus/$name"
  rm -rf "$scratch"; mkdir -p "$scratch"
  local args=("$scratch")
  [ -d "$corpus" ] && args+=("$corpus")
  local extra
  read -r -a extra <<<"$(extra_args "$name")"
  if "$t" -runs="$runs" -max_len=4096 -seed=1 -timeout="$timeout" -artifact_prefix="$dir/$name-" ${extra[@]+"${extra[@]}"} \
    "${args[@]}" >"$dir/$name.log" 2>&1; then
    echo "fuzz: $name ($runs runs) passed"
  else
    echo "fuzz: $name FAILED"; tail -n 40 "$dir/$name.log"; return 1
  fi
}
export -f run_one extra_args
export here dir runs timeout
jobs=$(nproc 2>/dev/null || echo 2)
if printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}; then
  echo "fuzz: ${#targets[@]} targets passed"
else
  echo "fuzz: a target failed" >&2
  exit 1
fi
