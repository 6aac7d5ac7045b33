"""The sample box's Lobby plays its 10-s clips at their own pace: each time
the first clip follows the welcome picture (the first time and again on the
next round of the list, when the decoder has stood idle for the picture's
8 s), its bytes reach the decoder over about ten seconds."""
import time

from conftest import Deadline
from test_sample_box import SampleRun, prepare


class CaptureWatch:
    """Polls the box's capture folder and notes, for each capture file, when
    it first held bytes and when it last grew."""

    def __init__(self, box):
        self.folder = box.host("/var/capture")
        self.first = {}
        self.grown = {}
        self.size = {}

    def poll(self):
        now = time.monotonic()
        if not self.folder.exists():
            return
        for f in self.folder.iterdir():
            size = f.stat().st_size
            if size == 0:
                continue
            self.first.setdefault(f.name, now)
            if size != self.size.get(f.name):
                self.size[f.name] = size
                self.grown[f.name] = now

    def watch_until(self, done, timeout, step=0.05):
        deadline = Deadline(timeout)
        while deadline.left() > 0:
            self.poll()
            if done():
                return True
            time.sleep(step)
        return False

    def filled(self, name, size):
        """Seconds from the first bytes to the last of a capture that holds
        `size` bytes, None while it holds fewer."""
        if self.size.get(name) != size:
            return None
        return self.grown[name] - self.first[name]


def test_each_clip_after_the_welcome_picture_takes_its_ten_seconds(box):
    prepare(box)
    clip1 = box.host("/media/disk/videos/clip1.ts").stat().st_size
    run = SampleRun(box)
    watch = CaptureWatch(box)

    # The list: welcome (8 s), clip1, clip2, welcome, clip1, clip2: the
    # third capture, the second round's clip1, is whole once the fourth has
    # begun.
    assert watch.watch_until(lambda: len(watch.first) >= 4, timeout=90), (watch.size, run.lines[-40:])
    first_round, _, second_round = sorted(watch.first)[:3]
    for name in (first_round, second_round):
        span = watch.filled(name, clip1)
        assert span is not None and 9 <= span <= 11, (name, span, watch.size)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
