"""Multicast channels of a channel table through the IP engine: two ffmpeg
senders in a network namespace this test makes (a multicast route on its
loopback), the real qjnbox in the same namespace driven by the job driver."""
import itertools
import os
import signal
import subprocess
import time

import pytest

from conftest import scaled, wait_until
from test_player_jobs import Player, captures, make_clip

_names = itertools.count()
# Padded to a constant rate, so that the ring's first eighth fills in a second.
RATE = 3000000


class Namespace:
    def __init__(self):
        self.name = f"qjn{os.getpid()}n{next(_names)}"
        self.procs = []
        subprocess.run(["ip", "netns", "add", self.name], check=True, timeout=scaled(10))
        for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                    ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"]):
            subprocess.run(self.prefix + cmd, check=True, timeout=scaled(10))

    @property
    def prefix(self):
        return ["ip", "netns", "exec", self.name]

    def sender(self, clip, group, port, service, record, rtp=False):
        """ffmpeg sending the looped clip at its own pace, recording what it
        sends with its tee."""
        if rtp:
            target = f"[f=rtp_mpegts]rtp://{group}:{port}?pkt_size=1328"
        else:
            target = f"[f=mpegts:muxrate={RATE}]udp://{group}:{port}?pkt_size=1316"
        args = ["ffmpeg", "-nostdin", "-loglevel", "error", "-stream_loop", "-1", "-re", "-i", str(clip),
                "-map", "0", "-c", "copy", "-metadata", f"service_name={service}",
                "-f", "tee", f"{target}|[f=mpegts:muxrate={RATE}]{record}"]
        proc = subprocess.Popen(self.prefix + args, stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def close(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        subprocess.run(["ip", "netns", "del", self.name], timeout=scaled(10))


@pytest.fixture
def netns():
    ns = Namespace()
    try:
        yield ns
    finally:
        ns.close()


def grown(box, count, size=RATE // 8):
    """Waits (bounded, generously: a loaded machine may take long to change
    channel) until the decoder's capture number `count` holds about a second
    of the stream, several of the senders' service tables."""
    def big():
        dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
        return len(dvr) >= count and dvr[count - 1].stat().st_size >= size
    assert wait_until(big, 60), f"capture {count} did not grow"


def slice_at(sent, cap):
    """Where `cap` starts in `sent`, found by its first packets that are not
    padding (runs of null packets repeat all over a padded stream)."""
    k = next(i for i in range(0, len(cap), 188) if (cap[i + 1] & 0x1F, cap[i + 2]) != (0x1F, 0xFF))
    found = sent.find(cap[k:k + 188 * 50])
    return found - k if found >= k else -1


def stop(proc):
    proc.send_signal(signal.SIGINT)
    proc.wait(timeout=scaled(10))


def job_with_table(box, netns, items):
    box.prefix = netns.prefix
    player = Player(box)
    player.send("table 1")
    for item in items:
        player.send("item " + item)
    player.send("job type=12 id=1 table=1")
    return player


def test_a_table_of_groups_plays_a_slice_of_the_first_then_changes_to_the_second(box, netns):
    clip = make_clip(box.host("/media/clip.ts"), seconds=4)
    rec1, rec2 = box.work / "first.ts", box.work / "second.ts"
    first = netns.sender(clip, "224.1.1.3", 9001, "FirstService", rec1)
    second = netns.sender(clip, "224.1.1.4", 9001, "SecondService", rec2)
    player = job_with_table(box, netns, ["10 224.1.1.3 first.example 9001 -",
                                         "10 224.1.1.4 second.example 9001 -"])
    player.wait_for(r"jobs msg 10001 3 1")
    player.wait_for(r"^run ip_feed$")
    player.wait_for(r"IP Stream Playback 'Multicast Stream'")
    grown(box, 1)
    player.send("cmd chup")
    player.wait_for(r"^run ip_feed$", count=2)
    grown(box, 2)
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0")
    stop(first)
    stop(second)
    lines = player.finish()
    assert "Streaming from udp://224.1.1.3:9001/Multicast Stream" in lines
    assert "Streaming from udp://224.1.1.4:9001/Multicast Stream" in lines
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert len(dvr) == 2
    cap1, sent1 = dvr[0].read_bytes(), rec1.read_bytes()
    assert len(cap1) > 188 * 100
    at = slice_at(sent1, cap1)
    assert at >= 0 and sent1[at:at + len(cap1)] == cap1
    cap2 = dvr[1].read_bytes()
    assert b"SecondService" in cap2 and b"FirstService" not in cap2
    assert b"FirstService" in cap1


def test_a_silent_sender_ends_the_stream_which_restarts_once_then_the_job_ends(box, netns):
    clip = make_clip(box.host("/media/clip.ts"), seconds=4)
    sender = netns.sender(clip, "224.1.1.3", 9001, "FirstService", box.work / "first.ts")
    player = job_with_table(box, netns, ["10 224.1.1.3 first.example 9001 -"])
    player.wait_for(r"^run ip_feed$")
    grown(box, 1)  # a second of the stream came
    stop(sender)
    player.wait_for(r"checkEndOfIPStream  repeat play", timeout=20)
    player.wait_for(r"jobs msg 10001 1 0", timeout=20)
    lines = player.finish()
    starts = [l for l in lines if l.startswith("Streaming from udp://224.1.1.3:9001/")]
    assert len(starts) == 2


def test_a_sender_back_in_time_keeps_the_channel_playing(box, netns):
    clip = make_clip(box.host("/media/clip.ts"), seconds=4)
    sender = netns.sender(clip, "224.1.1.3", 9001, "FirstService", box.work / "first.ts")
    player = job_with_table(box, netns, ["10 224.1.1.3 first.example 9001 -"])
    player.wait_for(r"^run ip_feed$")
    grown(box, 1)  # a second of the stream came
    sender.send_signal(signal.SIGSTOP)
    player.wait_for(r"Connection closed - stopping receive", timeout=20)
    sender.send_signal(signal.SIGCONT)
    player.wait_for(r"^run ip_feed$", count=2, timeout=20)
    # Three seconds of the stream again: a stream that found its sender
    # silent would have ended a second into the silence.
    grown(box, 2, 3 * RATE // 8)
    player.send("status")
    player.wait_for(r"jobs status 2")  # the job still plays
    assert (1, 0) not in player.messages()
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0")
    player.finish()
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")]
    assert dvr and dvr[-1].stat().st_size > 188 * 100


def test_a_silent_rtp_stream_is_timed_out_by_the_monitor(box, netns):
    clip = make_clip(box.host("/media/clip.ts"), seconds=4)
    sender = netns.sender(clip, "224.1.1.5", 9002, "RtpService", box.work / "rtp.ts", rtp=True)
    player = job_with_table(box, netns, ["9 224.1.1.5 rtp.example 9002 -"])
    player.wait_for(r"^run ip_feed$")
    # The stream under way: the silence begins when the sender stops.
    grown(box, 1, 188 * 100)
    stop(sender)
    # Silence shorter than the monitor's window (its own clock's) does not
    # end the stream.
    time.sleep(4)
    assert not [l for l in player.run.lines if "stream->monitor timeout" in l]
    player.wait_for(r"stream->monitor timeout @", timeout=20)
    player.wait_for(r"jobs msg 10001 1 0", timeout=40)
    player.finish()
