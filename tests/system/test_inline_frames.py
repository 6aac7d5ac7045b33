"""Inline frames in the real qjnbox at 1280x720: an IFRAME asks nginx for its
page and shows it in its box, the arrow keys and OK reach the links inside
it, and it goes (and comes back) with the page that holds it."""
import time

import pytest

from conftest import busy, scaled, wait_until
from test_frames_history import BACK, BLUE, GREEN, OK, RED, gets, page, shows_at
from test_page_road import browser_box, count_colour, end, open_page, png, web_server
from test_page_scripts import box_shown

WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
DOWN = "sym 0xF003"
# An area holding the frame's 500 x 200 box (below one line of the outer
# page, inside its margins) with room for other fonts and margins; a point
# inside the box whatever they are.
FRAME_AREA = (0, 0, 640, 320)
FRAME_INSIDE = (200, 150)


def outer(body):
    return page("#FFFFFF", body + '<br><iframe src="p1.htm" width=500 height=200></iframe>')


def frame_site(web, outer_body="outer"):
    web.put("o.htm", outer(outer_body))
    web.put("p1.htm", '<html><body bgcolor="#0000FF" text="#FFFF00">inside the frame '
            '<a href="p2.htm">next</a></body></html>\n')
    web.put("p2.htm", page("#00FF00", "p2"))


def frame_shows(signage, colour):
    """Most of the frame's box in the colour: more than 80,000 of its
    100,000 pixels."""
    return count_colour(signage.box.screenshot(osd=False), colour, FRAME_AREA) > 80000


def test_an_inline_frame_loads_its_page_into_its_box(signage):
    browser_box(signage)
    web = web_server(signage)
    frame_site(web)
    web.start()
    run = open_page(signage, web.url("o.htm"))
    assert wait_until(lambda: gets(web, "/p1.htm"), 20, step=0.3)
    assert wait_until(lambda: frame_shows(signage, BLUE), 20, step=0.3)
    shot = signage.box.screenshot(osd=False)
    # The frame's text, in its page's colour, inside the blue box; the
    # outer page's white around it.
    assert count_colour(shot, YELLOW, FRAME_AREA) > 50
    assert shows_at(signage, 900, 400, WHITE)
    assert len(gets(web, "/o.htm")) == 1 and len(gets(web, "/p1.htm")) == 1
    end(signage, run)


def open_with_a_link_away(signage):
    """The outer page with a link to a red page above its frame, shown with
    its frame and every load done."""
    browser_box(signage)
    web = web_server(signage)
    frame_site(web, '<a href="away.htm">away</a>')
    web.put("away.htm", page("#FF0000", "away"))
    web.start()
    run = open_page(signage, web.url("o.htm"))
    assert wait_until(lambda: frame_shows(signage, BLUE), 20, step=0.3)
    run.wait_for(r"^trace pending 0$")
    return web, run


def test_the_focus_goes_into_the_frame_and_its_link_loads_there(signage):
    web, run = open_with_a_link_away(signage)
    # From the outer page's link down into the frame, whose first link OK
    # follows inside the frame.
    signage.box.sendkey(DOWN)
    run.wait_for(r"^_HtmlView::msgProc::Got VIEW_GOTFOCUS ", count=1, timeout=20)
    signage.box.sendkey(OK)
    assert wait_until(lambda: frame_shows(signage, GREEN), 20, step=0.3)
    assert shows_at(signage, 900, 400, WHITE)
    assert len(gets(web, "/p2.htm")) == 1
    assert not gets(web, "/away.htm") and len(gets(web, "/o.htm")) == 1
    end(signage, run)


def test_the_frame_goes_and_comes_back_with_its_page(signage):
    web, run = open_with_a_link_away(signage)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, *FRAME_INSIDE, RED) and shows_at(signage, 900, 400, RED), 20,
                      step=0.3)
    assert count_colour(signage.box.screenshot(osd=False), BLUE, FRAME_AREA) == 0
    signage.box.sendkey(BACK)
    assert wait_until(lambda: frame_shows(signage, BLUE), 20, step=0.3)
    assert len(gets(web, "/p1.htm")) == 2
    end(signage, run)


def test_a_page_holding_itself_stops_at_the_nesting_limit(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("self.htm", page("#FFFFFF", 'self <iframe src="self.htm" width=400 height=300></iframe>'))
    web.start()
    run = open_page(signage, web.url("self.htm"))
    # The top page and eight pages nested inside it; the ninth is refused.
    assert wait_until(lambda: len(gets(web, "/self.htm")) >= 9, 60, step=0.5)
    # The ninth is refused as the eighth nested page, laid out, makes its
    # views.
    run.wait_for(r"^trace \d+ layout ", count=9, timeout=60)
    run.wait_for(r"^trace pending 0$", timeout=60)
    assert len(gets(web, "/self.htm")) == 9
    end(signage, run)
    assert "view limit reached, not shown: IFRAME" in "".join(run.err)


def late_site(web):
    """A start page with a link to p.htm: a clock that a 100 ms timer
    rewrites, three pictures nginx sends slowly (seconds each), a frame
    refreshing itself by META every second and one reloading itself by
    script every 2 s."""
    web.put("start.htm", page("#0000FF", '<a href="p.htm">clock</a>'))
    web.put("p.htm", page("#FFFFFF", '<span id=clock>tick 0</span><br>'
                          '<img src="late/1.png" width=64 height=64><img src="late/2.png" width=64 height=64>'
                          '<img src="late/3.png" width=64 height=64><br>'
                          '<iframe src="meta.htm" width=300 height=100></iframe>'
                          '<iframe src="reload.htm" width=300 height=100></iframe>'
                          "<script>var n = 0; function tick() { n++;"
                          " document.getElementById('clock').innerHTML = 'tick ' + n; setTimeout(tick, 100); }"
                          " tick();</script>"))
    web.put("meta.htm", '<html><head><meta http-equiv=refresh content=1></head><body bgcolor="#FFFF00">meta'
            '</body></html>\n')
    web.put("reload.htm", page("#00FFFF", "reload<script>setTimeout(function () { location.reload(); }, 2000);"
                               "</script>"))
    for i in (1, 2, 3):
        web.put(f"late/{i}.png", png(64, 64, (0, 255, 0), noise=True))


CLOCK = (0, 0, 200, 40)
PICTURES = (0, 30, 400, 140)


def test_frames_refreshing_themselves_leave_their_page_alive(signage):
    """The clock moves, the late pictures are drawn, each frame refreshes
    at its own pace, and back leaves the page for the one before."""
    browser_box(signage)
    web = web_server(signage, "location /late/ { limit_rate 4k; }")
    late_site(web)
    web.start()
    run = open_page(signage, web.url("start.htm"))
    assert wait_until(lambda: shows_at(signage, 900, 400, BLUE), 30, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: gets(web, "/p.htm"), 20, step=0.3)
    started, load = time.monotonic(), busy()
    # The pictures take about 3 s each to arrive; all are drawn.
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), (0, 255, 0), PICTURES) > 3 * 3000,
                      60, step=0.5)
    # The page lives on its own for 15 s.
    time.sleep(max(0.0, 15 - (time.monotonic() - started)))
    # The clock is still moving on the screen.
    first = signage.box.screenshot(CLOCK, osd=False)
    assert wait_until(lambda: signage.box.screenshot(CLOCK, osd=False) != first, 10, step=0.3)
    # Both frames still refresh: each is asked for again after the 15 s.
    metas, reloads = len(gets(web, "/meta.htm")), len(gets(web, "/reload.htm"))
    assert wait_until(lambda: len(gets(web, "/meta.htm")) > metas and len(gets(web, "/reload.htm")) > reloads,
                      10, step=0.3), (metas, reloads)
    elapsed, load = time.monotonic() - started, max(load, busy())
    metas, reloads = len(gets(web, "/meta.htm")), len(gets(web, "/reload.htm"))
    # About one a second and one every two seconds (the sanitized box on a
    # busy machine takes longer a load: at least a third of that, as many
    # times fewer as the machine is busy; never more).
    assert elapsed / 3 / load <= metas <= elapsed + 2, (metas, elapsed, load)
    assert elapsed / 6 / load <= reloads <= elapsed / 2 + 2, (reloads, elapsed, load)
    assert len(gets(web, "/p.htm")) == 1
    for i in (1, 2, 3):
        assert len(gets(web, f"/late/{i}.png")) == 1
    # Back leaves the page: the start page shows and p.htm is not asked for
    # again.
    signage.box.sendkey(BACK)
    assert wait_until(lambda: shows_at(signage, 900, 400, BLUE), 20, step=0.3)
    # Nothing of p.htm comes back in 3 s (as many more as the machine is
    # busy).
    time.sleep(scaled(3))
    assert shows_at(signage, 900, 400, BLUE)
    assert len(gets(web, "/p.htm")) == 1
    end(signage, run)


def test_a_page_refreshing_itself_by_meta_loads_its_next_page(signage):
    """The top page's own refresh, and back from the page it led to."""
    browser_box(signage)
    web = web_server(signage)
    web.put("r.htm", '<html><head><meta http-equiv=refresh content="1;url=g.htm"></head>'
            '<body bgcolor="#0000FF">r</body></html>\n')
    web.put("g.htm", page("#00FF00", "g"))
    web.start()
    run = open_page(signage, web.url("r.htm"))
    assert wait_until(lambda: shows_at(signage, 900, 400, GREEN), 30, step=0.3)
    assert len(gets(web, "/g.htm")) == 1
    end(signage, run)


# A frame whose own page waits in a message box while the top page's timer
# empties the frame's holder: the box in the frame's inline script, or in
# a promise reaction run as that script ends.
WAITING = [
    ("alert in the inline script", "alert('wait');"),
    ("alert in a reaction", "Promise.resolve().then(function () { alert('wait'); });"),
]


@pytest.mark.parametrize("name,script", WAITING, ids=[w[0] for w in WAITING])
def test_a_frame_removed_while_its_page_waits_in_a_box(signage, name, script):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", f"<html><body>before<script>{script}</script>after <img src=after.png width=4 height=4>"
            "</body></html>\n")
    # The frame's box comes within 8 s, as many more as the machine is busy.
    web.put("p.htm", page("#FFFFFF", "<img id=pic src=none.png width=4 height=4><div id=d>"
                          "<iframe src=f.htm width=300 height=100></iframe></div><script>setTimeout(function () {"
                          f" document.d.innerHTML = ''; document.pic.src = 'removed.png'; }}, {scaled(8000):.0f});"
                          "</script>"))
    web.start()
    run = open_page(signage, web.url("p.htm"))
    assert wait_until(lambda: box_shown(signage), 30, step=0.3), name
    assert not web.gets("/removed.png"), "the frame went before its box came"
    assert wait_until(lambda: web.gets("/removed.png"), 30, step=0.3)
    signage.box.sendkey(OK)
    # The box answered goes, and the removed frame's page does not go on:
    # 2 s (as many more as the machine is busy) for it to show.
    time.sleep(scaled(2))
    assert run.proc.poll() is None, "".join(run.err)[-3000:]
    # The removed frame's page was read no further.
    assert not web.gets("/after.png")
    end(signage, run)
    assert "AddressSanitizer" not in "".join(run.err)
