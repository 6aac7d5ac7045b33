"""The video playlist of a playlist channel in the real qjnbox with the box's
own applications: pictures and windowed videos in the list's frame, the
timed items by the box's clock (set by the control server), and the play log
with the resume after a restart."""
import datetime
import http.server
import os
import re
import signal
import subprocess
import threading
import time
from pathlib import Path

import pytest

from conftest import SOURCE_DIR, scaled, wait_until
from test_control_server import FakeControlServer
from test_player_jobs import captures, make_clip

# The list comes through the fetch, its channel is run by the channel manager
# and played by the signage player: all are built beside the video playlist.
# While their inert stand-ins are still what the box links, nothing here can
# run.
_PENDING = SOURCE_DIR / "signage" / "testing" / "pending"
pytestmark = pytest.mark.skipif(
    any((_PENDING / name).exists() for name in ("PlayerApp.cpp", "Channels.cpp", "Fetch.cpp")),
    reason="the signage player, the channel manager or the fetch is not in this tree yet")

MAGENTA = (255, 0, 255)


def png(width, height, colour):
    return subprocess.run(["/usr/bin/convert-im6.q16", "-size", f"{width}x{height}", f"xc:{colour}", "png:-"],
                          check=True, capture_output=True, timeout=scaled(30)).stdout


def channel_list(coord, entries):
    """One playlist channel whose video frame holds the entries (element
    texts ready made)."""
    return ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n<item><channel>1 - Playlist</channel>'
            f'<playlist><frame coord="{coord}">\n' + "\n".join(entries) +
            '\n</frame></playlist></item>\n</ylm>\n')


def pixels(shot):
    w, h, rgba = shot
    return [tuple(rgba[i:i + 4]) for i in range(0, w * h * 4, 4)]


def all_of(shot, colour):
    return all(p[:3] == colour and p[3] > 200 for p in pixels(shot))


def dvr_captures(box):
    return [c for c in captures(box) if c.name.endswith("dvr0")]


def job_files(run):
    """The files or URLs of the jobs the player took, in order."""
    prefix = "-filename is "
    return [l[len(prefix):] for l in run.lines if l.startswith(prefix)]


def power_off(signage, run):
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0
    assert "video thread quit" in run.lines
    assert run.lines.index("video thread quit") < run.lines.index("quit ad_player")


def test_pictures_and_videos_share_the_list_window(signage):
    nginx = signage.nginx()
    a = make_clip(signage.mirror / "a.ts", seconds=2).read_bytes()
    b = make_clip(Path(nginx.www) / "b.ts", seconds=2).read_bytes()
    nginx.put("p.png", png(320, 180, "#FF00FF"))
    nginx.put("list.ylm", channel_list("100,50,739,409", [
        "<video>file:///media/disk/a.ts</video>",
        # Shown for whole seconds of the box's clock, so for a little over
        # four: long enough for a loaded machine's screenshots to see it.
        f'<img delay="5">{nginx.url("p.png")}</img>',
        f"<video>{nginx.url('b.ts')}</video>",
        "<video>rtsp://127.0.0.1/x.ts</video>",
        f'<img delay="2">{nginx.url("missing.png")}</img>',
    ]))
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"), local_path="/media/disk/")
    run = signage.start()
    picture = (259, 139, 320, 180)
    run.wait_for(r"^window is 100,50,639,359$", timeout=30)
    before = signage.box.screenshot(picture)
    assert wait_until(lambda: nginx.gets("/p.png"), 20)
    # Centred in the window for its seconds, the frame around it untouched.
    assert wait_until(lambda: all_of(signage.box.screenshot(picture), MAGENTA), 4, step=0.2), "\n".join(run.lines)
    assert not any(p[:3] == MAGENTA for p in pixels(signage.box.screenshot((100, 50, 159, 89))))
    # Cleared before the next video: the video plane shows through again.
    # Looked at as a person would, a while from nginx's line on: a loaded
    # machine may show the screen a moment later.
    assert wait_until(lambda: [r for r in nginx.requests() if r[0].startswith("GET /b.ts")], 20), \
        "\n".join(run.lines)
    assert wait_until(lambda: signage.box.screenshot(picture) == before, 5, step=0.1)
    run.wait_for(r"(?i)^no support Protocol - rtsp://127\.0\.0\.1/x\.ts$", timeout=20)
    assert wait_until(lambda: [r for r in nginx.gets("/missing.png") if r[3] == "404"], 20)
    run.wait_for(r"^window is 100,50,639,359$", count=3, timeout=30)
    assert job_files(run)[:3] == ["/media/disk/a.ts", "b.ts", "/media/disk/a.ts"]
    # Each capture once its video has ended: a.ts by the start rule (its end
    # part), b.ts whole, a.ts again.
    def capture(i):
        found = dvr_captures(signage.box)
        return found[i].read_bytes() if len(found) > i else b""
    assert wait_until(lambda: capture(2) and a.endswith(capture(2)), 20), "\n".join(run.lines)
    def seen():
        return "\n".join([f"{c.name} {c.stat().st_size}" for c in dvr_captures(signage.box)] + run.lines)
    assert capture(0) and a.endswith(capture(0)), seen()
    assert capture(1) == b, seen()
    power_off(signage, run)


class GatedListServer:
    """Serves one channel list over HTTP on 127.0.0.1, answering only once
    the gate is open."""

    def __init__(self, text):
        self.gate = threading.Event()
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                outer.gate.wait(scaled(60))
                body = text.encode()
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self):
        return f"http://127.0.0.1:{self.server.server_port}/list.ylm"

    def stop(self):
        self.gate.set()
        self.server.shutdown()
        self.server.server_close()


def test_a_timed_video_plays_once_after_the_clip_running_at_its_start(signage):
    make_clip(signage.mirror / "s.ts", seconds=4)
    make_clip(signage.mirror / "t.ts", seconds=2)
    lists = GatedListServer(channel_list("0,0,639,359", [
        "<video>file:///media/disk/s.ts</video>",
        '<video time="10:00:00~10:05:00">file:///media/disk/t.ts</video>',
    ]))
    control = FakeControlServer(0)
    control.start()
    port = control.port
    try:
        signage.settings(epgurl=lists.url(), magm_server_port=str(port), local_path="/media/disk/")
        run = signage.start(TZ="UTC", QJNBOX_IP="127.0.0.1")
        conn = control.connection()
        conn.receive_until_nul()  # the login
        today = datetime.datetime.now(datetime.timezone.utc)
        conn.send(f"STAT {today.year},{today.month},{today.day},9,59,40,")
        conn.receive_until_nul()
        set_at = time.monotonic()
        lists.gate.set()
        run.wait_for(r"^-filename is /media/disk/t\.ts$", timeout=40)
        started = time.monotonic()
        files = job_files(run)
        # Not before 10:00:00 by the box's clock, and only after a whole clip.
        assert started - set_at >= 19
        assert files[-1] == "/media/disk/t.ts" and files[-2] == "/media/disk/s.ts"
        last_s = max(i for i, l in enumerate(run.lines) if l == "-filename is /media/disk/s.ts")
        assert "send ZELMPLAY_PLAY_MESSAGE STOP message /media/disk/s.ts" in run.lines[last_s:]
        # Not again within its five minutes: the list's next passes (the
        # 4 s clip and the timed one passed over) leave it out.
        played = len(job_files(run))
        assert wait_until(lambda: job_files(run)[played:].count("/media/disk/s.ts") >= 4, 30), job_files(run)
        assert job_files(run).count("/media/disk/t.ts") == 1
        assert job_files(run)[-1] == "/media/disk/s.ts"
        power_off(signage, run)
    finally:
        control.stop()
        lists.stop()


def test_a_clock_set_back_does_not_hold_a_picture(signage):
    """A picture stays its delay by the monotonic clock: the control server
    setting the box's clock years back while it shows neither holds it up
    nor keeps the list from its clip."""
    nginx = signage.nginx()
    make_clip(signage.mirror / "a.ts", seconds=2)
    nginx.put("p.png", png(64, 64, "#FF00FF"))
    nginx.put("list.ylm", channel_list("0,0,639,359", [
        f'<img delay="8">{nginx.url("p.png")}</img>',
        "<video>file:///media/disk/a.ts</video>",
    ]))
    nginx.start()
    control = FakeControlServer(0)
    control.start()
    port = control.port
    try:
        signage.settings(epgurl=nginx.url("list.ylm"), magm_server_port=str(port), local_path="/media/disk/")
        run = signage.start(TZ="UTC", QJNBOX_IP="127.0.0.1")
        conn = control.connection()
        conn.receive_until_nul()  # the login
        assert wait_until(lambda: nginx.gets("/p.png"), 30), "\n".join(run.lines)
        # Well inside the picture's 8 s, once it shows.
        assert wait_until(lambda: all_of(signage.box.screenshot((319, 179, 1, 1)), MAGENTA), 20, step=0.2), \
            "\n".join(run.lines)
        conn.send("STAT 2001,1,1,0,0,0,")
        conn.receive_until_nul()
        run.wait_for(r"^Mon Jan  1 00:00:0\d 2001$")
        run.wait_for(r"^-filename is /media/disk/a\.ts$", timeout=40)
        power_off(signage, run)
    finally:
        control.stop()


def resume_record(signage):
    """(epg time, creation time, file, position) of the resume record file,
    None while it holds no position."""
    path = signage.mirror / "log" / "resume.log"
    if not path.exists():
        return None
    lines = path.read_bytes().split(b"\n")
    if len(lines) < 4:
        return None
    digits = re.match(rb"\d+", lines[3])
    if not digits:
        return None
    return (int(lines[0].strip() or b"0"), int(lines[1].strip() or b"0"), lines[2].strip().decode(),
            int(digits.group()))


def first_pat_before(data, position):
    rounded = position // 188 * 188
    window_end = rounded if rounded >= 98136 else 98136
    return max(i for i in range(0, len(data), 188)
               if i < window_end and data[i + 1] & 0x1F == 0 and data[i + 2] == 0)


def clear_captures(box):
    for c in captures(box):
        c.unlink()


def test_the_play_log_and_the_resume_after_a_restart(signage):
    # At a constant 4 Mbit/s the position moves well inside the file while
    # the decoder takes it in.
    v1 = make_clip(signage.mirror / "videos" / "v1.ts", seconds=20, muxrate=4000000).read_bytes()
    # The player records the position every 15 s (later on a loaded
    # machine), eight seconds behind: v2 runs long enough that its first
    # recorded position comes well before its end, after which the list
    # would go on to v1.
    v2 = make_clip(signage.mirror / "videos" / "v2.ts", seconds=40, muxrate=4000000).read_bytes()
    signage.put("pictures/p.png", png(64, 64, "#00FF00"))
    listed = signage.put("ylm/list.ylm", channel_list("0,0,639,359", [
        "<video>file:///media/disk/videos/v1.ts</video>",
        '<img delay="2">file:///media/disk/pictures/p.png</img>',
        '<img delay="2">file:///media/disk/pictures/missing.png</img>',
        "<video>file:///media/disk/videos/v2.ts</video>",
    ]))
    signage.settings(epgurl="file:///media/disk/ylm/list.ylm", log="1", local_path="/media/disk/")

    run = signage.start()
    run.wait_for(r"^-filename is /media/disk/videos/v2\.ts$", timeout=60)

    def v2_position():
        record = resume_record(signage)
        return record if record and record[2] == "/media/disk/videos/v2.ts" and \
            0 < record[3] < len(v2) // 2 else None
    assert wait_until(v2_position, 60), (resume_record(signage), "\n".join(run.lines[-60:]))
    run.proc.send_signal(signal.SIGKILL)
    run.proc.wait(timeout=scaled(10))
    position = resume_record(signage)[3]
    log = "\n".join(p.read_text() for p in (signage.mirror / "log").glob("*.log") if p.name != "resume.log")
    assert re.search(r"/media/disk/pictures/p\.png - starting Successfully\.", log), log
    assert re.search(r"/media/disk/pictures/p\.png - end of video successfully", log), log
    assert re.search(r"/media/disk/pictures/missing\.png - Fail\.", log), log

    # The same day and list: v2 goes on from where it was.
    clear_captures(signage.box)
    run = signage.start()
    run.wait_for(rf"^to seek i64Pos={position}$", timeout=30)
    run.wait_for(r"^-filename is ", timeout=20)
    assert job_files(run)[0] == "/media/disk/videos/v2.ts"
    assert wait_until(lambda: dvr_captures(signage.box) and dvr_captures(signage.box)[0].stat().st_size > 0, 20)
    start = first_pat_before(v2, position)
    first = dvr_captures(signage.box)[0].read_bytes()
    assert first == v2[start:start + len(first)]
    run.proc.send_signal(signal.SIGKILL)
    run.proc.wait(timeout=scaled(10))

    # A changed list starts again from its first item with a new record.
    os.utime(listed, (time.time() + 5, time.time() + 5))
    clear_captures(signage.box)
    run = signage.start()
    run.wait_for(r"^to seek i64Pos=0$", timeout=30)
    run.wait_for(r"^-filename is ", timeout=20)
    assert job_files(run)[0] == "/media/disk/videos/v1.ts"
    assert wait_until(lambda: dvr_captures(signage.box) and dvr_captures(signage.box)[0].stat().st_size > 0, 20)
    first = dvr_captures(signage.box)[0].read_bytes()
    assert first == v1[:len(first)]
    assert wait_until(lambda: (resume_record(signage) or (0,))[0] == int(listed.stat().st_mtime), 10)
    power_off(signage, run)
