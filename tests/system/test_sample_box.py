"""The sample box as the run command boots it: a copy of box/ prepared by
scripts/prepare-box.sh, run with its own settings and channel list and no
test applications, driven with the remote and looked at on its screen."""
import shutil
import subprocess
import threading
import time

from conftest import SOURCE_DIR, Running

SAMPLE = SOURCE_DIR / "box"

# The demo pictures' colours (scripts/prepare-box.sh).
WELCOME = (0x1E, 0x3A, 0x8A)
SLIDES = [(0xC0, 0x39, 0x2B), (0x27, 0xAE, 0x60), (0x29, 0x80, 0xB9)]
TODAY = (0xE6, 0x7E, 0x22)
TEST_CARD_ICON = (0x8E, 0x44, 0xAD)
MORE_ICON = (0x16, 0xA0, 0x85)
PAGE2_MIDDLE_ICON = (0x2E, 0x8B, 0x57)
LOGO = (0x34, 0x49, 0x5E)
PAGE2_LOGO = (0x7F, 0x8C, 0x8D)

# Screen points: inside the Lobby's video frame and its two slide-shows,
# inside the selected icon of a VOD menu, inside the list's logo.
VIDEO_POINT = (10, 10)
SLIDES_POINT = (970, 10)
TODAY_POINT = (970, 370)
SELECTED_ICON_POINT = (590, 300)
LOGO_POINT = (65, 20)
MARQUEE_BAND = (0, 660, 1280, 51)
NAME_WINDOW = (40, 580, 901, 51)

INFO, LEFT, RIGHT = "sym 0xF014", "sym 0xF000", "sym 0xF001"


def prepare(box):
    """Makes the test's box a prepared copy of the sample box."""
    shutil.copytree(SAMPLE, box.work, dirs_exist_ok=True,
                    ignore=shutil.ignore_patterns("root", "arial.ttf", "*_new"))
    subprocess.run(["bash", str(SOURCE_DIR / "scripts" / "prepare-box.sh"), str(box.work)],
                   check=True, timeout=120)
    box.root = box.work / "root"


class SampleRun(Running):
    """qjnbox on the prepared copy, as the run command starts it."""

    def __init__(self, box):
        env = box.env()
        env.pop("QJNBOX_TEST_APPS", None)
        self.box = box
        self.proc = box.start(env=env)
        self.lines = []
        self.err = []
        self.cond = threading.Condition()
        self.readers = [threading.Thread(target=self._read_out), threading.Thread(target=self._read_err)]
        for r in self.readers:
            r.start()
        self.wait_for(r"Sinage player!", timeout=60)
        remote = box.host("/dev/input/remote")
        wait_until("remote", remote.exists, timeout=30, step=0.2)


class Shot:
    def __init__(self, box, rect=None, osd=True):
        self.width, self.height, self.rgba = box.screenshot(rect, osd)

    def pixel(self, x, y):
        at = 4 * (y * self.width + x)
        return tuple(self.rgba[at:at + 4])


def near(pixel, colour, tolerance=24):
    """An opaque pixel of about that colour."""
    return pixel[3] == 255 and all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def wait_until(what, check, timeout, step=0.5):
    """Polls check() until it gives a true value; bounded by timeout."""
    deadline = time.monotonic() + timeout
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {timeout} s")
        time.sleep(step)


def captured_bytes(box):
    folder = box.host("/var/capture")
    return sum(f.stat().st_size for f in folder.iterdir()) if folder.exists() else 0


def green_ink(shot):
    """The columns of the name window's green text, as (first, last)."""
    xs = []
    for y in range(shot.height):
        for x in range(shot.width):
            r, g, b, a = shot.pixel(x, y)
            if a > 0 and g > 128 and r < 100 and b < 100:
                xs.append(x)
    return (min(xs), max(xs)) if xs else None


def text_width(box, text, size):
    """The ink width of text in the box's system font at that glyph size,
    as ImageMagick draws it."""
    out = subprocess.run(["/usr/bin/convert-im6.q16", "-background", "black", "-fill", "white",
                          "-font", str((box.work / "arial.ttf").resolve()), "-pointsize", str(size),
                          "-density", "72", f"label:{text}", "-trim", "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    return int(out)


def test_info_names_the_lobby_and_power_ends_the_box(box):
    prepare(box)
    run = SampleRun(box)

    def name_after_info():
        # A press before the list is running shows nothing; once a name is
        # up a further press would show the number, so look a while first.
        box.sendkey(INFO)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            ink = green_ink(Shot(box, NAME_WINDOW))
            if ink:
                return ink
            time.sleep(0.3)
        return None

    first, last = wait_until("channel name after info", name_after_info, timeout=40, step=0)
    # At the list's msgfont of 32: "Lobby", not another channel's name
    # (about 84 and 51 px wide).
    width = last + 1 - first
    assert abs(width - text_width(box, "Lobby", 32)) <= 8, width
    assert abs(width - text_width(box, "Hall", 32)) > 8, width

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
    assert "Good-bye !" in run.lines
    assert box.log("commands.log")[-1] == "reboot"


def test_lobby_shows_its_pictures_and_running_text_then_plays_its_clips(box):
    prepare(box)
    run = SampleRun(box)

    def lobby_drawn():
        shot = Shot(box)
        return (near(shot.pixel(*VIDEO_POINT), WELCOME)
                and any(near(shot.pixel(*SLIDES_POINT), c) for c in SLIDES)
                and near(shot.pixel(*TODAY_POINT), TODAY))

    wait_until("welcome picture and both slide-shows", lobby_drawn, timeout=20)

    def marquee_moves():
        a = Shot(box, MARQUEE_BAND).rgba
        time.sleep(0.5)
        b = Shot(box, MARQUEE_BAND).rgba
        # Yellow text (the running text's own colour) on the see-through band.
        drawn = any(b[i + 3] == 255 and b[i] > 128 and b[i + 1] > 128 for i in range(0, len(b), 4))
        return drawn and a != b

    wait_until("running text that scrolls", marquee_moves, timeout=20)

    # After the picture's 8 s the first clip plays behind the window.
    wait_until("see-through video window", lambda: Shot(box).pixel(*VIDEO_POINT)[3] == 0, timeout=20)
    before = captured_bytes(box)
    wait_until("growing capture", lambda: captured_bytes(box) > before, timeout=10)
    assert Shot(box).pixel(*VIDEO_POINT)[3] == 0

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_movies_menu_plays_a_clip_and_opens_its_second_page(box):
    prepare(box)
    run = SampleRun(box)

    def selected(colour, logo=LOGO):
        shot = Shot(box)
        return near(shot.pixel(*SELECTED_ICON_POINT), colour) and near(shot.pixel(*LOGO_POINT), logo)

    box.sendkey("3")
    # The menu opens on "More films", with the list's logo.
    wait_until("Movies menu", lambda: selected(MORE_ICON), timeout=20)
    box.sendkey(LEFT)
    wait_until("test card icon selected", lambda: selected(TEST_CARD_ICON), timeout=10)

    box.sendkey("OK")
    folder = box.host("/var/capture")
    wait_until("clip playing", lambda: folder.exists() and any(folder.iterdir()), timeout=20)
    # The clip plays full screen over the menu; its end brings the menu back
    # as it was.
    wait_until("menu hidden", lambda: not selected(TEST_CARD_ICON), timeout=10)
    wait_until("menu back after the clip", lambda: selected(TEST_CARD_ICON), timeout=40)
    dvr = [f for f in sorted(folder.iterdir()) if f.name.endswith("dvr0")]
    clip = box.host("/media/disk/videos/clip1.ts")
    assert dvr and dvr[-1].read_bytes() == clip.read_bytes()

    box.sendkey(RIGHT)
    wait_until("more films icon selected", lambda: selected(MORE_ICON), timeout=10)
    box.sendkey("OK")
    wait_until("second page", lambda: selected(PAGE2_MIDDLE_ICON, PAGE2_LOGO), timeout=20)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
