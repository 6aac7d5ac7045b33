"""The sample box's clips on its screen: what fbshot shows a viewer (the
video under the OSD) while a channel plays, and the OSD alone with --osd."""
import subprocess

from conftest import scaled
from test_sample_box import (MARQUEE_BAND, MORE_ICON, RIGHT, SELECTED_ICON_POINT, SLIDES, SLIDES_POINT, TODAY,
                             TODAY_POINT, VIDEO_POINT, SampleRun, Shot, near, point, prepare, wait_until)

# ffmpeg's SMPTE colour bars (clip2.ts): seven bars of 75 % over the top two
# thirds of the picture.
BARS = [(191, 191, 191), (191, 191, 0), (0, 191, 191), (0, 191, 0), (191, 0, 191), (191, 0, 0), (0, 0, 191)]
BLACK = (0, 0, 0)
# The Movies menu's icon of the colour bars (scripts/prepare-box.sh).
BARS_ICON = (0xD3, 0x54, 0x00)
# The codec's error on flat colours stays well inside this.
TOLERANCE = 28


def bars_in(shot, x, y, w, h):
    """Whether the picture (x, y, w, h) of the shot shows the colour bars:
    each bar's middle at a third of the height."""
    return all(near(shot.pixel(x + w * (2 * i + 1) // 14, y + h // 3), colour, TOLERANCE)
               for i, colour in enumerate(BARS))


def row_shows(box, y, expected):
    """Whether the screen's row y, as a viewer sees it, has each colour of
    expected {x: colour} (one row, so a busy machine still looks often)."""
    shot = Shot(box, (0, y, 1280, 1), osd=False)
    return all(near(shot.pixel(x, 0), colour, TOLERANCE if colour != BLACK else 8)
               for x, colour in expected.items())


def bars_at(left, width):
    """The bars' middles of a picture from left to left + width."""
    return {left + width * (2 * i + 1) // 14: colour for i, colour in enumerate(BARS)}


def play_bars_first(box, first_item=None, aspect=None):
    """Prepares the box so its frames play the colour bars first, after a
    shorter welcome picture; optionally with another channel first in the
    list (the box starts on the list's first) and another aspect setting."""
    prepare(box)
    ylm = box.root / "media" / "disk" / "ylm" / "list.ylm"
    text = ylm.read_text().replace('delay="8">welcome.jpg', 'delay="2">welcome.jpg')
    text = text.replace("<video>clip1.ts</video>\n      <video>clip2.ts</video>",
                        "<video>clip2.ts</video>\n      <video>clip1.ts</video>")
    if first_item:
        items = text.split("<item>")
        moved = next(i for i, item in enumerate(items) if first_item in item)
        items.insert(1, items.pop(moved))
        text = "<item>".join(items)
    ylm.write_text(text)
    if aspect:
        settings = box.work / "setup_value.ini"
        settings.write_text(settings.read_text().replace('aspectratio="16x9"', f'aspectratio="{aspect}"'))


def test_lobby_clip_shows_in_its_window_under_the_slides_and_running_text(box):
    play_bars_first(box)
    run = SampleRun(box)

    def viewer_sees_everything():
        shot = Shot(box, osd=False)
        yellow = any(shot.pixel(x, y)[0] > 160 and shot.pixel(x, y)[1] > 160 and shot.pixel(x, y)[2] < 100
                     for y in range(MARQUEE_BAND[1], MARQUEE_BAND[1] + MARQUEE_BAND[3], 3)
                     for x in range(0, MARQUEE_BAND[2], 3))
        return (bars_in(shot, 0, 0, 960, 540)
                and any(near(shot.pixel(*SLIDES_POINT), c) for c in SLIDES)
                and near(shot.pixel(*TODAY_POINT), TODAY) and yellow)

    wait_until("the clip under the slide-shows and the running text", viewer_sees_everything, timeout=60)
    # The OSD alone still has its see-through window there.
    osd = Shot(box)
    assert osd.pixel(*VIDEO_POINT)[3] == 0
    assert near(osd.pixel(*TODAY_POINT), TODAY)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_hall_clip_fills_the_screen(box):
    play_bars_first(box, first_item="2 - Hall")
    run = SampleRun(box)

    wait_until("the clip on the whole screen", lambda: row_shows(box, 240, bars_at(0, 1280)), timeout=60)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def long_bars(box, seconds=90):
    """The box's colour bars clip made `seconds` long: a menu plays its film
    once, and on a busy machine the sample's ten seconds can be over before
    a screenshot catches the picture."""
    clip = box.root / "media" / "disk" / "videos" / "clip2.ts"
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"smptebars=duration={seconds}:size=320x180:rate=25",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-c:v", "mpeg2video", "-b:v", "400k", "-c:a", "mp2", "-b:a", "64k", "-f", "mpegts", str(clip)],
                   check=True, timeout=scaled(120))


def test_movies_clip_set_to_4_3_shows_bars_beside_it(box):
    play_bars_first(box, aspect="4x3")
    long_bars(box)
    run = SampleRun(box)

    def selected(colour):
        return near(point(box, SELECTED_ICON_POINT), colour)

    # The lobby plays the bars when "3" comes, and the change stops that
    # clip: the menu shows at once but takes the arrow keys only at the
    # clip's end (a key before is the volume's).
    run.wait_for(r"^g_nMPLAY_status is 2$", timeout=30)
    # The menu opens on "More films"; right of it the colour bars.
    box.sendkey("3")
    wait_until("Movies menu", lambda: selected(MORE_ICON), timeout=20)
    run.wait_for(r"^get wmppsStopped message, g_nMPLAY_status is 5$", timeout=30)
    box.sendkey(RIGHT)
    wait_until("colour bars icon selected", lambda: selected(BARS_ICON), timeout=30)
    box.sendkey("OK")

    # A 4:3 picture in the middle of the 16:9 screen, black bars left and
    # right of it.
    fitted = {**bars_at(160, 960), **{x: BLACK for x in (10, 150, 1130, 1270)}}

    wait_until("the clip fitted to 4:3", lambda: row_shows(box, 240, fitted), timeout=40)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_a_viewer_sees_the_movies_menu_opaque_everywhere(box):
    """fbshot without --osd shows what a screen shows: the menu's titles and
    prices lie on see-through OSD pixels, and with no video under them a
    viewer sees them opaque, never as holes in the picture."""
    prepare(box)
    run = SampleRun(box)
    box.sendkey("3")
    wait_until("Movies menu", lambda: near(point(box, SELECTED_ICON_POINT), MORE_ICON), timeout=20)
    osd = Shot(box)
    seen = Shot(box, osd=False)
    assert any(osd.rgba[i] == 0 for i in range(3, len(osd.rgba), 4))
    holes = sum(1 for i in range(3, len(seen.rgba), 4) if seen.rgba[i] != 255)
    assert holes == 0

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
