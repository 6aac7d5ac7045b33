#!/usr/bin/env bash
# Runs the libFuzzer targets, side by side, one per core.
# Usage: fuzz.sh [RUNS]            builds them with clang in build-fuzz/, then runs
#                                  each (default 20000 runs; e.g. fuzz.sh 10000000
#                                  for a long run)
#        fuzz.sh --run DIR [RUNS]  runs the targets already built in DIR/fuzz (a
#                                  clang tree configured with -DQJN_FUZZ=ON, such as
#                                  the test command's)
# QJN_FUZZ_TIMEOUT (default 30) is the seconds one input may take before the
# target, and the run, fail. QJN_FUZZ_JOBS (default: the number of cores) is
# how many targets run at once.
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

# workers_of TARGET: how many processes share the target's runs. The slowest
# targets (the tree builder, whose inputs are of any length, the layout, the
# scripts and the pages) take several times longer than any other, so their
# runs are split over processes with their own seeds that share one corpus
# (each takes in what the others find): the same number of runs, finished
# while the others run instead of long after them.
workers_of() {
  case $1 in
    builder_fuzz | layout_fuzz) echo 4 ;;
    script_fuzz | block_box_fuzz | page_fuzz) echo 2 ;;
    *) echo 1 ;;
  esac
}

# by_cost: the targets, the slowest first (their runs take minutes where most
# take seconds), so that none of them starts last and runs on alone.
slow_first=(layout_fuzz builder_fuzz script_fuzz block_box_fuzz page_fuzz rtsp_reply_fuzz
  image_element_fuzz table_fuzz view_scroll_fuzz ylm_fuzz page_paint_fuzz marquee_fuzz form_fuzz)
by_cost() {
  local s t
  for s in "${slow_first[@]}"; do
    for t in "${targets[@]}"; do [ "$(basename "$t")" = "$s" ] && echo "$t"; done
  done
  for t in "${targets[@]}"; do
    case " ${slow_first[*]} " in *" $(basename "$t") "*) ;; *) echo "$t" ;; esac
  done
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
  local workers each w failed="" pids=()
  workers=$(workers_of "$name")
  each=$(((runs + workers - 1) / workers))
  for ((w = 1; w <= workers; w++)); do
    "$t" -runs="$each" -max_len=4096 -seed="$w" -timeout="$timeout" -artifact_prefix="$dir/$name-" ${extra[@]+"${extra[@]}"} \
      "${args[@]}" >"$dir/$name.$w.log" 2>&1 &
    pids+=($!)
  done
  for ((w = 1; w <= workers; w++)); do
    wait "${pids[w - 1]}" || failed="$failed $w"
  done
  if [ -z "$failed" ]; then
    echo "fuzz: $name ($runs runs) passed"
  else
    echo "fuzz: $name FAILED"
    for w in $failed; do tail -n 40 "$dir/$name.$w.log"; done
    return 1
  fi
}
export -f run_one extra_args workers_of
export here dir runs timeout
jobs=${QJN_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if by_cost | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}; then
  echo "fuzz: ${#targets[@]} targets passed"
else
  echo "fuzz: a target failed" >&2
  exit 1
fi
