"""RTSP through the IP engine: GStreamer's RTSP server on 127.0.0.1 serving a
live transport stream over TCP interleaved, played as a channel-table item
for two and a half minutes."""
import subprocess
import time

import pytest

from conftest import SOURCE_DIR, free_port
from test_player_jobs import Player, captures

SCRIPT = SOURCE_DIR / "player" / "tests" / "support" / "rtsp_server.py"


@pytest.fixture
def rtsp_server(box):
    port = free_port()
    log = box.work.parent / "rtsp.log"
    with open(log, "w") as out:
        proc = subprocess.Popen(["/usr/bin/python3", str(SCRIPT), str(port), "-", "live", "live"],
                                stdout=out, stdin=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if "ready" in log.read_text():
                break
            assert proc.poll() is None, "the RTSP server ended"
            time.sleep(0.05)
        yield port, log
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def pids(data):
    return {((data[i + 1] & 0x1F) << 8) | data[i + 2] for i in range(0, len(data) - 187, 188) if data[i] == 0x47}


def test_a_live_rtsp_item_plays_without_end_and_is_torn_down_at_stop(box, rtsp_server):
    port, log = rtsp_server
    player = Player(box)
    player.send("table 1")
    player.send(f"item 11 127.0.0.1 localhost {port} live")
    player.send("job type=12 id=1 table=1")
    player.wait_for(r"^run ip_feed$", timeout=30)
    time.sleep(150)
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
    # The decoder is fed whole packets at the stream's pace for the whole time.
    assert len(data) % 188 == 0 and len(data) > 150 * 300000 // 8
    assert {0, 256, 257} <= pids(data)
    filters = [l for l in box.log("demux.log") if "DMX_SET_PES_FILTER" in l]
    assert [l.split(" pid ")[1].split(" ")[0] for l in filters] == ["256", "257", "256"]
