#!/usr/bin/env bash
# The run command: installs what the box needs, builds it, prepares the sample
# box in box/ and starts qjnbox there (headless, simulated hardware).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# QJN_BUILD_DIR names a tree already built (the system tests' own): nothing
# is installed or built then.
build="${QJN_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$here/build"
  bash "$here/scripts/install-deps.sh"
  bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQJN_TESTS=OFF -DQJN_BENCH=OFF
fi
bash "$here/scripts/prepare-box.sh"
# A root given relative to where the command was typed (export
# QJNBOX_ROOT=box/root) is made absolute before the box changes directory.
root="${QJNBOX_ROOT:-$here/box/root}"
case "$root" in /*) ;; *) root="$PWD/$root" ;; esac
export QJNBOX_ROOT="$root"
cd "$here/box"
exec "$build/qjnbox" "$@"
