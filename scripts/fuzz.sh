#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one.
# Usage: fuzz.sh [RUNS]   (default 20000 runs each; e.g. fuzz.sh 10000000 for a long run)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
dir="${QJN_FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang CXX=clang++ bash "$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQJN_FUZZ=ON -DQJN_TESTS=OFF -DQJN_BENCH=OFF
shopt -s nullglob
targets=("$dir"/fuzz/*_fuzz)
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$here/$(dirname "$(cd "$here" && ls -d */fuzz/"$name".cpp | head -n1)")/corpus/$name"
  # New inputs go to a scratch folder (libFuzzer writes into the first one);
  # the seeds in the source tree are only read.
  scratch="$dir/corpus/$name"
  rm -rf "$scratch"; mkdir -p "$scratch"
  args=("$scratch")
  [ -d "$corpus" ] && args+=("$corpus")
  echo "fuzz: $name ($runs runs)"
  "$t" -runs="$runs" -max_len=4096 -seed=1 "${args[@]}" >"$dir/$name.log" 2>&1 || { tail -n 40 "$dir/$name.log"; exit 1; }
done
echo "fuzz: ${#targets[@]} targets passed"
