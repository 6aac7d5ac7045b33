"""Channel keys on the sample box at every phase of what plays: the Lobby's
welcome picture, its first clip, the moment between its clips and its second
clip, the Hall's clips and the Movies menu. Each press brings the chosen
channel up (its clip's capture grows, its screen shows), the capture of the
clip it interrupts stops, and the power key still ends the box at once."""
import time

from conftest import scaled
from test_sample_box import (INFO, LEFT, LOGO, LOGO_POINT, MARQUEE_BAND, NAME_WINDOW, SELECTED_ICON_POINT, SLIDES,
                             SLIDES_POINT, TEST_CARD_ICON, TODAY, TODAY_POINT, VIDEO_POINT, WELCOME, SampleRun, Shot,
                             near, prepare, text_width, wait_until)

# Points inside the Hall's full-screen video: all see-through while it plays.
HALL_POINTS = (VIDEO_POINT, SLIDES_POINT, TODAY_POINT, (640, 360))

SCREENS = {
    1: lambda shot: (any(near(shot.pixel(*SLIDES_POINT), c) for c in SLIDES)
                     and near(shot.pixel(*TODAY_POINT), TODAY)),
    2: lambda shot: all(shot.pixel(*p)[3] == 0 for p in HALL_POINTS),
    3: lambda shot: near(shot.pixel(*LOGO_POINT), LOGO),
}

# The press before each step leaves the box in the phase the step names;
# the key takes it to the channel of that number (the same channel goes on
# with its list). "between" presses so the change comes as the first clip
# ends.
TOUR = [
    ("welcome", "1"), ("clip1", "1"), ("clip2", "1"), ("welcome", "2"), ("hall", "2"), ("hall", "3"),
    ("movies", "3"), ("movies", "2"), ("hall", "1"), ("welcome", "3"), ("movies", "1"), ("clip1", "2"),
    ("hall", "1"), ("clip1", "3"), ("movies", "1"), ("between", "2"), ("hall", "1"), ("between", "3"),
    ("movies", "1"), ("clip1", "1"), ("clip2", "2"), ("hall", "1"), ("clip1", "1"), ("clip2", "3"),
    ("movies", "1"), ("between", "1"),
]

# Seconds from a clip's first bytes to its end (the clips last 10 s), less
# the remote's two seconds for a typed number and the time a key takes.
BETWEEN_PRESS = 10 - 2 - 0.15


class Captures:
    """The box's capture files, one per clip played, by number."""

    def __init__(self, box):
        self.folder = box.host("/var/capture")

    def sizes(self):
        if not self.folder.exists():
            return {}
        return {f.name: f.stat().st_size for f in self.folder.iterdir()}

    def size(self, name):
        return self.sizes().get(name, 0)

    def newest(self):
        names = sorted(self.sizes())
        return names[-1] if names else None

    def stopped(self, name):
        before = self.size(name)
        time.sleep(0.5)
        return self.size(name) == before

    def grows_after(self, known):
        """The name of the newest capture not among `known` while it grows."""
        name = self.newest()
        if name is None or name in known:
            return None
        before = self.size(name)
        time.sleep(0.3)
        return name if self.size(name) > before else None


class Tour:
    """Drives the box through the tour: waits for a phase, presses a key and
    checks what follows."""

    def __init__(self, box, run):
        self.box = box
        self.run = run
        self.captures = Captures(box)
        self.changes = 0
        # At the last change: the captures there were and the jobs of each
        # clip so far; what comes later belongs to the channel it chose.
        self.known = set()
        self.jobs_then = {"clip1": 0, "clip2": 0}

    def jobs(self, clip):
        line = f"pCurPlayJob->m_pszFilename is /media/disk/videos/{clip}.ts"
        return sum(1 for l in list(self.run.lines) if l == line)

    def clip_started(self, clip):
        """Waits for the clip's next job since the last change and for its
        first bytes; the time they were seen."""
        self.run.wait_for(rf"^pCurPlayJob->m_pszFilename is /media/disk/videos/{clip}\.ts$",
                          count=self.jobs_then[clip] + 1, timeout=30)

        def first_bytes():
            sizes = self.captures.sizes()
            return any(size > 0 for name, size in sizes.items() if name not in self.known)
        wait_until(f"{clip}'s first bytes", first_bytes, timeout=20, step=0.05)
        return time.monotonic()

    def reach(self, phase):
        if phase == "film":
            self.play_film()
        elif phase == "welcome":
            wait_until("welcome picture", self.welcome_shown, timeout=20, step=0.2)
        elif phase in ("clip1", "clip2"):
            self.clip_started(phase)
        elif phase == "between":
            began = self.clip_started("clip1")
            time.sleep(max(0.0, began + BETWEEN_PRESS - time.monotonic()))

    def press(self, key):
        """Presses a channel key and checks that its channel takes over."""
        channel = int(key)
        self.box.sendkey(key)
        self.changes += 1
        self.run.wait_for(r"^changeChannel to ", count=self.changes, timeout=15)
        self.known = set(self.captures.sizes())
        self.jobs_then = {clip: self.jobs(clip) for clip in self.jobs_then}
        old = self.captures.newest()
        if old:
            wait_until(f"capture {old} to stop", lambda: self.captures.stopped(old), timeout=15, step=0)
        wait_until(f"channel {key} on screen", lambda: SCREENS[channel](Shot(self.box)), timeout=20,
                   step=0.2)
        if channel == 2:
            wait_until("the Hall's clip captured", lambda: self.captures.grows_after(self.known), timeout=20,
                       step=0.1)
        elif channel == 1:
            # The Lobby goes on with its welcome picture or one of its clips.
            wait_until("the Lobby's picture or clip", lambda: self.welcome_shown() or
                       self.captures.grows_after(self.known), timeout=20, step=0.1)

    def welcome_shown(self):
        return near(Shot(self.box).pixel(*VIDEO_POINT), WELCOME)

    def play_film(self):
        """From the Movies menu: the test card's film, full screen."""
        def selected():
            return near(Shot(self.box).pixel(*SELECTED_ICON_POINT), TEST_CARD_ICON)
        # The menu opens on "More films", the test card left of it.
        if not selected():
            self.box.sendkey(LEFT)
        wait_until("test card icon selected", selected, timeout=20, step=0.2)
        self.known = set(self.captures.sizes())
        self.box.sendkey("OK")
        wait_until("the film's capture", lambda: self.captures.grows_after(self.known), timeout=30, step=0.1)
        wait_until("the film full screen", lambda: SCREENS[2](Shot(self.box)), timeout=20, step=0.2)


def lobby_whole(shot):
    """The Lobby's two slide-shows, its held picture and its news ticker
    (the running text's yellow on the band along the bottom) are drawn."""
    x0, y0, w, h = MARQUEE_BAND
    ticker = any(shot.pixel(x, y)[3] == 255 and shot.pixel(x, y)[0] > 128 and shot.pixel(x, y)[1] > 128
                 and shot.pixel(x, y)[2] < 100 for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2))
    return SCREENS[1](shot) and ticker


def test_every_channel_key_at_every_phase_brings_its_channel_and_power_ends_the_box(box):
    prepare(box)
    run = SampleRun(box)
    tour = Tour(box, run)
    for i, (phase, key) in enumerate(TOUR):
        try:
            tour.reach(phase)
            tour.press(key)
        except AssertionError as e:
            raise AssertionError(f"step {i} ({phase}, key {key}): {e}\n" + "\n".join(run.lines[-60:])) from e

    # The power key while the Hall's clip plays: the box ends everything and
    # says good-bye (what comes after it in this build is the sanitizer's
    # leak scan at the process's exit). A second or two on an idle machine;
    # the bound leaves room for a loaded one, where the shut-down's threads
    # wait for cores (3 s was passed at a load of 50).
    tour.press("2")
    box.sendkey("POWER")
    run.wait_for(r"^Good-bye !$", timeout=30)
    assert run.finish(timeout=30) == 0
    assert box.log("commands.log")[-1] == "reboot"


def test_the_lobby_comes_back_whole_after_a_film_left_by_a_channel_key(box):
    """A film of the Movies menu left by key 1, or by key 2 and then key 1:
    the Lobby shows its slide-shows, its held picture and its ticker as it
    does when reached from anywhere else."""
    prepare(box)
    run = SampleRun(box)
    tour = Tour(box, run)
    wait_until("the Lobby", lambda: lobby_whole(Shot(box)), timeout=40, step=0.3)
    for i, (phase, key) in enumerate([("lobby", "3"), ("film", "1"), ("lobby", "3"), ("film", "2"),
                                      ("hall", "1")]):
        try:
            tour.reach(phase)
            tour.press(key)
            if key == "1":
                wait_until("the whole Lobby", lambda: lobby_whole(Shot(box)), timeout=30, step=0.3)
        except AssertionError as e:
            raise AssertionError(f"step {i} ({phase}, key {key}): {e}\n" + "\n".join(run.lines[-60:])) from e
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def name_ink(shot):
    """The columns and rows of the name's green in a picture of the name
    window, as (left, right, top, bottom); None without any."""
    ink = [(x, y) for y in range(shot.height) for x in range(shot.width)
           if (lambda p: p[1] > 128 and p[0] < 100 and p[2] < 100)(shot.pixel(x, y))]
    if not ink:
        return None
    return min(x for x, _ in ink), max(x for x, _ in ink), min(y for _, y in ink), max(y for _, y in ink)


def shown_name(box):
    """The span (first, last column) of the channel name the OSD shows, when
    a viewer reads it over the video: in the picture the viewer sees, every
    pixel of the name's box that is not part of its letters is dark (the
    video under it does not show through). None when the OSD shows no name
    or the video shows through."""
    osd = Shot(box, NAME_WINDOW)
    seen = Shot(box, NAME_WINDOW, osd=False)
    ink = name_ink(osd)
    if not ink:
        return None
    left, right, top, bottom = ink
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if osd.pixel(x, y)[1] < 40 and max(seen.pixel(x, y)[:3]) >= 60:
                return None
    return left, right


def name_gone(box):
    return name_ink(Shot(box, NAME_WINDOW)) is None


def test_info_shows_the_channel_readably_on_every_channel(box):
    """INFO on each playlist channel of the sample box: its name in the name
    window on a dark band a viewer reads over any picture (on the Hall (2)
    the green name stood on the clip with its green bar showing through).
    On the VOD menu's channel (3) INFO shows nothing and the menu stays."""
    prepare(box)
    run = SampleRun(box)
    wait_until("the Lobby", lambda: SCREENS[1](Shot(box)), timeout=40, step=0.3)
    for channel, name in ((1, "Lobby"), (2, "Hall"), (3, "Movies")):
        if channel != 1:
            box.sendkey(str(channel))
            wait_until(f"channel {channel} on screen", lambda: SCREENS[channel](Shot(box)), timeout=40, step=0.3)
        under = Shot(box, NAME_WINDOW).rgba
        if channel == 3:
            box.sendkey(INFO)
            # The key's while to show a name (it must not): as long as on an
            # idle machine, longer on a busy one.
            time.sleep(scaled(3))
            assert name_gone(box)
            wait_until("the menu under the name", lambda: Shot(box, NAME_WINDOW).rgba == under, timeout=10)
            continue
        width = text_width(box, name, 32)
        # On the Hall, presses through both its clips (20 s), whatever
        # lies under the name.
        for press in range(4 if channel == 2 else 1):
            box.sendkey(INFO)
            try:
                span = wait_until(f"{name} after INFO", lambda: shown_name(box), timeout=10, step=0.2)
            except AssertionError as e:
                raise AssertionError(f"channel {channel}, press {press + 1}: {e}\n" + "\n".join(run.lines[-40:]))
            assert abs(span[1] + 1 - span[0] - width) <= 8, (channel, press, span, width)
            wait_until(f"{name} hidden", lambda: name_gone(box), timeout=15)
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
