"""The browser's status line and full-screen video, in a prepared copy of the
sample box whose signage plays the Hall channel (its clips over the whole
screen): the setup key's page leads to a page nginx serves, whose load ends
with "Homepage data is receive ok!" on the status line; its link plays a clip
over the whole screen, the stop key gives the page back and F1 gives the
screen back to the signage's clips (and lets the page go). Nothing of the
browser shows over either video, whenever the page's loads end."""
import re
import time

import pytest

from conftest import Nginx, scaled
from test_player_jobs import make_clip
from test_sample_box import SampleRun, Shot, near, point
from test_sample_box import wait_until as poll
from test_sample_box_video import play_bars_first

SETUP_KEY = "sym 0xF063"
F1 = "sym 0xF012"
F3 = "sym 0xF103"
RIGHT = "sym 0xF001"
RECEIVED = "Homepage data is receive ok!"
# The status line's grey, along the bottom rows left of the progress bar
# (below the signage's running text).
GREY = (0xAA, 0xAA, 0xAA)
STATUS_LINE = (0, 712, 840, 8)
CENTRE = (640, 360)
PAGE_GREEN = (0, 0xA0, 0)


def grey_in_status_line(box):
    shot = Shot(box, STATUS_LINE)
    return sum(1 for y in range(shot.height) for x in range(shot.width) if near(shot.pixel(x, y), GREY, 8))


def see_through_centre(box):
    return point(box, CENTRE)[3] == 0


def blits(run):
    return len([l for l in run.lines if re.match(r"^trace \d+ blit \d+$", l)])


def next_page_in(run):
    """Waits until the page's next load has ended and the page was put on
    its view (drawn, or kept off the screen while the browser is hidden)."""
    blitted = blits(run)
    run.wait_for(r"^trace \d+ blit \d+$", count=blitted + 1, timeout=30)


def browser_on_screen(box):
    """What of the browser shows: its status line's grey, its page's green."""
    return grey_in_status_line(box), near(point(box, CENTRE), PAGE_GREEN)


# A page that keeps itself up to date, as signage pages do: once its clip's
# link is followed, it loads itself again every few seconds, so that loads
# end while the clip plays.
KEEP_UP = "<script>function keepUp() { setTimeout(function() { location.href = 'busy.htm'; }, 3000); }</script>"


def page(body="", click=""):
    return f'<html><body bgcolor="#00A000">{KEEP_UP}{body}<a href="v.mpg"{click}>clip</a></body></html>\n'


PAGES = [
    # (name, whether the page loads itself again)
    ("page loaded once", False),
    ("page that keeps loading", True),
]


@pytest.mark.parametrize("name,reloads", PAGES, ids=[p[0] for p in PAGES])
def test_nothing_of_the_browser_over_full_screen_video(box, tmp_path, name, reloads):
    play_bars_first(box, first_item="2 - Hall")
    web = Nginx(types="text/html htm;")
    try:
        web.put("v.mpg", make_clip(tmp_path / "v.mpg", seconds=30).read_bytes())
        web.put("page.htm", page(click=' onclick="keepUp()"' if reloads else ""))
        web.put("busy.htm", page(body="<script>keepUp();</script>"))
        web.start()
        box.host("/setup/QJNBox_setup_menu.htm").write_text(
            f'<html><body><a href="{web.url("page.htm")}">page</a></body></html>\n')
        run = SampleRun(box, QJNBOX_TRACE="1")
        poll("the Hall's clip", lambda: see_through_centre(box), timeout=60)

        box.sendkey(SETUP_KEY)
        run.wait_for(r"^hyperLink file://setup/QJNBox_setup_menu\.htm$", timeout=30)
        run.wait_for(r"^trace \d+ blit \d+$", timeout=30)
        box.sendkey("OK")
        run.wait_for("^" + re.escape(f"trace status {RECEIVED}") + "$", timeout=30)
        # Shown: the page's green, the status line's grey.
        poll("the page and its status line", lambda: browser_on_screen(box) == (STATUS_LINE[2] * STATUS_LINE[3], True),
             timeout=30)

        box.sendkey(RIGHT)
        box.sendkey("OK")
        run.wait_for(r"^\./tvHostApp_qjnbox -filename v\.mpg -http_url 127\.0\.0\.1 ", timeout=30)
        poll("the clip over the whole screen", lambda: see_through_centre(box), timeout=30)
        if reloads:
            # The page's next load ends while the clip plays.
            next_page_in(run)
        assert browser_on_screen(box) == (0, False)
        assert see_through_centre(box)

        box.sendkey(F3)
        run.wait_for(r"^open browser window$", timeout=30)
        poll("the page and its status line back",
             lambda: browser_on_screen(box) == (STATUS_LINE[2] * STATUS_LINE[3], True), timeout=30)

        box.sendkey(F1)
        poll("the Hall's clip again", lambda: see_through_centre(box), timeout=30)
        if reloads:
            # The page left goes with its timer: nothing more is loaded
            # behind the signage (a load under way may end first; 4 s for
            # another, as many more as the machine is busy).
            time.sleep(scaled(1))
            loads = len(web.gets("/busy.htm"))
            time.sleep(scaled(4))
            assert len(web.gets("/busy.htm")) == loads
        assert browser_on_screen(box) == (0, False)

        box.sendkey("POWER")
        assert run.finish(timeout=30) == 0
    finally:
        web.remove()
