"""Frameset pages and the history in the real qjnbox at 1280x720: frames
divide the screen and load from nginx, links load into the frame their
target names, and back, forward and reload load only what differs."""
import re

import pytest

from conftest import SETTLING, SIGNAGE_SCREEN, Running, wait_until
from test_page_road import browser_box, count_colour, end, open_page, web_server

RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)
OK = "OK"
RIGHT = "sym 0xF001"
TAB = "sym 0x09"
BACK = "sym 0xF103"
FORWARD = "sym 0xF043"
RELOAD = "sym 0xF00D"
DOWN = "sym 0xF003"
UP = "sym 0xF002"
MENU = "sym 0xF012"


def pixel(shot, x, y):
    width, _, rgba = shot
    at = (y * width + x) * 4
    return tuple(rgba[at:at + 3])


def near(colour, wanted):
    return all(abs(a - b) < 12 for a, b in zip(colour, wanted))


def shows_at(signage, x, y, colour):
    # A picture of the one point: the whole screen takes several times as
    # long to read, write and decode.
    return near(pixel(signage.box.screenshot((x, y, 1, 1), osd=False), 0, 0), colour)


def page(colour, body=""):
    return f'<html><body bgcolor="{colour}">{body}</body></html>\n'


def gets(web, path):
    return [r for r in web.requests() if r[0].split()[1] == path]


def gets_prefix(web, path):
    return [r for r in web.requests() if r[0].split()[1].split("?")[0] == path]


def frameset_site(web, left_body):
    web.put("f.htm", '<html><frameset cols="200,*"><frame src="l.htm" name="left">'
            '<frame src="r1.htm" name="right"></frameset></html>\n')
    web.put("l.htm", page("#FF0000", left_body))
    web.put("r1.htm", page("#0000FF", "r1"))
    web.put("r2.htm", page("#00FF00", "r2"))


def test_frames_divide_the_screen_and_a_target_loads_one_frame(signage):
    browser_box(signage)
    web = web_server(signage)
    frameset_site(web, '<a href="r2.htm" target="RIGHT">to the right</a>')
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert wait_until(lambda: shows_at(signage, 100, 300, RED) and shows_at(signage, 400, 300, BLUE), 20, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, 400, 300, GREEN), 20, step=0.3)
    assert shows_at(signage, 100, 300, RED)
    r2 = gets(web, "/r2.htm")
    assert len(r2) == 1
    assert r2[0][4].lower() == web.url("l.htm")
    assert len(gets(web, "/l.htm")) == 1 and len(gets(web, "/f.htm")) == 1
    end(signage, run)


def test_a_form_in_a_frame_replaces_only_that_frame(signage):
    browser_box(signage)
    web = web_server(signage)
    frameset_site(web, '<a href="l2.htm">only link</a>')
    web.put("r1.htm", page("#0000FF", '<form action="r2.htm" method="get"><input type="hidden" name="q" value="1">'
                           '<input type="submit" value="go"></form>'))
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert wait_until(lambda: shows_at(signage, 100, 300, RED) and shows_at(signage, 400, 300, BLUE), 20, step=0.3)
    run.wait_for(r"^trace pending 0$")
    signage.box.sendkey(TAB)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, 400, 300, GREEN), 20, step=0.3)
    assert shows_at(signage, 100, 300, RED)
    assert [r[0].split()[1] for r in gets_prefix(web, "/r2.htm")] == ["/r2.htm?q=1"]
    assert len(gets(web, "/f.htm")) == 1 and len(gets(web, "/l.htm")) == 1 and not gets(web, "/l2.htm")
    end(signage, run)


def test_a_name_used_twice_loads_the_first_frame(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", '<html><frameset cols="200,300,*"><frame src="l.htm" name="left">'
            '<frame src="r1.htm" name="same"><frame src="r1.htm" name="same"></frameset></html>\n')
    web.put("l.htm", page("#FF0000", '<a href="r2.htm" target="same">go</a>'))
    web.put("r1.htm", page("#0000FF", "r1"))
    web.put("r2.htm", page("#00FF00", "r2"))
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert wait_until(lambda: shows_at(signage, 300, 300, BLUE) and shows_at(signage, 800, 300, BLUE), 20, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, 300, 300, GREEN), 20, step=0.3)
    assert shows_at(signage, 800, 300, BLUE)
    assert len(gets(web, "/r2.htm")) == 1
    end(signage, run)


def test_an_http_frameset_loads_no_file_frame(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", '<html><frameset cols="*,*"><frame src="file:///etc/passwd">'
            '<frame src="r1.htm"></frameset></html>\n')
    web.put("r1.htm", page("#0000FF", "r1"))
    web.start()
    run = open_page(signage, web.url("f.htm"))
    run.wait_for(r"^refused on an untrusted page: file:///etc/passwd$")
    assert wait_until(lambda: shows_at(signage, 900, 300, BLUE), 20, step=0.3)
    assert not shows_at(signage, 300, 300, BLUE)
    end(signage, run)


def test_a_page_naming_itself_as_its_frame_stops_at_the_view_limit(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("self.htm", '<html><frameset cols="*,*"><frame src="self.htm"><frame src="self.htm">'
            '</frameset></html>\n')
    web.start()
    run = open_page(signage, web.url("self.htm"))
    # Two frames a level: the 64 views of the top page are reached before
    # the eighth level.
    assert wait_until(lambda: len(gets(web, "/self.htm")) >= 64, 120, step=0.5)
    # The refusal comes as a page that arrived makes its frames' views:
    # each page asked for has arrived.
    assert wait_until(lambda: len([l for l in run.lines if re.match(r"^trace \d+ fetch ", l)])
                      >= len(gets(web, "/self.htm")), 60, step=0.3)
    run.wait_for(r"^trace pending 0$", timeout=120)
    assert len(gets(web, "/self.htm")) <= 65
    end(signage, run)
    assert "view limit reached, not shown: FRAME" in "".join(run.err)


def test_back_forward_and_reload_between_pages(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("a.htm", page("#FF0000", '<a href="x.htm">x</a> <a href="b.htm">to b</a>'))
    web.put("b.htm", page("#0000FF", "b"))
    web.start()
    run = open_page(signage, web.url("a.htm"))
    assert wait_until(lambda: shows_at(signage, 600, 400, RED), 20, step=0.3)
    # Back on the first entry does nothing: A is not asked for again before
    # the link's page (keys are taken in order).
    signage.box.sendkey(BACK)
    signage.box.sendkey(RIGHT)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, 600, 400, BLUE), 20, step=0.3)
    assert len(gets(web, "/a.htm")) == 1
    signage.box.sendkey(BACK)
    assert wait_until(lambda: shows_at(signage, 600, 400, RED), 20, step=0.3)
    assert len(gets(web, "/a.htm")) == 2
    # The outline is back on the link that was followed (the second one).
    outline = (0xFF, 0xFF, 0x80)
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), outline, (0, 0, 400, 60)) > 0, 15,
                      step=0.3)
    signage.box.sendkey(FORWARD)
    assert wait_until(lambda: shows_at(signage, 600, 400, BLUE), 20, step=0.3)
    before = len(gets(web, "/b.htm"))
    signage.box.sendkey(RELOAD)
    assert wait_until(lambda: len(gets(web, "/b.htm")) == before + 1, 20)
    end(signage, run)


def test_back_in_a_frameset_reloads_only_the_frame_that_differs(signage):
    browser_box(signage)
    web = web_server(signage)
    frameset_site(web, '<a href="r2.htm" target="right">to the right</a> <a href="p.htm" target="_top">away</a>')
    web.put("p.htm", page("#FFFFFF", "p"))
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert wait_until(lambda: shows_at(signage, 400, 300, BLUE), 20, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: shows_at(signage, 400, 300, GREEN), 20, step=0.3)
    counts = {p: len(gets(web, p)) for p in ("/f.htm", "/l.htm", "/r1.htm", "/r2.htm")}
    signage.box.sendkey(BACK)
    assert wait_until(lambda: shows_at(signage, 400, 300, BLUE), 20, step=0.3)
    assert wait_until(lambda: len(gets(web, "/r1.htm")) == counts["/r1.htm"] + 1, 10)
    assert {p: len(gets(web, p)) for p in ("/f.htm", "/l.htm", "/r2.htm")} == {
        p: counts[p] for p in ("/f.htm", "/l.htm", "/r2.htm")}
    # Forward again, away to another page, then back: F and both frames,
    # the right one at its recorded source.
    signage.box.sendkey(FORWARD)
    assert wait_until(lambda: shows_at(signage, 400, 300, GREEN), 20, step=0.3)
    run.wait_for(r"^trace pending 0$", count=1)
    signage.box.sendkey(RIGHT)
    signage.box.sendkey(OK)
    assert wait_until(lambda: gets(web, "/p.htm"), 20)
    assert wait_until(lambda: shows_at(signage, 100, 300, (255, 255, 255)), 20, step=0.3)
    counts = {p: len(gets(web, p)) for p in ("/f.htm", "/l.htm", "/r1.htm", "/r2.htm")}
    signage.box.sendkey(BACK)
    assert wait_until(lambda: shows_at(signage, 100, 300, RED) and shows_at(signage, 400, 300, GREEN), 20, step=0.3)
    assert wait_until(lambda: len(gets(web, "/r2.htm")) == counts["/r2.htm"] + 1, 10)
    assert len(gets(web, "/f.htm")) == counts["/f.htm"] + 1
    assert len(gets(web, "/l.htm")) == counts["/l.htm"] + 1
    assert len(gets(web, "/r1.htm")) == counts["/r1.htm"]
    end(signage, run)


def test_tab_passes_to_the_next_frame_over_a_nested_frameset(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", '<html><frameset cols="200,*"><frame src="l.htm"><frame src="inner.htm"></frameset></html>\n')
    web.put("inner.htm", '<html><frameset rows="*,*"><frame src="r1.htm"><frame src="r3.htm"></frameset></html>\n')
    web.put("l.htm", page("#FF0000", '<a href="l2.htm">only link</a>'))
    web.put("r1.htm", page("#0000FF", '<a href="x.htm">x</a>'))
    web.put("r3.htm", page("#00FF00", '<a href="y.htm">y</a>'))
    web.put("x.htm", page("#FFFFFF", "x"))
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert wait_until(lambda: shows_at(signage, 100, 300, RED) and shows_at(signage, 600, 100, BLUE)
                      and shows_at(signage, 600, 600, GREEN), 20, step=0.3)
    run.wait_for(r"^trace pending 0$")
    signage.box.sendkey(TAB)
    signage.box.sendkey(OK)
    assert wait_until(lambda: gets(web, "/x.htm"), 20)
    assert gets(web, "/x.htm")[0][4].lower() == web.url("r1.htm")
    assert not gets(web, "/l2.htm") and not gets(web, "/y.htm")
    end(signage, run)


def test_back_restores_the_focus_the_page_was_left_with(signage):
    """Back to a page takes the focus it was left with: OK follows the
    same link again; a page opened anew starts on its first link."""
    browser_box(signage)
    web = web_server(signage)
    web.put("links.htm", page("#FFFFFF", '<a href="a1.htm">one</a><br><a href="a2.htm">two</a><br>'
                                         '<a href="a3.htm">three</a>'))
    for i in (1, 2, 3):
        web.put(f"a{i}.htm", page("#00FF00", str(i)))
    web.start()
    run = open_page(signage, web.url("links.htm"))
    run.wait_for(r"^trace pending 0$")
    signage.box.sendkey("sym 0xF003", "sym 0xF003")
    signage.box.sendkey(OK)
    assert wait_until(lambda: len(gets(web, "/a3.htm")) == 1 and shows_at(signage, 600, 300, GREEN), 20, step=0.3)
    signage.box.sendkey(BACK)
    assert wait_until(lambda: len(gets(web, "/links.htm")) == 2 and shows_at(signage, 600, 300, (255, 255, 255)),
                      20, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: len(gets(web, "/a3.htm")) == 2, 20, step=0.3)
    assert not gets(web, "/a1.htm") and not gets(web, "/a2.htm")
    end(signage, run)


def test_a_page_left_after_a_back_step_keeps_the_next_entrys_focus(signage):
    """Back from B (left on its second link) to A; on A the focus moves and
    MENU lets A go (shown again by message 20003, A is loaded anew): the
    focus A had goes to no other entry, so forward to B opens on B's own
    second link."""
    browser_box(signage)
    web = web_server(signage)
    web.put("a.htm", page("#FFFFFF", '<a href="x.htm">x</a><br><a href="b.htm">to b</a>'))
    web.put("b.htm", page("#FFFFFF", '<a href="b1.htm">b1</a><br><a href="b2.htm">b2</a>'))
    web.start()
    run = Running(signage.box, f"browser,invoke:{web.url('a.htm')} show", config=SIGNAGE_SCREEN,
                  QJNBOX_TRACE="1")

    def settled(count):
        run.wait_for(r"^trace pending 0$", count=count, timeout=20)
        run.wait_quiet(SETTLING)

    settled(1)
    signage.box.sendkey(DOWN, OK)
    assert wait_until(lambda: len(gets(web, "/b.htm")) == 1, 20, step=0.3)
    settled(2)
    signage.box.sendkey(DOWN)
    run.wait_quiet(SETTLING)
    signage.box.sendkey(BACK)
    assert wait_until(lambda: len(gets(web, "/a.htm")) == 2, 20, step=0.3)
    settled(3)
    signage.box.sendkey(UP)
    run.wait_quiet(SETTLING)
    signage.box.sendkey(MENU)
    run.wait_for(r"^testapp \d+ invoke sending show$", timeout=20)
    assert wait_until(lambda: len(gets(web, "/a.htm")) == 3, 20, step=0.3)
    settled(4)
    signage.box.sendkey(FORWARD)
    assert wait_until(lambda: len(gets(web, "/b.htm")) == 2, 20, step=0.3)
    settled(5)
    signage.box.sendkey(OK)
    assert wait_until(lambda: gets(web, "/b1.htm") or gets(web, "/b2.htm"), 20, step=0.3)
    assert len(gets(web, "/b2.htm")) == 1 and not gets(web, "/b1.htm")
    end(signage, run)


def banner_site(web, menu_path="menu.htm"):
    """A banner frame without a link above a menu frame with two."""
    web.put("bf.htm", f'<html><frameset rows="120,*"><frame src="banner.htm"><frame src="{menu_path}">'
            '</frameset></html>\n')
    web.put("banner.htm", page("#FF0000", "<b>The Grand Hotel</b>"))
    web.put(menu_path, page("#0000FF", '<a href="m1.htm">rooms</a><br><a href="m2.htm">dining</a>'
                                       + "<!-- padding -->" * 200))
    folder = menu_path.rpartition("/")[0]
    for name in ("m1", "m2"):
        web.put(f"{folder}/{name}.htm" if folder else f"{name}.htm", page("#00FF00", name))


# A banner first: the frameset opens on the menu's first link and TAB never
# stops on the banner, whether the menu comes at once or after the banner.
@pytest.mark.parametrize("menu_path", ["menu.htm", "slow/menu.htm"], ids=["menu at once", "menu later"])
def test_a_frameset_opens_on_the_first_frame_with_a_link(signage, menu_path):
    browser_box(signage)
    # About three seconds at 1 KB/s.
    web = web_server(signage, "location /slow/ { limit_rate 1k; }")
    banner_site(web, menu_path)
    web.start()
    m1, m2 = ("/" + menu_path.replace("menu", name) for name in ("m1", "m2"))
    run = open_page(signage, web.url("bf.htm"))
    # The menu drawn: its focus is placed in the same step.
    assert wait_until(lambda: shows_at(signage, 600, 60, RED) and shows_at(signage, 600, 400, BLUE), 30, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: gets(web, m1), 20)
    assert gets(web, m1)[0][4].lower() == web.url(menu_path)
    assert wait_until(lambda: shows_at(signage, 600, 400, GREEN), 20, step=0.3)
    # Back in the menu (on its first link again), TAB past its last link
    # goes round to its first: the banner has no stop.
    signage.box.sendkey(BACK)
    assert wait_until(lambda: len(gets(web, "/" + menu_path)) == 2 and shows_at(signage, 600, 400, BLUE), 30,
                      step=0.3)
    signage.box.sendkey(TAB, TAB, OK)
    assert wait_until(lambda: len(gets(web, m1)) + len(gets(web, m2)) == 2, 20)
    assert len(gets(web, m1)) == 2, "TAB stopped on the banner"
    end(signage, run)
