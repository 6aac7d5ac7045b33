#!/usr/bin/env bash
# Runs the libFuzzer targets, side by side, one per core.
# Usage: fuzz.sh [RUNS]            builds them with clang in build-fuzz/, then runs
#                                  each (default 20000 runs; e.g. fuzz.sh 10000000
#                                  for a long run)
#        fuzz.sh --run DIR [RUNS]  runs the targets already built in DIR/fuzz (a
#                                  clang tree configured with -DQJN_FUZZ=ON, such as
#                                  the test command's)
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

# run_one TARGET: one target's runs; its log is shown only when it fails.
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
  if "$t" -runs="$runs" -max_len=4096 -seed=1 "${args[@]}" >"$dir/$name.log" 2>&1; then
    echo "fuzz: $name ($runs runs) passed"
  else
    echo "fuzz: $name FAILED"; tail -n 40 "$dir/$name.log"; return 1
  fi
}
export -f run_one
export here dir runs
jobs=$(nproc 2>/dev/null || echo 2)
if printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}; then
  echo "fuzz: ${#targets[@]} targets passed"
else
  echo "fuzz: a target failed" >&2
  exit 1
fi
