#!/usr/bin/env bash
# Prepares the sample box in box/: fonts under the names config.ini gives and
# the box root's folders. Safe to re-run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
box="$here/box"
mkdir -p "$box/root/dev/input" "$box/root/var/log" "$box/root/media/disk" "$box/root/tmp"
# The remote-control protocol device (the remote FIFO is made by the box).
touch "$box/root/dev/input/protocol"
link_font() { # link_font NAME CANDIDATE...
  local name=$1; shift
  for f in "$@"; do
    if [ -f "$f" ]; then ln -sf "$f" "$box/$name"; return 0; fi
  done
  echo "prepare-box: no font for $name" >&2
}
link_font arial.ttf /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
mkdir -p "$box/root/opt/nxp/share/tvHostApp/font"
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  [ -f "$f" ] && ln -sf "$f" "$box/root/opt/nxp/share/tvHostApp/font/decker.ttf"
done
true
