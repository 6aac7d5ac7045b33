#!/usr/bin/env bash
# The run command: installs what the box needs, builds it, prepares the sample
# box in box/ and starts qjnbox there (headless, simulated hardware).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQJN_TESTS=OFF -DQJN_BENCH=OFF
bash "$here/scripts/prepare-box.sh"
cd "$here/box"
export QJNBOX_ROOT="${QJNBOX_ROOT:-$here/box/root}"
exec "$here/build/qjnbox" "$@"
