"""The remote's page keys and the cursor at the ends of a page in the real
qjnbox at 1280x720: CHANNEL_DOWN and CHANNEL_UP page the view that holds the
focus (the page, or an inline frame), and the cursor goes on scrolling past
the last link to the page's end, so that no part of a long page is out of
reach; the outline of a link scrolled to at the bottom is shown whole."""
import re

import pytest

from conftest import SETTLING, wait_until
from test_inline_frames import FRAME_AREA
from test_page_road import browser_box, count_colour, end, open_page, png, web_server

PAGE_DOWN = "sym 0xF047"
PAGE_UP = "sym 0xF046"
DOWN = "sym 0xF003"
UP = "sym 0xF002"
RED = (255, 0, 0)
GREEN = (0, 170, 0)
OUTLINE = (0xFF, 0xFF, 0x80)
# The page's view: the screen above the status line.
VIEW = (0, 0, 1280, 700)
# Enough presses for any of the pages below, whatever the step.
PRESSES = 12


def shown(signage, colour, area=VIEW):
    return count_colour(signage.box.screenshot(osd=False), colour, area)


def shown_all(signage, colours, area=VIEW):
    """How much of each colour one picture of the screen shows."""
    shot = signage.box.screenshot(osd=False)
    return [count_colour(shot, colour, area) for colour in colours]


def outline_without_green(signage):
    outline, green = shown_all(signage, (OUTLINE, GREEN))
    return outline > 0 and green == 0


def green_with_outline(signage):
    green, outline = shown_all(signage, (GREEN, OUTLINE))
    return green > 50 and outline > 0


def long_page(web, name, head, first, rest):
    """A page whose red line lies below a first picture `first` pixels high
    and whose green "THE END" below a second one of `rest` pixels."""
    web.put("blue.png", png(8, 8, (0, 0, 255)))
    web.put(name, f'<html><body>{head}<img src="blue.png" width=600 height={first}><br>'
            '<font size=6 color="#FF0000">below the first screen</font><br>'
            f'<img src="blue.png" width=600 height={rest}><br>'
            '<font size=6 color="#00AA00">THE END</font></body></html>\n')


# The box's line for a key it takes from the remote, and for a picture of
# a page it has put on the screen.
KEY_TAKEN = r"^key \d+$"
DRAWN = r"^trace \d+ shown \d+$"


def press_until(signage, run, key, check):
    """Presses key one at a time until check() holds; bounded. Each press
    is looked at once the box has taken the key and drawn what it moved
    (or, where nothing moved, after a few seconds)."""
    for _ in range(PRESSES):
        keys, draws = len(matching(run, KEY_TAKEN)), len(matching(run, DRAWN))
        signage.box.sendkey(key)
        run.wait_for(KEY_TAKEN, count=keys + 1, timeout=20)
        wait_until(lambda: len(matching(run, DRAWN)) > draws, 3)
        if check():
            return True
    return False


def matching(run, pattern):
    return [line for line in list(run.lines) if re.search(pattern, line)]


def test_page_keys_page_a_long_page_without_links(signage):
    browser_box(signage)
    web = web_server(signage)
    long_page(web, "tall.htm", '<marquee>news of the day</marquee>', 900, 2500)
    web.start()
    run = open_page(signage, web.url("tall.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)
    assert shown_all(signage, (RED, GREEN)) == [0, 0]
    # One page down shows the line that lay below the first screen.
    signage.box.sendkey(PAGE_DOWN)
    assert wait_until(lambda: shown(signage, RED) > 50, 15, step=0.3)
    assert press_until(signage, run, PAGE_DOWN, lambda: shown(signage, GREEN) > 50)
    # Page up goes back to the top.
    assert press_until(signage, run, PAGE_UP, lambda: shown_all(signage, (GREEN, RED)) == [0, 0])
    end(signage, run)


def test_page_keys_page_the_inline_frame_that_holds_the_focus(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("outer.htm", '<html><body>outer<br><iframe src="inner.htm" width=500 height=200></iframe>'
            '</body></html>\n')
    long_page(web, "inner.htm", "", 250, 1500)
    web.start()
    run = open_page(signage, web.url("outer.htm"))
    run.wait_for(r"^trace pending 0$", timeout=20)
    assert wait_until(lambda: shown(signage, (0, 0, 255), FRAME_AREA) > 50000, 20, step=0.3)
    assert shown(signage, RED, FRAME_AREA) == 0
    # The frame, the page's only focus stop, holds its focus: the frame's
    # page pages in the frame's box.
    signage.box.sendkey(PAGE_DOWN)
    assert wait_until(lambda: shown(signage, RED, FRAME_AREA) > 50, 15, step=0.3)
    assert press_until(signage, run, PAGE_DOWN, lambda: shown(signage, GREEN, FRAME_AREA) > 50)
    end(signage, run)


def test_the_cursor_scrolls_past_the_last_link_to_the_end_and_back(signage):
    browser_box(signage)
    web = web_server(signage)
    long_page(web, "links.htm", '<a href="a1.htm">one</a> <a href="a2.htm">two</a><br>', 900, 1500)
    for i in (1, 2):
        web.put(f"a{i}.htm", f"<html><body>{i}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("links.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)
    assert press_until(signage, run, DOWN, lambda: shown(signage, GREEN) > 50)
    assert shown(signage, OUTLINE) == 0
    # Back up, the focus shows again on its link before it steps on to the
    # first one.
    assert press_until(signage, run, UP, lambda: outline_without_green(signage))
    signage.box.sendkey(UP, UP)
    signage.box.sendkey("OK")
    assert wait_until(lambda: web.gets("/a1.htm"), 15)
    assert not web.gets("/a2.htm")
    end(signage, run)


def outline_rows(shot, area):
    """The rows of the area with a run of the outline's colour (its
    horizontal lines)."""
    width, _, rgba = shot
    x0, y0, x1, y1 = area
    rows = []
    for y in range(y0, y1):
        row = rgba[(y * width + x0) * 4:(y * width + x1) * 4]
        hits = sum(1 for x in range(0, len(row), 4)
                   if all(abs(row[x + i] - OUTLINE[i]) < 12 for i in range(3)))
        if hits > 20:
            rows.append(y)
    return rows


def test_a_link_scrolled_to_at_the_bottom_shows_its_whole_outline(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("blue.png", png(8, 8, (0, 0, 255)))
    web.put("bottom.htm", '<html><body><img src="blue.png" width=10 height=1900><br>'
            '<a href="far.htm">a link at the bottom</a><br>a line below it</body></html>\n')
    web.start()
    run = open_page(signage, web.url("bottom.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)
    signage.box.sendkey(DOWN)
    assert wait_until(lambda: shown(signage, OUTLINE) > 0, 15, step=0.3)
    # Three lines above the link and three below it (the sample's focus
    # size), none cut off at the bottom of the view.
    rows = outline_rows(signage.box.screenshot(osd=False), (0, 0, 1280, 720))
    assert len(rows) == 6, rows
    end(signage, run)


def test_the_end_of_a_page_with_a_top_margin_is_reached(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("blue.png", png(8, 8, (0, 0, 255)))
    web.put("margin.htm", '<html><body topmargin=150><img src="blue.png" width=600 height=1500><br>'
            '<font size=6 color="#00AA00">THE END</font></body></html>\n')
    web.start()
    run = open_page(signage, web.url("margin.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)
    # The page holds its margin and all its content: its last line shows.
    assert press_until(signage, run, PAGE_DOWN, lambda: shown(signage, GREEN) > 50)
    end(signage, run)


def test_page_keys_page_the_frame_that_holds_the_focus(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", '<html><frameset cols="300,*"><frame src="l.htm" name="left">'
            '<frame src="r.htm" name="right"></frameset></html>\n')
    web.put("l.htm", '<html><body><a href="x.htm">only link</a></body></html>\n')
    long_page(web, "r.htm", "", 900, 1500)
    web.start()
    run = open_page(signage, web.url("f.htm"))
    run.wait_for(r"^trace pending 0$", timeout=20)
    right = (300, 0, 1280, 700)
    assert wait_until(lambda: shown(signage, (0, 0, 255), right) > 100000, 20, step=0.3)
    # The left frame has the focus and nothing to page; RIGHT past its
    # only link takes the focus to the right frame, whose page then pages.
    signage.box.sendkey(PAGE_DOWN)
    seen = len([l for l in list(run.lines) if l.startswith("_HtmlView::msgProc::Got VIEW_GOTFOCUS ")])
    signage.box.sendkey("sym 0xF001")
    run.wait_for(r"^_HtmlView::msgProc::Got VIEW_GOTFOCUS ", count=seen + 1, timeout=20)
    assert shown(signage, RED, right) == 0
    signage.box.sendkey(PAGE_DOWN)
    assert wait_until(lambda: shown(signage, RED, right) > 50, 15, step=0.3)
    assert press_until(signage, run, PAGE_DOWN, lambda: shown(signage, GREEN, right) > 50)
    assert not web.gets("/x.htm")
    end(signage, run)


RIGHT = "sym 0xF001"
TEXT_ROWS = 120
FIVE_LINKS = "".join(f'<a href="/submit?link={i}">Top link {i}</a> ' for i in range(1, 6))
A_BUTTON = ('<form action="/submit"><input type="hidden" name="link" value="button">'
            '<input type="submit" value="Send"></form>')
# The long page inside an inline frame, which holds the focus and pages.
AN_IFRAME = '<iframe src="top.htm" width=500 height=300></iframe>'
# Inside the frame's box, clear of the outline the page draws around it.
IN_THE_FRAME = (20, 20, 480, 280)


def submits(web):
    return [r[0].split()[1] for r in web.requests() if r[0].split()[1].startswith("/submit")]


@pytest.mark.parametrize("stops, keys, back", [
    (FIVE_LINKS, [RIGHT], "/submit?link=1"),
    (A_BUTTON, [], "/submit?link=button"),
    (AN_IFRAME, [], "/submit?link=frame"),
], ids=["a link", "a button", "a link in an inline frame"])
def test_ok_after_the_page_keys_opens_nothing_out_of_view(signage, stops, keys, back):
    """Focus stops on top of a long text (of the page, or of an inline
    frame that holds the page's focus): paged down until none shows, OK
    opens nothing (the focus was on the second link, on the button, on the
    frame's link); paged back up, the first stop in view has the focus and
    OK opens it."""
    browser_box(signage)
    web = web_server(signage)
    rows = "".join(f"Text row {i}<br>" for i in range(1, TEXT_ROWS + 1))
    if stops == AN_IFRAME:
        web.put("frame.htm", f"<html><body>{stops}</body></html>\n")
        web.put("top.htm", f'<html><body><a href="/submit?link=frame">In the frame</a><br>{rows}</body></html>\n')
    else:
        web.put("top.htm", f"<html><body>{stops}<br>{rows}</body></html>\n")
    web.put("submit", "<html><body>sent</body></html>\n")
    web.start()
    run = open_page(signage, web.url("frame.htm" if stops == AN_IFRAME else "top.htm"))
    run.wait_for(r"^trace pending 0$", timeout=20)
    run.wait_quiet(SETTLING)
    top = signage.box.screenshot(VIEW, osd=False)
    if keys:
        signage.box.sendkey(*keys)
        assert wait_until(lambda: signage.box.screenshot(VIEW, osd=False) != top, 15, step=0.3)
    signage.box.sendkey(PAGE_DOWN, PAGE_DOWN, PAGE_DOWN, PAGE_DOWN)
    paged = IN_THE_FRAME if stops == AN_IFRAME else VIEW
    assert wait_until(lambda: signage.box.screenshot(VIEW, osd=False) != top and shown(signage, OUTLINE, paged) == 0,
                      15, step=0.3)
    # Each OK waits until the focus has landed: it goes to the control that
    # holds the input focus when it arrives.
    run.wait_quiet(SETTLING)
    signage.box.sendkey("OK", PAGE_UP, PAGE_UP, PAGE_UP, PAGE_UP)
    # The first stop in view has the focus again, as when the page opened.
    assert wait_until(lambda: signage.box.screenshot(VIEW, osd=False) == top, 15, step=0.3)
    run.wait_quiet(SETTLING)
    signage.box.sendkey("OK")
    assert wait_until(lambda: submits(web), 20, step=0.3), "\n".join(run.lines[-60:])
    assert submits(web) == [back]
    end(signage, run)


BACK = "sym 0xF103"
FORWARD = "sym 0xF043"
RELOAD = "sym 0xF00D"
RED = (255, 0, 0)
TOP_LINK = '<a href="top.htm"><font size=6 color="#FF0000">Top link</font></a><br>'
FAR_LINK = '<a href="far.htm"><font size=6 color="#00AA00">Far link</font></a>'


@pytest.mark.parametrize("way", ["opened", "back", "forward", "reload"],
                         ids=["first stop below the first screen", "back", "forward", "reload"])
def test_ok_opens_only_a_stop_the_screen_shows_when_a_page_opens(signage, way):
    """A long text with a link below it, the far link (with a top link above
    the text, but for the first row). A page that opens with no stop in view
    has no focus: OK opens nothing until a page key brings the far link into
    view. A page left with its focus on the far link and brought back by
    back, forward or reload opens at its top, but the focus it gets back is
    shown: the view goes to it, so OK opens the link the screen shows."""
    browser_box(signage)
    web = web_server(signage)
    rows = "".join(f"Text row {i}<br>" for i in range(1, TEXT_ROWS + 1))
    above = "" if way == "opened" else TOP_LINK
    web.put("long.htm", f"<html><body>{above}{rows}{FAR_LINK}</body></html>\n")
    web.put("start.htm", '<html><body><a href="long.htm">To the long page</a></body></html>\n')
    for name in ("top.htm", "far.htm"):
        web.put(name, f"<html><body>{name}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("start.htm" if way == "forward" else "long.htm"))
    pages = [0]

    def settled():
        pages[0] += 1
        run.wait_for(r"^trace pending 0$", count=pages[0], timeout=20)
        run.wait_quiet(SETTLING)

    def far_link_shown():
        green, outline, red = shown_all(signage, (GREEN, OUTLINE, RED))
        return green > 50 and outline > 0 and red == 0

    def opened():
        return [r[0].split()[1] for r in web.requests() if r[0].split()[1] in ("/top.htm", "/far.htm")]

    def ok_opens(count):
        signage.box.sendkey("OK")
        assert wait_until(lambda: len(opened()) == count, 20, step=0.3), "\n".join(run.lines[-60:])
        assert opened() == ["/far.htm"] * count

    settled()
    if way == "opened":
        top = signage.box.screenshot(VIEW, osd=False)
        assert shown_all(signage, (OUTLINE, GREEN)) == [0, 0]
        signage.box.sendkey("OK")
        run.wait_quiet(SETTLING)
        assert not opened()
        assert signage.box.screenshot(VIEW, osd=False) == top
        assert press_until(signage, run, PAGE_DOWN, far_link_shown)
        run.wait_quiet(SETTLING)
        ok_opens(1)
        end(signage, run)
        return
    if way == "forward":
        signage.box.sendkey("OK")
        settled()
    # Paged to the end: the far link has the focus.
    assert press_until(signage, run, PAGE_DOWN, far_link_shown)
    run.wait_quiet(SETTLING)
    if way == "forward":
        signage.box.sendkey(BACK)
        settled()
        signage.box.sendkey(FORWARD)
    else:
        ok_opens(1)
        settled()
        signage.box.sendkey(BACK)
        if way == "reload":
            settled()
            signage.box.sendkey(RELOAD)
    settled()
    assert len(web.gets("/long.htm")) == {"back": 2, "forward": 2, "reload": 3}[way]
    assert wait_until(far_link_shown, 15, step=0.3), "\n".join(run.lines[-60:])
    ok_opens(len(opened()) + 1)
    end(signage, run)


def test_ok_opens_nothing_a_picture_pushed_out_of_view(signage):
    """A link below a picture without a size in its markup has the focus as
    the page opens; the picture arrives and pushes it below the view. OK
    opens nothing (no outline, no link shows); paged down until the link
    shows with its outline, OK opens it."""
    browser_box(signage)
    web = web_server(signage, locations="location = /tall.png { limit_rate 20k; }")
    web.put("tall.png", png(600, 1500, (0, 0, 255)))
    web.put("p.htm", f'<html><body><img src="tall.png"><br>{FAR_LINK}</body></html>\n')
    web.put("far.htm", "<html><body>far.htm</body></html>\n")
    web.start()
    run = open_page(signage, web.url("p.htm"))
    run.wait_for(r"^trace pending 0$", timeout=60)
    run.wait_quiet(SETTLING)
    blue, green, outline = shown_all(signage, ((0, 0, 255), GREEN, OUTLINE))
    assert blue > 100000 and green == 0 and outline == 0
    signage.box.sendkey("OK")
    run.wait_quiet(SETTLING)
    assert not web.gets("/far.htm")
    assert press_until(signage, run, PAGE_DOWN, lambda: green_with_outline(signage))
    run.wait_quiet(SETTLING)
    signage.box.sendkey("OK")
    assert wait_until(lambda: web.gets("/far.htm"), 20, step=0.3), "\n".join(run.lines[-60:])
    end(signage, run)


SEND = ('<form action="/submit"><input type="hidden" name="link" value="button">'
        '<input type="submit" value="Send"></form>')
# The page's first control after a picture: a sized one from the page's
# server, a sized one and one without a size from a slow server (they
# arrive after the page is shown; the one without a size moves the button
# down, still in view), and the first of these in the first frame of a
# frameset.
FIRST_AFTER_A_PICTURE = {
    "a sized picture": '<img src="blue.png" width=60 height=40>',
    "a late sized picture": '<img src="slow/late.png" width=60 height=40>',
    "a late picture without a size": '<img src="slow/late.png">',
    "a frameset": None,
}


@pytest.mark.parametrize("case", list(FIRST_AFTER_A_PICTURE))
def test_a_page_opens_with_the_focus_on_its_first_control_after_a_picture(signage, case):
    """Before, the picture (listed as a stop for the map it might have)
    took the page's start focus and, having no region, left none: OK
    pressed nothing."""
    browser_box(signage)
    web = web_server(signage, locations="location /slow/ { limit_rate 2k; }")
    web.put("blue.png", png(8, 8, (0, 0, 255)))
    web.put("slow/late.png", png(48, 48, (0, 0, 255), noise=True))
    picture = FIRST_AFTER_A_PICTURE[case] or FIRST_AFTER_A_PICTURE["a sized picture"]
    web.put("p.htm", f"<html><body>{picture}<br>{SEND}</body></html>\n")
    web.put("f.htm", '<html><frameset cols="50%,*"><frame src="p.htm" name="left">'
            '<frame src="other.htm" name="right"></frameset></html>\n')
    web.put("other.htm", '<html><body><a href="/submit?link=other">other frame</a></body></html>\n')
    web.put("submit", "<html><body>sent</body></html>\n")
    web.start()
    run = open_page(signage, web.url("f.htm" if case == "a frameset" else "p.htm"))
    # Each picture is in (the late one some seconds after the page).
    run.wait_for(r"^loadImgNotify refresh$", timeout=60)
    run.wait_quiet(SETTLING)
    if "late" in case:
        assert wait_until(lambda: web.gets("/slow/late.png"), 10)
    signage.box.sendkey("OK")
    assert wait_until(lambda: submits(web), 20, step=0.3), "\n".join(run.lines[-60:])
    assert submits(web) == ["/submit?link=button"]
    end(signage, run)
