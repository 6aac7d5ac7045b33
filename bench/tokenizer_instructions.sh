#!/usr/bin/env bash
# Instructions our tokenizer and libxml2's SAX parser spend on the same pages,
# page by page, counted by callgrind (the machine's load does not move them).
# Usage:
#   bench/tokenizer_instructions.sh [BUILD_DIR [PAGE...]]
# BUILD_DIR defaults to build-rel (a Release tree with QJN_BENCH=ON, built
# where valgrind's headers are installed); PAGEs are names under
# /usr/share/doc/python3.11/html, every page when none is given (libxml2's
# side then takes some minutes). Prints each page's counts and ratio
# libxml2 / ours (the ten lowest when there are more), then the lowest, the
# median, how many pages are under 10x, and the ratio of the sums.
# Our side is the parser's stream with every attribute read (the same work
# as libxml2's: tags, attributes and text); OURS=ours counts the bare
# tokenizer instead (tags and text, no attribute split).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
[ $# -gt 0 ] && shift
bench=$build/bench/tokenizer_bench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

pages=()
for page in "$@"; do pages+=(--page="$page"); done

# "<page> <instructions>" lines for one reader, one callgrind dump per page.
count() {
  local side=$1
  mkdir "$tmp/$side"
  valgrind --tool=callgrind --callgrind-out-file="$tmp/$side/cg" --toggle-collect='*readOnePage*' \
    "$bench" --once="$side" "${pages[@]}" >/dev/null 2>"$tmp/$side.log" || { cat "$tmp/$side.log" >&2; exit 1; }
  awk '/^desc: Trigger: Client Request: / { page = $5 } /^totals:/ { if (page != "") print page, $2; page = "" }' \
    "$tmp/$side"/cg.* >"$tmp/$side.counts"
  [ -s "$tmp/$side.counts" ] || { echo "no page counts: was tokenizer_bench built with valgrind's headers?" >&2; exit 1; }
}

ours=${OURS:-stream}
count "$ours"
count libxml2
join <(sort "$tmp/$ours.counts") <(sort "$tmp/libxml2.counts") |
  awk '{ printf "%.4f %s %d %d\n", $3 / $2, $1, $2, $3 }' | sort -n >"$tmp/ratios"
awk -v shown=10 '
  { ratio[NR] = $1; line[NR] = $0; ours += $3; theirs += $4; if ($1 < 10) under++ }
  END {
    if (NR == 0) exit 1
    for (i = 1; i <= NR && i <= shown; i++) {
      split(line[i], f, " ")
      printf "%s: ours %d, libxml2 %d instructions, ratio %.2f\n", f[2], f[3], f[4], f[1]
    }
    median = NR % 2 ? ratio[(NR + 1) / 2] : (ratio[NR / 2] + ratio[NR / 2 + 1]) / 2
    split(line[1], low, " ")
    printf "%d pages: ratio lowest %.2f (%s), median %.2f; %d under 10x; all pages together %.2f (goal 10: %s)\n",
      NR, low[1], low[2], median, under, theirs / ours, theirs >= 10 * ours ? "met" : "NOT met"
  }' "$tmp/ratios"
