"""Inline frames in the real qjnbox at 1280x720: an IFRAME asks nginx for its
page and shows it in its box, the arrow keys and OK reach the links inside
it, and it goes (and comes back) with the page that holds it."""
from conftest import wait_until
from test_frames_history import BACK, BLUE, GREEN, OK, RED, gets, page, shows_at
from test_page_road import browser_box, count_colour, end, open_page, web_server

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
    run.wait_for(r"^trace pending 0$", timeout=60)
    assert len(gets(web, "/self.htm")) == 9
    end(signage, run)
    assert "view limit reached, not shown: IFRAME" in "".join(run.err)
