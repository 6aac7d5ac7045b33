"""The player's job protocol and playback through the job driver (the test
application "jobs"): jobs, command words and channel tables go into the
driver's FIFO, the player's messages come back on standard output."""
import json
import os
import re
import subprocess
import time

import pytest

from conftest import VISIBLE, Running, free_port, scaled, wait_until

FIFO = "/tmp/qjnbox-jobs"


class Player:
    def __init__(self, box, apps="jobs", config=VISIBLE, **env):
        self.box = box
        self.run = Running(box, apps, config=config, **env)
        self.run.wait_for(r"testapp 0 jobs ready")

    def send(self, line):
        with open(self.box.host(FIFO), "w") as fifo:
            fifo.write(line + "\n")

    def wait_for(self, pattern, count=1, timeout=20):
        self.run.wait_for(pattern, count=count, timeout=timeout)

    def messages(self):
        pat = re.compile(r"testapp 0 jobs msg 10001 (\d+) (-?\d+)$")
        return [(int(m[1]), int(m[2])) for m in map(pat.match, self.run.lines) if m]

    def finish(self):
        self.run.proc.send_signal(15)
        assert self.run.finish() == 0
        return self.run.lines


def make_clip(path, seconds=2, programmes=1, muxrate=None):
    """An MPEG-2 video and MP2 audio transport stream made with ffmpeg."""
    path.parent.mkdir(parents=True, exist_ok=True)
    args = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
    for _ in range(programmes):
        args += ["-f", "lavfi", "-i", f"testsrc=duration={seconds}:size=160x120:rate=25",
                 "-f", "lavfi", "-i", f"sine=duration={seconds}"]
    for p in range(programmes):
        args += ["-map", f"{2 * p}:v", "-map", f"{2 * p + 1}:a"]
    args += ["-c:v", "mpeg2video", "-b:v", "300k", "-c:a", "mp2", "-b:a", "64k"]
    if programmes > 1:
        for p in range(programmes):
            args += ["-program", f"program_num={p + 1}:title=P{p + 1}:st={2 * p}:st={2 * p + 1}"]
    if muxrate:
        args += ["-muxrate", str(muxrate)]  # constant rate, padded with null packets
    args += ["-f", "mpegts", str(path)]
    subprocess.run(args, check=True, timeout=scaled(60))
    return path


def probe_pids(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_programs", "-show_streams", "-of", "json", str(path)],
                         check=True, capture_output=True, text=True, timeout=scaled(30)).stdout
    data = json.loads(out)
    programs = data.get("programs") or [{"streams": data["streams"], "pcr_pid": None}]
    result = []
    for prog in programs:
        video = next(int(s["id"], 16) for s in prog["streams"] if s["codec_type"] == "video")
        audio = next(int(s["id"], 16) for s in prog["streams"] if s["codec_type"] == "audio")
        result.append((video, audio, prog.get("pcr_pid") or video))
    return result


def captures(box):
    folder = box.host("/var/capture")
    return sorted(folder.iterdir()) if folder.exists() else []


def test_a_type_3_job_sends_start_and_end(box):
    player = Player(box)
    player.send("job type=3 id=7")
    player.wait_for(r"jobs msg 10001 1 0")
    player.finish()
    assert player.messages() == [(3, 7), (1, 0)]


def test_a_job_offered_while_one_is_pending_is_dropped(box):
    clip = make_clip(box.host("/media/disk/long.ts"), seconds=4)
    player = Player(box)
    player.send("job type=0 id=1 name=/media/disk/long.ts")
    player.wait_for(r"jobs msg 10001 3 1")
    player.send("job type=3 id=2")
    player.send("job type=3 id=3")
    player.wait_for(r"jobs run 2")
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 3 2")
    player.wait_for(r"jobs msg 10001 1 0", count=2)
    # Room for the dropped job to start, were it kept.
    wait_until(lambda: len(player.messages()) > 4, 0.3)
    lines = player.finish()
    assert player.messages() == [(3, 1), (1, 0), (3, 2), (1, 0)]
    runs = [l for l in lines if re.match(r"testapp 0 jobs run \d", l)]
    assert runs == ["testapp 0 jobs run 0", "testapp 0 jobs run 0", "testapp 0 jobs run 2"]


def test_an_http_job_builds_the_player_options(box):
    port = free_port()  # nothing listens there: the stream fails at once
    player = Player(box, QJNBOX_MAC="00:11:22:33:44:55")
    player.send(f"job type=11 id=4 name=http://127.0.0.1:{port}/movies/a.ts")
    player.wait_for(r"jobs msg 10001 1 0")
    # Port 0 means 80; a URL holding " -h" is data and does not end the process.
    player.send("job type=11 id=5 name=http://127.0.0.1:0/x -h y.ts")
    player.wait_for(r"jobs msg 10001 1 0", count=2)
    lines = player.finish()
    first = next(l for l in lines if l.startswith("./tvHostApp_qjnbox -filename movies/a.ts"))
    words = first.split(" ")
    assert words[:10] == ["./tvHostApp_qjnbox", "-filename", "movies/a.ts", "-http_url", "127.0.0.1",
                          "-port", str(port), "-http_packsize", words[8], "-id"]
    assert "-password" in words and words[words.index("-password") + 1] == "***"
    assert words[-2:] == ["-mac", "001122334455"]
    assert "-filename is movies/a.ts" in lines
    assert "appControlInfo.ipInfo.multicastUrl by HTTP=127.0.0.1 " in lines
    assert "ip_startStopIP: calling ip_startVideo" in lines
    assert "-filename is x -h y.ts" in lines
    assert any(l.startswith("./tvHostApp_qjnbox -filename x -h y.ts -http_url 127.0.0.1 -port 80 ") for l in lines)
    assert not any(l.startswith("Usage : ") for l in lines)
    assert player.messages() == [(3, 4), (1, 0), (3, 5), (1, 0)]


def play(box, name, *extra):
    player = Player(box)
    player.send(" ".join(["job type=0 id=1", *extra, "name=" + name]))
    player.wait_for(r"jobs msg 10001 1 0", timeout=30)
    return player


def test_a_transport_stream_reaches_the_decoder_byte_for_byte(box):
    clip = make_clip(box.host("/media/disk/clip.ts"))
    (video, audio, pcr), = probe_pids(clip)
    player = play(box, "/media/disk/clip.ts")
    lines = player.finish()
    assert (f"Media TS Playback : Video Pid 0x{video:04X} (MPEG2) Audio Pid 0x{audio:04X} (MPEG) "
            f"PCR Pid 0x{pcr:04X}") in lines
    demux = [l for l in box.log("demux.log") if "DMX_SET_PES_FILTER" in l]
    assert [l.split(" pid ")[1].split(" ")[0] for l in demux] == [str(video), str(audio), str(pcr)]
    assert [l.split()[-3] for l in demux] == ["video", "audio", "pcr"]
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr and dvr[0].read_bytes() == clip.read_bytes()


def test_a_start_position_resumes_at_the_last_pat_before_it(box):
    clip = make_clip(box.host("/media/disk/clip.ts"))
    data = clip.read_bytes()
    start = 188 * 400 + 100
    rounded = start // 188 * 188
    pats = [i for i in range(0, len(data), 188) if data[i + 1] & 0x1F == 0 and data[i + 2] == 0]
    window_end = rounded if rounded >= 98136 else 98136
    expected = max(p for p in pats if p < window_end)
    player = play(box, "/media/disk/clip.ts", f"start={start}")
    lines = player.finish()
    assert f"start pos={rounded}  seekto {expected}" in lines
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr[0].read_bytes() == data[expected:]


@pytest.mark.parametrize("types", [None, (0x0C, 0x01)])
def test_a_two_programme_file_plays_its_first_or_its_only_qualifying_service(box, types):
    clip = make_clip(box.host("/media/disk/two.ts"), programmes=2)
    progs = probe_pids(clip)
    if types:
        # Make the first service a data service: only the second qualifies.
        data = bytearray(clip.read_bytes())
        patched = patch_sdt_types(data, types)
        assert patched
        clip.write_bytes(bytes(data))
    player = play(box, "/media/disk/two.ts")
    lines = player.finish()
    video, audio, pcr = progs[1] if types else progs[0]
    assert any(f"Video Pid 0x{video:04X} (MPEG2) Audio Pid 0x{audio:04X}" in l for l in lines), "\n".join(lines)


def crc32_mpeg(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def patch_sdt_types(data, types):
    """Rewrites the service types of every single-packet SDT section."""
    count = 0
    for at in range(0, len(data), 188):
        pkt = data[at:at + 188]
        if pkt[0] != 0x47 or ((pkt[1] & 0x1F) << 8 | pkt[2]) != 0x11 or not pkt[1] & 0x40:
            continue
        s = 5 + pkt[4]
        if data[at + s] != 0x42:
            continue
        length = ((data[at + s + 1] & 0x0F) << 8) | data[at + s + 2]
        end = at + s + 3 + length - 4
        i = at + s + 11
        n = 0
        while i + 5 <= end:
            loop = ((data[i + 3] & 0x0F) << 8) | data[i + 4]
            d = i + 5
            while d + 2 <= i + 5 + loop:
                if data[d] == 0x48 and n < len(types):
                    data[d + 2] = types[n]
                d += 2 + data[d + 1]
            n += 1
            i += 5 + loop
        crc = crc32_mpeg(bytes(data[at + s:end]))
        data[end:end + 4] = crc.to_bytes(4, "big")
        count += 1
    return count


def test_an_spts_file_gets_its_own_pid_search(box):
    clip = make_clip(box.host("/media/disk/clip.spts"), seconds=1)
    (video, audio, pcr), = probe_pids(clip)
    player = play(box, "/media/disk/clip.spts")
    lines = player.finish()
    assert (f"Media TS Playback : Video Pid 0x{video:04X} (MPEG2) Audio Pid 0x{audio:04X} (MPEG) "
            f"PCR Pid 0x{pcr:04X}") in lines
