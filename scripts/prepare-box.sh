#!/usr/bin/env bash
# Prepares a sample box: fonts under the names config.ini gives, the box
# root's folders, the browser's setup and error pages, and the demo content
# in the media mirror (the channel list, the VOD pages, pictures, the running
# text and two short clips).
# Usage: prepare-box.sh [TARGET]   (TARGET: a copy of box/; default box/)
# box/content/ holds the texts by their places in the mirror.
# Only what TARGET/root/media/disk/ lacks is made, so a re-run is quick and
# keeps what is there; a committed text newer than its copy is copied again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
box=$(cd "${1:-$here/box}" && pwd)
content="$here/box/content"
convert=/usr/bin/convert-im6.q16
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$box/root/dev/input" "$box/root/var/log" "$box/root/media/disk" "$box/root/tmp"
# The digital output runs at the frame buffer's 1280x720, so the video
# layers' rectangles and the OSD share one grid.
mkdir -p "$box/root/etc"
echo 1280_720 >"$box/root/etc/video_output"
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

# The media mirror. Its files are real files, not links: the box refuses a
# document's file URL that passes through a link below the mirror.
disk="$box/root/media/disk"
mkdir -p "$disk/ylm" "$disk/vod/pics" "$disk/pictures" "$disk/videos" "$disk/runningtext"

copy_text() { # copy_text SOURCE DEST
  if [ ! -f "$2" ] || [ "$1" -nt "$2" ]; then cp "$1" "$2"; fi
}
copy_text "$content/ylm/list.ylm" "$disk/ylm/list.ylm"
copy_text "$content/vod/page2.xml" "$disk/vod/page2.xml"
# The media demo page, its playlist and its feed, in the box's own (trusted)
# setup folder.
mkdir -p "$box/root/setup"
for f in media_demo.htm media_demo.asx media_demo.xml; do copy_text "$content/setup/$f" "$box/root/setup/$f"; done
# The running text as the box's other texts come: UTF-16 little-endian with
# its byte-order mark.
news="$disk/runningtext/news.txt"
if [ ! -f "$news" ] || [ "$content/runningtext/news.txt" -nt "$news" ]; then
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$content/runningtext/news.txt"; } >"$news.part"
  mv "$news.part" "$news"
fi

# The browser's own pages: the setup menus with the demo portal (the setup
# key's pages, file://setup/...) and the error page, in the box root where
# the browser trusts them. A committed page newer than its copy is copied
# again.
mkdir -p "$box/root/setup/pics"
for page in "$here"/box/setup/*.htm "$here"/box/setup/pics/*; do
  copy_text "$page" "$box/root/setup/${page#"$here"/box/setup/}"
done
copy_text "$here/box/error.htm" "$box/root/error.htm"

# picture FILE WIDTH HEIGHT COLOUR LABEL POINTS [GRAVITY OFFSET]: a solid
# picture with a label, centred unless told otherwise (JPEG, PNG or GIF by
# the file's extension).
picture() {
  [ -f "$1" ] && return 0
  "$convert" -size "$2x$3" "xc:$4" -font "$bold" -pointsize "$6" -fill white \
    -gravity "${7:-center}" -annotate "${8:-+0+0}" "$5" -depth 8 "$1.part.${1##*.}"
  mv "$1.part.${1##*.}" "$1"
}
# poster FILE COLOUR LABEL: a VOD menu icon. The menu shows the row above
# the selected one by the lower half of its pictures only, so the label sits
# low enough to be read there too.
poster() { picture "$1" 140 180 "$2" "$3" 18 south +0+18; }
# Sized to the windows that show them: the Lobby's video frame and its two
# slide-show frames; icons and logos are scaled by the VOD menu.
picture "$disk/pictures/welcome.jpg" 960 540 '#1E3A8A' 'Welcome to the lobby' 56 &
picture "$disk/pictures/slide1.jpg" 320 360 '#C0392B' 'Slide 1' 40 &
picture "$disk/pictures/slide2.png" 320 360 '#27AE60' 'Slide 2' 40 &
picture "$disk/pictures/slide3.gif" 320 360 '#2980B9' 'Slide 3' 40 &
picture "$disk/pictures/today.png" 320 280 '#E67E22' 'Today' 40 &
poster "$disk/vod/pics/clip1.jpg" '#8E44AD' 'Test card' &
poster "$disk/vod/pics/clip2.png" '#D35400' 'Bars' &
poster "$disk/vod/pics/more.gif" '#16A085' 'More' &
poster "$disk/vod/pics/page2a.png" '#C71585' 'Bars' &
poster "$disk/vod/pics/page2b.jpg" '#2E8B57' 'Test card' &
poster "$disk/vod/pics/page2c.gif" '#B8860B' 'Bars' &
# The logos stay above the menu's top row (y 60).
picture "$disk/vod/pics/logo.png" 240 40 '#34495E' 'Movies' 26 &
picture "$disk/vod/pics/logo2.png" 240 40 '#7F8C8D' 'More films' 26 &

# clip FILE SOURCE: a 10-s MPEG-2 video and MP2 audio transport stream, the
# kind the decoder takes.
clip() {
  [ -f "$1" ] && return 0
  /usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i "$2=duration=10:size=320x180:rate=25" \
    -f lavfi -i "sine=frequency=440:duration=10" -c:v mpeg2video -b:v 400k -c:a mp2 -b:a 64k \
    -f mpegts "$1.part"
  mv "$1.part" "$1"
}
clip "$disk/videos/clip1.ts" testsrc &
clip "$disk/videos/clip2.ts" smptebars &
# Every maker must have succeeded.
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
if [ "$status" -ne 0 ]; then echo "prepare-box: making the demo content failed" >&2; exit 1; fi
true
