"""HTTP streams through the IP engine: nginx on 127.0.0.1 serving a
transport stream (its answer to the player's "Range: bytes=0-" is "206
Partial Content"), a plain one, one made of 1,328-byte packs and one sent in
chunks."""
import re
import signal
import subprocess

import pytest

from conftest import SOURCE_DIR, VISIBLE, scaled, start_server
from test_player_jobs import Player, captures, make_clip

MAC = "00:11:22:33:44:55"


class Nginx:
    def __init__(self, base, docroot):
        self.log = base / "access.log"
        self.base = base
        self.docroot = docroot
        self.proc, self.port = start_server("nginx", self._launch, why=self._error_log)

    def _error_log(self, port):
        path = self.base / "error.log"
        return path.read_text() if path.exists() else ""

    def _launch(self, port):
        base = self.base
        (base / "error.log").unlink(missing_ok=True)
        conf = base / "nginx.conf"
        conf.write_text(f"""
daemon off;
master_process off;
user root;
error_log {base}/error.log;
pid {base}/nginx.pid;
events {{ worker_connections 16; }}
http {{
  client_body_temp_path {base}/body; proxy_temp_path {base}/proxy; fastcgi_temp_path {base}/fastcgi;
  uwsgi_temp_path {base}/uwsgi; scgi_temp_path {base}/scgi;
  log_format withhost '$remote_addr [$time_local] "$request" $status $body_bytes_sent "Host: $http_host"';
  access_log {self.log} withhost;
  types {{ video/mp2t ts pack; }}
  server {{
    listen 127.0.0.1:{port}; root {self.docroot};
    # A filtered answer has no length: nginx sends it in chunks.
    location /chunked/ {{ sub_filter_types *; sub_filter '@@' '@@'; }}
  }}
}}
""")
        return subprocess.Popen(["/usr/sbin/nginx", "-c", str(conf), "-p", str(base)], stdin=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def close(self):
        self.proc.send_signal(signal.SIGQUIT)
        try:
            self.proc.wait(timeout=scaled(10))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


@pytest.fixture
def nginx(box):
    docroot = box.work.parent / "www"
    docroot.mkdir()
    server = Nginx(box.work.parent, docroot)
    server.docroot = docroot
    try:
        yield server
    finally:
        server.close()


def settings_box(box, packsize):
    """The jobs driver's screen with the sample settings file (the viewer's
    name and password, the HTTP pack size)."""
    lines = (SOURCE_DIR / "box" / "setup_value.ini").read_text().splitlines(keepends=True)
    box.write("setup_value.ini", "".join(f'httppacksize="{packsize}"\n' if l.startswith("httppacksize=") else l
                                         for l in lines))
    return VISIBLE + '[system]\nflash="0"\nsetup_file="setup_value.ini"\n'


def play_until_repeat(box, nginx, name, packsize):
    player = Player(box, config=settings_box(box, packsize), QJNBOX_MAC=MAC)
    player.send(f"job type=11 id=1 name=http://127.0.0.1:{nginx.port}/{name}")
    # The whole file plays; the stream then starts over.
    player.wait_for(r"checkEndOfIPStream  repeat play", timeout=40)
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0")
    return player.finish()


def test_a_transport_stream_over_http_reaches_the_decoder_whole(box, nginx):
    clip = make_clip(nginx.docroot / "clip.ts", seconds=2, muxrate=2000000)
    lines = play_until_repeat(box, nginx, "clip.ts", 1316)
    assert any(l.startswith("HTTP Command=[GET /clip.ts?u=samplebox&m=001122334455") or
               "GET /clip.ts?u=samplebox&p=***&m=001122334455 HTTP/1.1" in l for l in lines), "\n".join(lines)
    assert not any("7095" in l for l in lines)
    log = nginx.log.read_text()
    assert re.search(r'"GET /clip\.ts\?u=samplebox&p=7095&m=001122334455 HTTP/1\.1" 206 ', log), log
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr[0].read_bytes() == clip.read_bytes()


def test_a_file_of_1328_byte_packs_gives_the_original_stream(box, nginx):
    clip = make_clip(box.work / "clip.ts", seconds=2, muxrate=2000000)
    data = clip.read_bytes()
    data = data[:len(data) // 1316 * 1316]
    packs = b"".join(data[at:at + 1316] + bytes(12) for at in range(0, len(data), 1316))
    (nginx.docroot / "clip.pack").write_bytes(packs)
    play_until_repeat(box, nginx, "clip.pack", 1328)
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr[0].read_bytes() == data


def test_a_windowed_http_video_ends_at_the_end_of_its_file(box, nginx):
    # The playlist's way of playing an HTTP video: one URL in its window. It
    # must end, or the playlist never gets past it.
    clip = make_clip(nginx.docroot / "clip.ts", seconds=2, muxrate=2000000)
    player = Player(box, config=settings_box(box, 1316), QJNBOX_MAC=MAC)
    player.send(f"job type=11 id=1 mode=7 x=100 y=50 w=540 h=310 name=http://127.0.0.1:{nginx.port}/clip.ts")
    player.wait_for(r"jobs msg 10001 1 0", timeout=40)
    lines = player.finish()
    assert any("checkEndOfIPStream  powerDown" in l for l in lines), "\n".join(lines)
    assert not any("checkEndOfIPStream  repeat play" in l for l in lines)
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert len(dvr) == 1 and dvr[0].read_bytes() == clip.read_bytes()


def test_a_chunked_answer_reaches_the_decoder_whole(box, nginx):
    (nginx.docroot / "chunked").mkdir()
    clip = make_clip(nginx.docroot / "chunked" / "clip.ts", seconds=2, muxrate=2000000)
    lines = play_until_repeat(box, nginx, "chunked/clip.ts", 1316)
    assert not any("not understood" in l for l in lines), "\n".join(lines)
    log = nginx.log.read_text()
    assert re.search(r'"GET /chunked/clip\.ts\?u=samplebox&p=7095&m=001122334455 HTTP/1\.1" 200 ', log), log
    assert f'"Host: 127.0.0.1:{nginx.port}"' in log, log
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr[0].read_bytes() == clip.read_bytes()
