#!/usr/bin/env bash
# Prepares a box folder (default: the sample box in box/; tests pass a copy):
# fonts under the names config.ini gives, the box root's folders, and what
# the media mirror root/media/disk/ lacks of the sample content: the channel
# list and VOD page of box/content/, two 10-s clips, the pictures sized to
# their windows and the running text. Safe to re-run; what exists is kept.
#   prepare-box.sh [TARGET]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
box=$(cd "${1:-$here/box}" && pwd)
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

media="$box/root/media/disk"
mkdir -p "$media/videos" "$media/pictures" "$media/vod/pics" "$media/runningtext" "$media/ylm"

# Each file is made beside its place and moved there whole, so an
# interrupted run never leaves half a file that a re-run would keep.
copy_content() { # copy_content REL
  [ -e "$media/$1" ] || { cp "$here/box/content/$1" "$media/$1.part" && mv "$media/$1.part" "$media/$1"; }
}
clip() { # clip NAME PATTERN FREQUENCY: 10 s of MPEG-2 video and MP2 audio
  local out="$media/videos/$1"
  [ -e "$out" ] && return 0
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "$2=duration=10:size=320x240:rate=25" \
    -f lavfi -i "sine=frequency=$3:duration=10" -c:v mpeg2video -b:v 600k -c:a mp2 -b:a 64k \
    -f mpegts "$out.part"
  mv "$out.part" "$out"
}
picture() { # picture REL WIDTHxHEIGHT COLOUR: one frame of a solid colour
  local out="$media/$1" format
  [ -e "$out" ] && return 0
  case "$1" in
    *.jpg) format=(-pix_fmt yuvj420p -f mjpeg) ;;
    *.png) format=(-pix_fmt rgb24 -f image2 -c:v png) ;;
    *.gif) format=(-pix_fmt rgb8 -f gif) ;;
  esac
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "color=c=$3:size=$2" -frames:v 1 "${format[@]}" "$out.part"
  mv "$out.part" "$out"
}

copy_content ylm/list.ylm
copy_content vod/page2.xml
clip clip1.ts testsrc 440
clip clip2.ts testsrc2 660
picture pictures/welcome.jpg 960x540 0x2060A0
picture pictures/slide1.jpg 320x360 0xC03030
picture pictures/slide2.png 320x360 0x30A040
picture pictures/slide3.gif 320x360 0xE0C020
picture pictures/corner.png 320x280 0x8040C0
picture vod/pics/clip1.jpg 200x150 0x3070D0
picture vod/pics/clip2.png 200x150 0xD07030
picture vod/pics/more.gif 200x150 0x40C0C0
if [ ! -e "$media/runningtext/news.txt" ]; then
  printf 'Welcome to the lobby. Today: concerts in the hall at 19:00, movies on channel 3.' |
    iconv -f UTF-8 -t UTF-16 > "$media/runningtext/news.txt.part"
  mv "$media/runningtext/news.txt.part" "$media/runningtext/news.txt"
fi
true
