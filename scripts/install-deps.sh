#!/usr/bin/env bash
# Installs what the box needs to build and run; with --test also what the
# tests build with and the peers they run against.
# Usage: install-deps.sh [--test | --test-build | --test-peers]
#   (none)        the box's packages
#   --test        the box's and every test package
#   --test-build  the box's and the packages the test tree is built with
#   --test-peers  only the programs the tests run (servers, players, pages):
#                 nothing the build reads, so the test command installs
#                 them while it builds
# Safe to re-run; needs root and no standard input.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

run_pkgs=(build-essential cmake ninja-build pkg-config ccache git
  libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libdirectfb-dev libdirectfb-extra libmozjs-102-dev libasound2-dev
  fonts-liberation2 fonts-dejavu-core ffmpeg imagemagick python3
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libsodium-dev)
test_build_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev liblitehtml-dev libxml2-dev
  clang libclang-rt-14-dev lld)
test_peer_pkgs=(curl libjpeg-turbo-progs python3.11-doc python3-pytest
  gifsicle nginx vsftpd python3-pyftpdlib lftp tinyproxy
  python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-good
  gstreamer1.0-plugins-base gstreamer1.0-plugins-bad gstreamer1.0-libav)

case "${1:-}" in
  "") want=("${run_pkgs[@]}") ;;
  --test) want=("${run_pkgs[@]}" "${test_build_pkgs[@]}" "${test_peer_pkgs[@]}") ;;
  --test-build) want=("${run_pkgs[@]}" "${test_build_pkgs[@]}") ;;
  --test-peers) want=("${test_peer_pkgs[@]}") ;;
  *) echo "usage: install-deps.sh [--test | --test-build | --test-peers]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q </dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
