"""QJTCP video on demand through the IP engine: the QJTCP test server
(tools/qjtcp_fake) on 127.0.0.1 serves a title for a channel-table item of
type 7; the applications' seek runs through the job driver."""
import subprocess
import threading

import pytest

from conftest import BUILD_DIR, scaled
from test_ip_http import MAC, settings_box
from test_ip_multicast import grown
from test_player_jobs import Player, captures, make_clip

SECONDS = 30


class FakeServer:
    def __init__(self, title):
        self.proc = subprocess.Popen([str(BUILD_DIR / "tools" / "qjtcp_fake"), "movie.ts", str(title), str(SECONDS)],
                                     stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        words = self.proc.stdout.readline().split()
        assert words[0] == "ports", words
        self.control_port = int(words[1])
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_for(self, line, timeout=15):
        with self.cond:
            assert self.cond.wait_for(lambda: line in self.lines, scaled(timeout)), f"no {line!r}: {self.lines}"

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=scaled(10))
        self.reader.join()


@pytest.fixture
def title(box):
    return make_clip(box.work / "movie.ts", seconds=SECONDS, muxrate=1000000)


@pytest.fixture
def server(title):
    fake = FakeServer(title)
    try:
        yield fake
    finally:
        fake.close()


def test_a_title_seeks_and_a_seek_while_paused_is_refused(box, title, server):
    player = Player(box, config=settings_box(box, 1316), QJNBOX_MAC=MAC)
    player.send("table 1")
    player.send(f"item 7 127.0.0.1 vod.example {server.control_port} movie.ts")
    player.send("job type=12 id=1 table=1")
    player.wait_for(r"^run ip_feed$", timeout=30)
    server.wait_for("control MACID=001122334455 USERNAME=samplebox PASSWORD=7095 VIDEONAME=movie.ts")
    server.wait_for("data user_confirmation")

    player.send("seek 10")
    player.wait_for(r"jobs seek 1 1 0$")
    for line in ("control BEFORE_SEEK", "control SEEKTO 10"):
        server.wait_for(line)
    # The seek's new data connection may come a little after its SEEKTO.
    with server.cond:
        server.cond.wait_for(lambda: server.lines.count("data user_confirmation") >= 2, scaled(15))
        assert server.lines.count("data user_confirmation") == 2
    player.wait_for(r"^run ip_feed$", count=2)
    grown(box, 2, 188 * 100)

    player.send("cmd pause")
    player.wait_for(r"^Pausing$")
    server.wait_for("control PAUSE")
    player.send("seek 20")
    player.wait_for(r"jobs seek 0 0 0$")
    player.send("cmd pause")
    player.wait_for(r"^Unpausing$")
    server.wait_for("control RESUME")
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0")
    lines = player.finish()
    server.wait_for("control TEARDOWN")
    assert not any("7095" in l for l in lines)
    assert "control SEEKTO 20" not in server.lines

    data = title.read_bytes()
    per_second = len(data) // SECONDS // 188 * 188
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert len(dvr) == 2
    first, second = dvr[0].read_bytes(), dvr[1].read_bytes()
    assert first == data[:len(first)]
    assert len(second) > 0 and second == data[10 * per_second:10 * per_second + len(second)]
