"""Live channels of the real qjnbox's signage player beside a playlist
channel: two HTTP streams served by nginx on 127.0.0.1, one of them with a
UTF-8 message file that the info key shows line by line, and the channel up
and down keys landing in every part of the playlist (a picture, a video, the
hand-over between them), each followed until its channel's content plays."""
import re
import time

from conftest import Deadline, wait_until
from test_content_players import solid_png
from test_player_jobs import captures, make_clip
from test_signage_player import assert_clean_end

CHANNEL_UP = "sym 0xF046"
CHANNEL_DOWN = "sym 0xF047"
INFO = "sym 0xF014"
MAC = "00:11:22:33:44:55"
# The message band (msgposition 40,600,1240,660).
BAND = (40, 600, 1201, 61)

# Three lines of clearly different widths, with characters of two and three
# UTF-8 bytes.
LINES = ["Ä", "Grüße aus dem Foyer", "Heute: Kaffee für alle – bis 16 Uhr, Ebene 3"]


def channel_list(nginx):
    stream = nginx.url
    return ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n<msgfont>32</msgfont>\n'
            '<msgposition>40,600,1240,660</msgposition>\n'
            '<item><channel>1 - Lobby</channel><playlist><frame coord="0,0,639,359">'
            f'<img delay="2">{stream("p.png")}</img><video>file:///media/disk/v.ts</video>'
            '</frame></playlist></item>\n'
            f'<item><channel>2 - News</channel><iptv><livevideo>{stream("live2.ts")}</livevideo>'
            f'<msg src="{stream("msg.txt")}" interval="2" charset="UTF-8"></msg></iptv></item>\n'
            f'<item><channel>3 - Sport</channel><iptv><livevideo>{stream("live3.ts")}</livevideo></iptv></item>\n'
            '</ylm>\n')


def message_file(lines):
    return "\r\n".join(lines).encode() + b"\r\n"


def read_fb(box, x, y, w, h):
    """A rectangle of the frame-buffer file (1280 words 0xAARRGGBB a row)."""
    rows = []
    with open(box.host("/dev/fb0"), "rb") as fb:
        for row in range(y, y + h):
            fb.seek(4 * (row * 1280 + x))
            rows.append(fb.read(4 * w))
    return b"".join(rows)


# A look-ahead, so that every byte offset is tried: matched whole, a word
# ending in an opaque dark pixel (red byte low, alpha high) and the green
# word after it would take the green's place at an offset between words.
GREEN_WORD = re.compile(rb"(?=[\x00-\x4f][\xc8-\xff][\x00-\x4f][\xc8-\xff])", re.S)


def green_columns(words, width):
    """The columns of a rectangle's words that hold a green (text) pixel."""
    return {(m.start() // 4) % width for m in GREEN_WORD.finditer(words) if m.start() % 4 == 0}


def settled(read, timeout=2):
    """A reading taken twice alike, so not in the middle of a drawing."""
    last = read()
    deadline = Deadline(timeout)
    while deadline.left() > 0:
        time.sleep(0.05)
        now = read()
        if now == last:
            return now
        last = now
    raise AssertionError("the screen never settled")


class Watch:
    """What the box has done since a moment: its printed lines and nginx's
    log."""

    def __init__(self, run, nginx):
        self.run, self.nginx = run, nginx
        self.lines_at = len(run.lines)
        self.gets_at = {path: len(nginx.gets(path)) for path in ("/p.png", "/msg.txt")}

    def lines(self):
        return self.run.lines[self.lines_at:]

    def new_gets(self, path):
        return len(self.nginx.gets(path)) - self.gets_at.get(path, 0)

    def started(self, pattern):
        return any(re.search(pattern, l) for l in self.lines())


def playlist_story(lines):
    """The lines of these that tell what the playlist and the channel changes
    did, without the player's many others: for a failure's message."""
    told = re.compile(r"changeChannel|myVideo|wmpps|g_nMPLAY|run loop|filename|Stop Media|[Pp]ause|png|jpg|video")
    return "\n".join(l for l in lines if told.search(l))


def live_stream_of(lines):
    """The channel whose stream the player started last in these lines."""
    streams = [m[1] for m in (re.search(r"^Streaming from http://127\.0\.0\.1:\d+/live(\d)\.ts$", l)
                              for l in lines) if m]
    return int(streams[-1]) if streams else None


def stream_gets(nginx, channel):
    return [r for r in nginx.requests() if r[0].startswith(f"GET /live{channel}.ts?")]


class Channels:
    """The running box with its playlist channel 1 and live channels 2 and 3."""

    def __init__(self, signage, run, nginx):
        self.signage, self.run, self.nginx = signage, run, nginx
        self.channel = 1

    def key(self, key):
        """Presses channel up or down and waits until the channel it selects
        plays its own content."""
        target = {CHANNEL_UP: self.channel % 3 + 1, CHANNEL_DOWN: (self.channel + 1) % 3 + 1}[key]
        watch = Watch(self.run, self.nginx)
        streams_before = len(stream_gets(self.nginx, target)) if target != 1 else 0
        kind = {1: "PLAYLIST", 2: "IPTV", 3: "IPTV"}[target]
        changes = self.changes(kind)
        self.signage.box.sendkey(key)
        self.run.wait_for(rf"^changeChannel to XMLCHANNEL_TYPE_{kind} ", count=changes + 1, timeout=30)
        if self.channel == 1:
            # The playlist leaves the screen to the live channel: its thread
            # parks.
            assert wait_until(lambda: watch.started(r"^myVideoMediaPlayer stop$"), 30), \
                playlist_story(self.run.lines[-400:])
        if target == 1:
            # The playlist goes on: its next picture is fetched or its video
            # handed to the player.
            reached = lambda: watch.new_gets("/p.png") or watch.started(r"^-filename is /media/disk/v\.ts$")
        else:
            reached = lambda: (live_stream_of(watch.lines()) == target and
                               len(stream_gets(self.nginx, target)) > streams_before)
        assert wait_until(reached, 30), f"channel {self.channel} to {target}:\n" + "\n".join(watch.lines()[-60:])
        self.channel = target
        return watch

    def changes(self, kind):
        return len([l for l in self.run.lines if l.startswith(f"changeChannel to XMLCHANNEL_TYPE_{kind} ")])

    def wait_in_playlist(self, spot, since):
        """Waits on channel 1 for the spot of the playlist: "picture" (the
        picture fetched), "video" (the video handed to the player) or
        "hand-over" (the video ended, the next item being taken)."""
        pattern = {"video": r"^-filename is /media/disk/v\.ts$",
                   "hand-over": r"^send ZELMPLAY_PLAY_MESSAGE STOP message /media/disk/v\.ts$"}
        if spot == "picture":
            assert wait_until(lambda: since.new_gets("/p.png"), 30), "\n".join(since.lines())
        else:
            assert wait_until(lambda: since.started(pattern[spot]), 30), "\n".join(since.lines())


# The twenty channel keys: the key, where in the current channel it is
# pressed, and how long after reaching that spot. Channel 1's spots cover its
# picture, its video and the hand-over between them; the live channels are
# left at once or after a while.
KEYS = [
    (CHANNEL_UP, "picture", 0.2),
    (CHANNEL_DOWN, "stream", 0.5),
    (CHANNEL_UP, "video", 0.3),
    (CHANNEL_UP, "stream", 0.0),
    (CHANNEL_UP, "stream", 1.0),
    (CHANNEL_DOWN, "video", 2.4),
    (CHANNEL_DOWN, "stream", 0.0),
    (CHANNEL_DOWN, "stream", 1.5),
    (CHANNEL_DOWN, "picture", 1.5),
    (CHANNEL_UP, "stream", 0.3),
    (CHANNEL_UP, "hand-over", 0.0),
    (CHANNEL_UP, "stream", 0.0),
    (CHANNEL_DOWN, "stream", 2.0),
    (CHANNEL_DOWN, "stream", 0.2),
    (CHANNEL_UP, "video", 1.0),
    (CHANNEL_DOWN, "stream", 1.0),
    (CHANNEL_UP, "picture", 0.0),
    (CHANNEL_UP, "stream", 0.0),
    (CHANNEL_UP, "stream", 0.5),
    (CHANNEL_DOWN, "hand-over", 0.0),
]


def test_live_channels_message_lines_and_twenty_channel_keys(signage):
    nginx = signage.nginx()
    live = {n: make_clip(nginx.www / f"live{n}.ts", seconds=6).read_bytes() for n in (2, 3)}
    make_clip(signage.mirror / "v.ts", seconds=3)
    nginx.put("p.png", solid_png("red"))
    nginx.put("msg.txt", message_file(LINES))
    nginx.put("list.ylm", channel_list(nginx))
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"), local_path="/media/disk/")
    run = signage.start(QJNBOX_MAC=MAC)
    box = Channels(signage, run, nginx)
    start = Watch(run, nginx)
    start.gets_at = {}
    box.wait_in_playlist("picture", start)
    time.sleep(KEYS[0][2])

    # Channel 2: a type-12 job of the list's channel table at row 2, whose
    # stream is fetched with the viewer's name, password and MAC address.
    box.key(CHANNEL_UP)
    assert "./tvHostApp_qjnbox -http_list 2 -http_packsize 1316 -id samplebox -password *** " \
           "-mac 001122334455" in run.lines
    assert stream_gets(nginx, 2)[0][0] == "GET /live2.ts?u=samplebox&p=7095&m=001122334455 HTTP/1.1"
    assert not any("7095" in l for l in run.lines)
    # The stream reaches the decoder: a capture that is the clip's start.
    assert wait_until(lambda: any(c.stat().st_size > 188 * 50 and live[2].startswith(c.read_bytes()[:188 * 50])
                                  for c in captures(signage.box) if c.name.endswith("dvr0")), 30)

    # Info: the three message lines in turn (unchanged by the refetches in
    # between), then the channel number.
    def band():
        return settled(lambda: read_fb(signage.box, *BAND))

    def number_shown():
        words = read_fb(signage.box, 0, 0, 1280, 720)
        top, bottom = BAND[1] * 1280 * 4, (BAND[1] + BAND[3]) * 1280 * 4
        return bool(green_columns(words[:top] + words[bottom:], 1280))

    def info(previous):
        """Presses info and takes the line it draws (the name window may
        have hidden the previous one meanwhile)."""
        signage.box.sendkey(INFO)

        def drawn():
            words = read_fb(signage.box, *BAND)
            return words != previous and green_columns(words, BAND[2])
        assert wait_until(drawn, 15)
        return band()

    def fetched_again(times):
        # The ticker fetches one at a time: once a fetch is logged after the
        # one that followed a change, the changed content has been handled.
        watch = Watch(run, nginx)
        assert wait_until(lambda: watch.new_gets("/msg.txt") >= times, 30)

    assert wait_until(lambda: nginx.gets("/msg.txt"), 20)
    shots = []
    empty = band()
    for _ in LINES:
        if shots:
            fetched_again(2)
        shots.append(info(shots[-1] if shots else empty))
    widths = [max(green_columns(s, BAND[2])) for s in shots]
    assert widths == sorted(widths) and len(set(widths)) == 3, widths
    signage.box.sendkey(INFO)
    assert wait_until(lambda: not green_columns(read_fb(signage.box, *BAND), BAND[2]) and number_shown(), 15)

    # A changed file starts again at its first line.
    assert info(band()) == shots[0]
    nginx.put("msg.txt", message_file(LINES[::-1]))
    fetched_again(3)
    assert info(shots[0]) == shots[2]
    assert info(shots[2]) == shots[1]
    assert info(shots[1]) == shots[0]

    # The other nineteen keys, each pressed at its spot of the channel it
    # leaves.
    arrived = Watch(run, nginx)
    for key, spot, delay in KEYS[1:]:
        assert (spot == "stream") == (box.channel != 1), (key, spot, box.channel)
        if box.channel == 1:
            box.wait_in_playlist(spot, arrived)
        time.sleep(delay)
        arrived = box.key(key)

    # Power: the threads end, then the application.
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run, timeout=60)
    quit_at = run.lines.index("quit ad_player")
    for line in ("video thread quit", "msg interval thread quit"):
        assert run.lines.index(line) < quit_at, line
    # Every stream, also one switched to within the running job, was asked
    # for with the viewer's name, password and MAC address.
    for channel in (2, 3):
        requests = {r[0] for r in stream_gets(nginx, channel)}
        assert requests == {f"GET /live{channel}.ts?u=samplebox&p=7095&m=001122334455 HTTP/1.1"}, requests


def test_playlist_waiting_for_a_busy_player_parks_when_a_live_channel_is_chosen(signage):
    """The playlist thread, its video due while another job holds the player,
    parks as soon as a channel change asks it to, and not only once that job
    has ended: the live channel's job may hold the player for as long as the
    channel plays."""
    nginx = signage.nginx()
    make_clip(nginx.www / "live2.ts", seconds=6)
    make_clip(nginx.www / "live3.ts", seconds=6)
    make_clip(signage.mirror / "v.ts", seconds=3)
    make_clip(signage.mirror / "videos" / "long.ts", seconds=60)
    nginx.put("p.png", solid_png("red"))
    nginx.put("msg.txt", message_file(LINES))
    nginx.put("list.ylm", channel_list(nginx))
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"), local_path="/media/disk/")
    run = signage.start("box,jobs", QJNBOX_MAC=MAC)
    run.wait_for(r"^testapp 1 jobs ready ", timeout=30)
    run.wait_for(r"^call zelThread_Create player_thread$", timeout=30)
    jobs = signage.box.host("/tmp/qjnbox-jobs")
    with open(jobs, "w") as f:
        f.write("job type=0 name=/media/disk/videos/long.ts\n")
    run.wait_for(r"^pCurPlayJob->m_pszFilename is /media/disk/videos/long\.ts$", timeout=30)
    # After its picture the playlist's video is due, and the player is busy.
    run.wait_for(r"^##########run loop , next movie###############$", timeout=60)
    assert not any(l.startswith("-filename is /media/disk/v.ts") for l in run.lines)

    watch = Watch(run, nginx)
    signage.box.sendkey(CHANNEL_UP)
    run.wait_for(r"^changeChannel to XMLCHANNEL_TYPE_IPTV ", timeout=30)
    assert wait_until(lambda: watch.started(r"^myVideoMediaPlayer stop$"), 30), playlist_story(run.lines[-400:])
    long_ended = r"^send ZELMPLAY_PLAY_MESSAGE STOP message /media/disk/videos/long\.ts$"
    assert not watch.started(long_ended), "the playlist parked only once the other job had ended"

    # The other job stopped, the live channel plays; then the box ends.
    with open(jobs, "w") as f:
        f.write("cmd stop\n")
    assert wait_until(lambda: live_stream_of(watch.lines()) == 2, 30), playlist_story(run.lines[-400:])
    signage.box.sendkey("POWER")
    assert run.finish(timeout=40) == 0
