"""The OSD windows of the "volume" application as they show on the screen:
where they are for a screen size, and waiting for what a window shows."""
import os
import time

from conftest import Deadline

SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
GREEN = (0, 255, 0)


def osd_config(box, width=1280, height=720, settings=""):
    """A visible box of that size with the system font, so the OSD can write
    "Mute"; returns the config.ini text for Running."""
    box.write("setup.ini", f"[video]\nresolution=\"{width}x{height}\"\n" + settings)
    os.symlink(SANS, box.work / "arial.ttf")
    return (f"[screen]\nwidth={width}\nheight={height}\nvisible=1\n"
            "[system]\nsetup_file=\"setup.ini\"\n[font]\noutline=\"arial.ttf\"\n")


class Geometry:
    """The windows' places on a W x H screen."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.d, self.f = w >> 3, h >> 3
        self.e = (w - 2 * self.d) // 52
        self.m, self.sh = w // 16, h // 16
        self.s = min(self.m, self.sh)
        self.x0 = (self.m - self.sh) // 2 if self.sh < self.m else 0
        # (x, y, width, height) as fbshot takes them.
        self.bar = (self.d, h - 2 * self.f, 52 * self.e, self.f)
        self.symbol = (w - self.d - self.m, self.f, self.m, self.sh)
        # The right part of the mute window, which ends 6 pixels left of the
        # symbol and always holds the end of "Mute".
        self.mute = (w - self.d - 2 * self.m - 5, self.f, self.m, self.m // 2 + 1)


class Shot:
    """A rectangle (x, y, width, height) of the screen, read straight from the
    frame-buffer file (32-bit words 0xAARRGGBB, little-endian) in one go, so
    that a look takes no time next to the OSD's timers."""

    def __init__(self, box, rect, screen_width=1280):
        x, y, self.width, self.height = rect
        self.rect = rect
        rows = []
        with open(box.host("/dev/fb0"), "rb") as fb:
            for row in range(y, y + self.height):
                fb.seek(4 * (row * screen_width + x))
                rows.append(fb.read(4 * self.width))
        self.words = b"".join(rows)

    def rgb(self, x, y):
        """The colour at (x, y) of the rectangle."""
        i = 4 * (y * self.width + x)
        blue, green, red = self.words[i:i + 3]
        return (red, green, blue)

    def green(self):
        return sum(1 for i in range(0, len(self.words), 4) if self.words[i:i + 3] == b"\x00\xff\x00")


def full_blocks(box, geo):
    """Blocks of the volume bar drawn full height (small ones leave the top
    rows clear)."""
    shot = Shot(box, geo.bar)
    return [i for i in range(25) if shot.rgb(2 * geo.e * i + geo.e // 2, 2) == GREEN]


def wait_until(what, predicate, timeout=10):
    deadline = Deadline(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if deadline.left() < 0:
            # What was seen last tells a late picture from a wrong one.
            raise AssertionError(f"not within {timeout} s: {what} (last seen: {value!r})")
        time.sleep(0.1)
