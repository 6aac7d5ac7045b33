"""The sample box's own setup screens as its browser shows them at 1280x720,
compared exactly with reviewed pictures in tests/system/data/ (a label lost
from a form row changes the picture): the setup menu with the stored
settings in its forms, and the server setup page. QJN_APPROVE=1 writes the
pictures anew after a reviewed change; a mismatch leaves
<name>.received.png in the build tree.

Beside the pictures, the menu's aspect ratio row is read off the screen: the
ink of "16:9" and "4:3" stands right of each radio button, on its line."""
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import BUILD_DIR, SIGNAGE_SCREEN, SOURCE_DIR, Running, scaled

REVIEWED = Path(__file__).resolve().parent / "data"
PAGES = {"setup-menu": "QJNBox_setup_menu.htm", "server-setup": "QJNBox_server_setup_menu.htm"}
# The box's network identity as the menu's fields show it.
IDENTITY = {"QJNBOX_MAC": "02:00:00:12:34:56", "QJNBOX_IP": "192.0.2.10"}
MENU_BACKGROUND = (0x1F, 0x3B, 0x5C)


def shown_page(signage, name):
    """The box's browser on the sample setup page: its screen as PNG bytes
    and as (width, height, RGBA bytes)."""
    box = signage.box
    # The sample box's own settings (no control server).
    signage.settings(boot_program="1", magm_server_port="0")
    signage.browser_files()
    for bmp in ("radiobtn.bmp", "checkbtn.bmp"):
        shutil.copy(SOURCE_DIR / "box" / bmp, box.work / bmp)
    shutil.copytree(SOURCE_DIR / "box" / "setup", box.host("/setup"), dirs_exist_ok=True)
    url = f"file:///setup/{PAGES[name]}"
    run = Running(box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1", **IDENTITY)
    try:
        run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", timeout=30)
        run.wait_for(r"^trace \d+ blit \d+$", timeout=30)
        run.wait_for(r"^trace pending 0$", timeout=30)
        png = box.work.parent / f"{name}.png"
        subprocess.run([str(BUILD_DIR / "tools" / "fbshot"), str(png)], env=box.env(), check=True, timeout=scaled(30))
        picture = png.read_bytes()
    finally:
        box.sendkey("POWER")
        run.wait_for(r"^quit browser$", timeout=20)
        assert run.finish(timeout=20) == 0
    size = subprocess.run(["/usr/bin/identify-im6.q16", "-format", "%w %h", str(png)],
                          check=True, capture_output=True, text=True, timeout=scaled(30)).stdout.split()
    rgba = subprocess.run(["/usr/bin/convert-im6.q16", str(png), "-depth", "8", "rgba:-"],
                          check=True, capture_output=True, timeout=scaled(30)).stdout
    return picture, (int(size[0]), int(size[1]), rgba)


def rgb_of(path):
    return subprocess.run(["/usr/bin/convert-im6.q16", str(path), "-depth", "8", "rgb:-"],
                          check=True, capture_output=True, timeout=scaled(30)).stdout


def compare_with_reviewed(box, name, picture):
    reviewed = REVIEWED / f"{name}.png"
    received = box.work / f"{name}.received.png"
    received.write_bytes(picture)
    if os.environ.get("QJN_APPROVE") == "1":
        REVIEWED.mkdir(exist_ok=True)
        shutil.copy(received, reviewed)
        return
    assert reviewed.exists(), f"no reviewed picture {reviewed}: run with QJN_APPROVE=1 after review"
    same = rgb_of(received) == rgb_of(reviewed)
    if not same:
        kept = BUILD_DIR / f"{name}.received.png"
        shutil.copy(received, kept)
    assert same, f"{name}: the screen differs from {reviewed} (see {kept})"


@pytest.mark.parametrize("name", sorted(PAGES))
def test_setup_screen_matches_the_reviewed_picture(signage, name):
    picture, _ = shown_page(signage, name)
    compare_with_reviewed(signage.box, name, picture)


FACE = Path("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")
WHITE = (0xFF, 0xFF, 0xFF)
# The radio buttons' picture: black, dark and light grey beside white.
RADIO = {(0, 0, 0), (0x55, 0x55, 0x55), (0xAA, 0xAA, 0xAA)}


def magick_width(text, size=16):
    """ImageMagick's ink width of the text in the page's face at that size."""
    out = subprocess.run(["/usr/bin/convert-im6.q16", "-background", "white", "-fill", "black",
                          "-font", str(FACE), "-pointsize", str(size), "-density", "72",
                          f"label:{text}", "-trim", "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True, timeout=scaled(30)).stdout
    return int(out)


def bands(shot, x0):
    """Bands of rows holding anything but the menu's background right of x0,
    each (top, bottom)."""
    width, height, rgba = shot
    found, top = [], None
    for y in range(height):
        row = rgba[4 * width * y:4 * width * (y + 1)]
        busy = any(tuple(row[4 * x:4 * x + 3]) != MENU_BACKGROUND for x in range(x0, width))
        if busy and top is None:
            top = y
        elif not busy and top is not None:
            found.append((top, y - 1))
            top = None
    return found


def segments(shot, band, x0):
    """What a band shows left to right from x0: runs of radio picture ("r")
    and of white text ("t", glyphs up to 3 pixels apart), as (kind, first,
    last)."""
    width, _, rgba = shot
    runs = []
    for x in range(x0, width):
        colours = {tuple(rgba[4 * (y * width + x):4 * (y * width + x) + 3]) for y in range(band[0], band[1] + 1)}
        kind = "r" if colours & RADIO else "t" if WHITE in colours else None
        if kind is None:
            continue
        if runs and runs[-1][0] == kind and x - runs[-1][2] <= (1 if kind == "r" else 4):
            runs[-1][2] = x
        else:
            runs.append([kind, x, x])
    return [tuple(r) for r in runs]


def test_the_aspect_ratio_labels_stand_right_of_their_radios(signage):
    """The menu's two rows of radios (the address mode, then the aspect
    ratio) each show radio, label, radio, label right of their label cells;
    on the aspect ratio row the labels are "16:9" and "4:3" whole (their ink
    as wide as ImageMagick draws them in the page's face)."""
    _, shot = shown_page(signage, "setup-menu")
    x0 = 100
    rows = [segments(shot, b, x0) for b in bands(shot, x0)]
    radio_rows = [r for r in rows if "".join(kind for kind, _, _ in r) == "rtrt"]
    assert len(radio_rows) == 2, [r for r in rows if any(kind == "r" for kind, _, _ in r)]
    aspect = radio_rows[1]
    for (kind, first, last), label in ((aspect[1], "16:9"), (aspect[3], "4:3")):
        want = magick_width(label)
        assert abs(last + 1 - first - want) <= max(2, want // 10), (label, first, last, want)
    # Each label right of its radio, the last inside the screen.
    assert aspect[0][2] < aspect[1][1] and aspect[2][2] < aspect[3][1] and aspect[3][2] < shot[0] - 1
