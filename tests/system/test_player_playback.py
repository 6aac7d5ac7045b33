"""Local playback through the job driver: the backward jump, windowed jobs
with both aspect modes, and a recording that still grows."""
import time

from conftest import Deadline, wait_until
from test_player_jobs import Player, captures, make_clip


def test_a_windowed_job_places_the_main_layer_in_both_aspect_modes(box):
    make_clip(box.host("/media/disk/clip.ts"), seconds=1)
    player = Player(box)
    for n, aspect in enumerate((1, 2), start=1):
        player.send(f"job type=0 id={n} mode=7 x=100 y=60 w=320 h=240 aspect={aspect} name=/media/disk/clip.ts")
        player.wait_for(r"jobs msg 10001 1 0", count=n, timeout=30)
    lines = player.finish()
    assert lines.count("window is 100,60,320,240") == 2
    finals = [l for l in lines if l.startswith("Setting final rectangle to ")]
    assert finals.count("Setting final rectangle to 100x60 320x240") >= 2, "\n".join(finals)


def test_a_growing_recording_restarts_where_the_feed_was(box):
    clip = make_clip(box.host("/media/disk/source.ts"), seconds=4)
    data = clip.read_bytes()
    rec = box.host("/media/disk/rec.ts")
    half = len(data) // 2 // 188 * 188
    rec.write_bytes(data[:half])
    player = Player(box)
    player.send("job type=0 id=1 log=1 name=/media/disk/rec.ts")
    player.wait_for(r"^g_fileOffset_write is 0$")
    # The decoder takes data half a second ahead of its play clock: once the
    # feed has met the end of the first two seconds, the decoder still plays
    # for about half a second. The rest of the recording comes in between,
    # as soon as the capture holds the whole first half.
    deadline = Deadline(30)
    while deadline.left() > 0:
        fed = [c for c in captures(box) if c.name.endswith("dvr0")]
        if fed and fed[0].stat().st_size >= half:
            break
        time.sleep(0.01)
    else:
        raise AssertionError("the first half never reached the decoder")
    with open(rec, "ab") as f:
        f.write(data[half:])
    player.wait_for(r"jobs msg 10001 1 0", timeout=60)
    lines = player.finish()
    assert any(l.startswith("check MediaComplete dataPosition=") for l in lines), "\n".join(lines)
    log = "\n".join(p.read_text() for p in box.host("/media/disk/log").glob("*.log"))
    assert "- /media/disk/rec.ts - not completely" in log
    assert log.rstrip().endswith("- /media/disk/rec.ts - end of video successfully")
    # Every restart fed the decoder again: more than one capture.
    assert len([c for c in captures(box) if c.name.endswith("dvr0")]) >= 2


def test_the_backward_jump_resumes_thirty_seconds_of_bytes_earlier_at_a_pat(box):
    # The bytes fed per second count whole feeder buffers (98136 bytes) in a
    # measured second, which on a loaded machine can last longer and take a
    # burst of catching up: the jump comes once 45 s of the 60 s clip are
    # fed, so that a rate measured up to half again too high still lands
    # the jump of 30 s worth inside the file.
    clip = make_clip(box.host("/media/disk/long.ts"), seconds=60, muxrate=8000000)
    data = clip.read_bytes()
    player = Player(box)
    player.send("job type=0 id=1 name=/media/disk/long.ts")
    player.wait_for(r"jobs msg 10001 3 1")
    def dvr_size():
        found = [c for c in captures(box) if c.name.endswith("dvr0")]
        return found[0].stat().st_size if found else 0
    assert wait_until(lambda: dvr_size() >= len(data) * 45 // 60, 150)
    player.send("cmd bwd")
    player.wait_for(r"^start pos=\d+  seekto \d+$", timeout=30)
    # The feed goes on from the PAT found; the stop comes once the decoder
    # has taken some of it (a loaded machine may take a while).
    at_jump = dvr_size()
    assert wait_until(lambda: dvr_size() > at_jump, 10)
    player.send("cmd stop")
    player.wait_for(r"jobs msg 10001 1 0", timeout=20)
    lines = player.finish()
    seek = next(l for l in lines if l.startswith("start pos="))
    rounded, target = int(seek.split()[1].split("=")[1]), int(seek.split()[-1])
    assert target <= rounded and rounded - target < 98136 * 2
    assert data[target] == 0x47 and data[target + 1] & 0x1F == 0 and data[target + 2] == 0
    dvr = [c for c in captures(box) if c.name.endswith("dvr0")][0].read_bytes()
    # The capture is the file from its start up to the jump, then the file
    # again from the PAT found.
    first_difference = next(i for i in range(len(dvr)) if i >= len(data) or dvr[i] != data[i])
    splits = [k for k in range(first_difference, max(first_difference - 1000, 0), -1)
              if dvr[k:] == data[target:target + len(dvr) - k]]
    assert splits, "the capture does not continue at the PAT found"
    assert splits[0] > target
