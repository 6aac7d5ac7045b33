"""Marquees of browser pages in the real qjnbox at 1280x720, read off the
screen: a marquee beside a script that rewrites other text of its page
goes on moving at its speed, and a marquee's background colour fills its
whole band, before and after the page scrolls."""
import time

import pytest

from conftest import wait_until
from test_page_road import DOWN, browser_box, end, open_page, png, web_server

BIG = "<font size=7><b style='color:#ff0000'>MMMMMMMM</b></font>"
BAND = (0, 0, 1280, 120)

# A chain of timers that rewrites a paragraph at every run, for as long as
# the page is shown.
REWRITE = """
var n = 0;
function t() { document.d.innerHTML = 'run ' + (++n); setTimeout("t()", PERIOD); }
"""


def rewriting_page(period, marquee):
    return (f"<html><head><script>{REWRITE.replace('PERIOD', str(period))}</script></head>"
            f"<body onload='setTimeout(\"t()\", {period})'>{marquee}<p id=d>old</p></body></html>\n")


def red_columns(signage):
    """The leftmost and rightmost columns of red ink in the band, or None."""
    width, _, rgba = signage.box.screenshot(osd=False)
    x0, y0, x1, y1 = BAND
    found = []
    for y in range(y0, y1, 2):
        row = rgba[(y * width + x0) * 4:(y * width + x1) * 4]
        xs = [x0 + i // 4 for i in range(0, len(row), 4) if row[i] > 200 and row[i + 1] < 60 and row[i + 2] < 60]
        if xs:
            found += [xs[0], xs[-1]]
    return (min(found), max(found)) if found else None


# (direction, timer period in ms): before, every layout put the marquee back
# at its start, so beside the 100 ms rewrite it was never seen, and beside
# the 1 s one it jumped back every second.
CASES = [("left", 100), ("right", 100), ("left", 1000)]


@pytest.mark.parametrize("direction,period", CASES, ids=[f"{d}-{p}ms" for d, p in CASES])
def test_a_marquee_beside_a_script_that_rewrites_other_text_moves_at_its_speed(signage, direction, period):
    """scrollamount 6 every 85 ms is about 70 pixels a second: the edge
    that leads in moves that way at every look over two seconds and more."""
    browser_box(signage)
    web = web_server(signage)
    web.put("m.htm", rewriting_page(period, f"<marquee scrollamount=6 direction={direction}>{BIG}</marquee>"))
    web.start()
    run = open_page(signage, web.url("m.htm"))
    # The edge the text enters with: its left one coming in from the right.
    lead = 0 if direction == "left" else 1
    sign = -1 if direction == "left" else 1
    cols = wait_until(lambda: red_columns(signage), 20, step=0.3)
    assert cols, "the marquee's text never came in"
    first, t_first = cols[lead], time.monotonic()
    seen = [first]
    while time.monotonic() - t_first < 2.5:
        time.sleep(0.3)
        cols = red_columns(signage)
        assert cols, f"the text left the screen after {seen}"
        seen.append(cols[lead])
    last, t_last = seen[-1], time.monotonic()
    assert all(sign * (b - a) >= 0 for a, b in zip(seen, seen[1:])), seen
    speed = sign * (last - first) / (t_last - t_first)
    # 70 pixels a second, by the box's own clock; a loaded machine may take
    # fewer steps, never more.
    assert 30 < speed < 110, (seen, speed)
    end(signage, run)


NAVY = (0x00, 0x33, 0x66)
YELLOW = (0xFF, 0xFF, 0x00)


def band_rows(shot):
    """The rows of the screen that hold at least 100 navy pixels."""
    width, height, rgba = shot
    rows = []
    for y in range(height):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        if sum(1 for i in range(0, len(row), 16) if tuple(row[i:i + 3]) == NAVY) * 4 >= 100:
            rows.append(y)
    return rows


def band_holes(shot, rows):
    """The pixels of those rows that are neither the band's navy nor its
    yellow text, across the whole width."""
    width, _, rgba = shot
    holes = 0
    for y in range(rows[0], rows[-1] + 1):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        holes += sum(1 for i in range(0, len(row), 4) if tuple(row[i:i + 3]) not in (NAVY, YELLOW))
    return holes


def test_a_marquee_band_is_coloured_across_its_width_before_and_after_the_page_scrolls(signage):
    """A marquee with bgcolor, its text entering from the right: the band
    is navy from the left edge of the screen to the right, also after the
    focus moved down to a link below the view and the page scrolled. Before,
    it was navy only where the text had passed and white left of it."""
    browser_box(signage)
    web = web_server(signage)
    web.put("tall.png", png(8, 8, (0, 0, 255)))
    web.put("m.htm", "<html><body><p>Top</p><img src=tall.png width=10 height=500><br>"
            "<marquee bgcolor=#003366 scrollamount=6><font color=#ffff00>News of the day</font></marquee>"
            "<img src=tall.png width=10 height=300><br><a href=far.htm>far</a></body></html>\n")
    web.start()
    run = open_page(signage, web.url("m.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)

    def whole_band():
        shot = signage.box.screenshot(osd=False)
        rows = band_rows(shot)
        return rows and len(rows) == rows[-1] + 1 - rows[0] and (rows, band_holes(shot, rows))

    # The text comes in at the right: the band is there before it.
    got = wait_until(whole_band, 20, step=0.3)
    assert got, "no band"
    assert got[1] == 0, got
    time.sleep(1.5)
    rows, holes = whole_band()
    assert holes == 0, (rows, holes)

    signage.box.sendkey(DOWN)
    assert wait_until(lambda: (whole_band() or [[rows[0]]])[0][0] < rows[0], 15, step=0.3), "the page did not scroll"
    for _ in range(3):
        got = whole_band()
        assert got and got[1] == 0, got
        time.sleep(0.5)
    end(signage, run)
