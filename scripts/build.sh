#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh BUILD_DIR [cmake options...]
# QJN_BUILD_JOBS (default: the number of cores) is how many jobs build it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=${QJN_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Share compiled objects between checkouts in different folders (CI clones
# the repository anew each time).
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
