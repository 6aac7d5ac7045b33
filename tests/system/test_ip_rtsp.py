"""RTSP through the IP engine: GStreamer's RTSP server on 127.0.0.1 serving a
live transport stream over TCP interleaved, played as a channel-table item
for four times the server's session timeout; and a server too slow to finish
the set-up, after which the next channel plays."""
import socket
import subprocess
import threading
import time

import pytest

from conftest import SOURCE_DIR, scaled, start_server, wait_until
from test_ip_http import MAC, nginx, settings_box  # noqa: F401 (nginx is a fixture)
from test_player_jobs import Player, captures, make_clip

SCRIPT = SOURCE_DIR / "player" / "tests" / "support" / "rtsp_server.py"
# The server's session timeout (60 s unless set): a live item plays on for
# several of them.
SESSION_TIMEOUT = 10
PLAYED = 4 * SESSION_TIMEOUT
# What the decoder is fed at the stream's pace (300 kbit/s) in that time, the
# set-up taking the first seconds.
FED = (PLAYED - SESSION_TIMEOUT) * 300000 // 8


@pytest.fixture
def rtsp_server(box):
    log = box.work.parent / "rtsp.log"

    def launch(port):
        with open(log, "w") as out:
            return subprocess.Popen(["/usr/bin/python3", str(SCRIPT), str(port), "-", "live", "live",
                                     str(SESSION_TIMEOUT)], stdout=out, stdin=subprocess.DEVNULL)
    proc, port = start_server("the RTSP server", launch, why=lambda port: log.read_text())
    try:
        assert wait_until(lambda: "ready" in log.read_text(), 10), "the RTSP server never said it was ready"
        yield port, log
    finally:
        proc.terminate()
        proc.wait(timeout=scaled(10))


def pids(data):
    return {((data[i + 1] & 0x1F) << 8) | data[i + 2] for i in range(0, len(data) - 187, 188) if data[i] == 0x47}


def test_a_live_rtsp_item_plays_without_end_and_is_torn_down_at_stop(box, rtsp_server):
    port, log = rtsp_server
    player = Player(box)
    player.send("table 1")
    player.send(f"item 11 127.0.0.1 localhost {port} live")
    player.send("job type=12 id=1 table=1")
    player.wait_for(r"^run ip_feed$", timeout=30)
    started = time.monotonic()

    def fed():
        dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
        return sum(c.stat().st_size for c in dvr)
    # The stream's pace: far past the server's session timeout once the
    # decoder has what it checks below.
    assert wait_until(lambda: fed() > FED, PLAYED + 30), f"only {fed()} bytes reached the decoder"
    # The item plays on for the whole time, by the server's clock.
    time.sleep(max(0.0, PLAYED - (time.monotonic() - started)))
    player.send("status")
    player.wait_for(r"jobs status 2")
    assert (1, 0) not in player.messages()
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0")
    lines = player.finish()
    assert f"Streaming from rtsp://127.0.0.1:{port}/live" in lines
    assert not [l for l in lines if "checkEndOfIPStream" in l]
    requests = [l for l in log.read_text().splitlines() if l != "ready"]
    assert requests == ["OPTIONS", "DESCRIBE", "SETUP", "PLAY", "TEARDOWN"]
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert len(dvr) == 1
    data = dvr[0].read_bytes()
    # The decoder is fed whole packets at the stream's pace all along (the
    # set-up takes the first seconds): far past the server's session timeout.
    assert len(data) % 188 == 0 and len(data) > FED
    assert {0, 256, 257} <= pids(data)
    filters = [l for l in box.log("demux.log") if "DMX_SET_PES_FILTER" in l]
    assert [l.split(" pid ")[1].split(" ")[0] for l in filters] == ["256", "257", "256"]


def trickling_rtsp_server(stop):
    """A server on 127.0.0.1 that answers each connection one byte a second
    until the client goes or `stop` is set; returns its port."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(0.2)

    def serve():
        answer = b"RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY\r\n\r\n"
        while not stop.is_set():
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                continue
            with conn:
                for byte in answer:
                    if stop.wait(1):
                        break
                    try:
                        conn.sendall(bytes([byte]))
                    except OSError:
                        break
        listener.close()

    threading.Thread(target=serve, daemon=True).start()
    return listener.getsockname()[1]


def test_a_server_answering_byte_by_byte_cannot_hold_the_next_channel(box, nginx):
    stop = threading.Event()
    port = trickling_rtsp_server(stop)
    clip = make_clip(nginx.docroot / "clip.ts", seconds=2, muxrate=2000000)
    try:
        player = Player(box, config=settings_box(box, 1316), QJNBOX_MAC=MAC)
        player.send("table 1")
        player.send(f"item 11 127.0.0.1 localhost {port} live")
        player.send("job type=12 id=1 table=1")
        player.wait_for(r"^rtsp error: the server did not finish the session set-up within 10 s$", timeout=60)
        # The next channel: an HTTP stream that plays whole.
        player.send(f"job type=11 id=1 name=http://127.0.0.1:{nginx.port}/clip.ts")
        player.wait_for(r"checkEndOfIPStream  repeat play", timeout=60)
        player.send("cmd stop")
        player.wait_for(r"jobs msg 10001 1 0", count=1, timeout=30)
        player.finish()
    finally:
        stop.set()
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    # The abandoned channel never reached the decoder: the first capture is
    # the next channel's first play, whole (a second one is its repeat).
    assert dvr and dvr[0].read_bytes() == clip.read_bytes()
