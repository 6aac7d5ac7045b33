"""Media links, the embedded media player and feed views in the real qjnbox
at 1280x720: the player's printed command lines and captures, the screen's
see-through video area, the page coming back, and feeds as ticker and table
pages served by nginx."""
import re
import shutil

import pytest

from conftest import SOURCE_DIR, wait_until
from test_page_road import browser_box, count_colour, end, open_page, web_server
from test_player_jobs import captures, make_clip

F3 = "sym 0xF103"
RIGHT = "sym 0xF001"
TOGGLE = "sym 0xF022"
GREEN = (0, 160, 0)
# A feed table's rows and its headlines' letters.
YELLOW = (255, 255, 0)
HEADLINE = (0x12, 0x07, 0x80)
CLIP = "/media/disk/videos/clip1.ts"
PAGE = '<html><body bgcolor="#00A000">{body}</body></html>\n'


def trusted_page(signage, name, body):
    """A page of the box's own setup folder, which may name local files."""
    path = signage.box.host(f"/setup/{name}")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(PAGE.format(body=body))
    return f"file:///setup/{name}"


def alpha(shot, x, y):
    width, _, rgba = shot
    return rgba[(y * width + x) * 4 + 3]


def green(signage):
    return count_colour(signage.box.screenshot(osd=False), GREEN, (600, 300, 700, 400)) > 5000


def player_lines(run):
    return [l for l in run.lines if l.startswith("./tvHostApp_qjnbox ")]


def follow_first_link(signage, run):
    run.wait_for(r"^trace \d+ blit \d+$", timeout=20)
    assert wait_until(lambda: green(signage), 15, step=0.3)
    signage.box.sendkey(RIGHT)
    signage.box.sendkey("OK")


def serve_clip(signage, tmp_path):
    clip = make_clip(tmp_path / "v.mpg")
    web = web_server(signage)
    web.put("v.mpg", clip.read_bytes())
    web.start()
    return web, clip


LINKS = [
    # (name, link, full screen until F3, stdout line it leads to)
    ("local clip", "file://" + CLIP, True, r"^\./tvHostApp_qjnbox -filename /media/disk/videos/clip1\.ts"),
    ("http clip", "HTTP_CLIP", True, r"^\./tvHostApp_qjnbox -filename .*-http_url 127\.0\.0\.1 -port \d+"),
    ("mms ends at once", "mms://127.0.0.1/s", False, r"^open browser window$"),
    ("igmp ends at once", "igmp://127.0.0.1:5000", False, r"^open browser window$"),
]


@pytest.mark.parametrize("name,link,held,line", LINKS, ids=[l[0] for l in LINKS])
def test_media_links_play_full_screen_and_give_the_page_back(signage, tmp_path, name, link, held, line):
    browser_box(signage)
    make_clip(signage.box.host(CLIP))
    web = None
    if link == "HTTP_CLIP":
        web, clip = serve_clip(signage, tmp_path)
        link = web.url("v.mpg")
    run = open_page(signage, trusted_page(signage, "links.htm", f'<a href="{link}">media</a>'))
    follow_first_link(signage, run)
    run.wait_for(line, timeout=20)
    if held:
        assert not any("-window" in l for l in player_lines(run))
        assert wait_until(lambda: alpha(signage.box.screenshot(), 640, 360) == 0, 15, step=0.3)
        # The whole clip reaches the player before F3 may end it.
        if web:
            assert wait_until(lambda: any(c.read_bytes() == clip.read_bytes() for c in captures(signage.box)), 30)
        # Arrows go nowhere while the video covers the screen.
        signage.box.sendkey(RIGHT)
        signage.box.sendkey(F3)
        run.wait_for(r"^open browser window$", timeout=20)
    assert wait_until(lambda: green(signage), 15, step=0.3)
    if web:
        assert wait_until(lambda: any(c.read_bytes() == clip.read_bytes() for c in captures(signage.box)), 20)
    end(signage, run)


def test_an_rtsp_link_plays_nothing(signage):
    browser_box(signage)
    run = open_page(signage, trusted_page(signage, "rtsp.htm", '<a href="rtsp://127.0.0.1/s">media</a>'))
    follow_first_link(signage, run)
    run.wait_for(r"^trace pending 0$")
    assert not player_lines(run)
    assert "open browser window" not in run.lines
    end(signage, run)


def test_a_local_clip_linked_from_an_http_page_is_refused(signage):
    browser_box(signage)
    make_clip(signage.box.host(CLIP))
    web = web_server(signage)
    web.put("links.htm", PAGE.format(body=f'<a href="file://{CLIP}">media</a>'))
    web.start()
    run = open_page(signage, web.url("links.htm"))
    follow_first_link(signage, run)
    run.wait_for(r"^refused on an untrusted page: file:///media/disk/videos/clip1\.ts$", timeout=20)
    assert not player_lines(run)
    end(signage, run)


EMBEDDED = ('<div style="position:absolute;left:100px;top:100px">'
            '<object classid="clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6" width=320 height=240>'
            '<param name="url" value="file://' + CLIP + '"></object></div>')


def test_an_embedded_clip_plays_in_its_box_and_switches_full_screen(signage):
    browser_box(signage)
    # Long enough to still play when the keys come.
    make_clip(signage.box.host(CLIP), seconds=20)
    run = open_page(signage, trusted_page(signage, "embedded.htm", EMBEDDED))
    # The layout hands the view the element's box as it stands (inclusive
    # corners), so the video window is the box.
    run.wait_for(r"^\./tvHostApp_qjnbox -window 100 100 321 241 -filename /media/disk/videos/clip1\.ts", timeout=20)
    shot = signage.box.screenshot()
    assert alpha(shot, 250, 200) == 0 and alpha(shot, 50, 50) != 0
    signage.box.sendkey(TOGGLE)
    run.wait_for(r"^set _OVERLAY_FULL$")
    # The page goes, on the browser's thread: the video shows everywhere.
    assert wait_until(lambda: not green(signage) and alpha(signage.box.screenshot(), 50, 50) == 0, 15, step=0.3)
    signage.box.sendkey(TOGGLE)
    run.wait_for(r"^set _OVERLAY_FREE$")
    assert wait_until(lambda: green(signage), 15, step=0.3)
    end(signage, run)


def test_a_request_for_no_application_leaves_a_full_screen_clip_uncovered(signage):
    browser_box(signage)
    make_clip(signage.box.host(CLIP), seconds=40)
    web = web_server(signage)
    web.put("after.htm", PAGE.format(body="after"))
    web.start()
    # While the clip plays, the page asks for an application that is not
    # there, then loads another page.
    leave = ("setTimeout(function() { zelTOOL.exec_vrq('0', 'nobody', 'a'); "
             "location.href = '" + web.url("after.htm") + "'; }, 2000)")
    run = open_page(signage, trusted_page(signage, "leave.htm", f'<a href="file://{CLIP}" onclick="{leave}">clip</a>'))
    follow_first_link(signage, run)
    run.wait_for(r"^\./tvHostApp_qjnbox .*-filename /media/disk/videos/clip1\.ts", timeout=20)
    blits = len([l for l in run.lines if re.match(r"^trace \d+ blit \d+$", l)])
    assert wait_until(lambda: web.gets("/after.htm"), 20)
    # The new page was put on its view, kept off the screen behind the clip.
    run.wait_for(r"^trace \d+ blit \d+$", count=blits + 1, timeout=30)
    assert "open browser window" not in run.lines
    assert alpha(signage.box.screenshot(), 640, 360) == 0
    assert not green(signage)
    end(signage, run)


FEED = """<?xml version="1.0"?><rss version="2.0"><channel><title>News of the day</title>
<lastBuildDate>Mon, 14 Dec 2026</lastBuildDate>
<item><title>First headline of the ticker runs here</title><description>one</description></item>
<item><title>Second headline</title><description><![CDATA[<b>bold</b><script>location='/script-ran'</script>]]>
</description></item></channel></rss>
"""


def feed_server(signage):
    web = web_server(signage, "location ~ \\.xml$ { types {} default_type application/xml; }")
    web.put("feed.xml", FEED)
    return web


def test_a_feed_ticker_moves_and_a_table_has_its_yellow_title_row(signage):
    browser_box(signage)
    web = feed_server(signage)
    web.put("ticker.htm", PAGE.format(body='<embed type="application/rss+xml" marquee src="feed.xml" '
                                           'width=800 height=60>'))
    web.put("table.htm", PAGE.format(body='<embed type="application/rss+xml" src="feed.xml" width=800 height=300>'))
    web.start()
    run = open_page(signage, web.url("ticker.htm"))
    assert wait_until(lambda: web.gets("/feed.xml"), 20)
    first = signage.box.screenshot(rect=(0, 0, 1000, 120), osd=False)
    assert wait_until(lambda: signage.box.screenshot(rect=(0, 0, 1000, 120), osd=False)[2] != first[2], 15, step=0.5)
    end(signage, run)
    run = open_page(signage, web.url("table.htm"))
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), (255, 255, 0), (0, 0, 1000, 400)) > 2000,
                      20, step=0.3)
    run.wait_for(r"^trace pending 0$", timeout=20)
    assert not web.gets("/script-ran")
    end(signage, run)


def test_a_media_link_pauses_the_embedded_clip_which_starts_again_after_it(signage):
    browser_box(signage)
    make_clip(signage.box.host(CLIP), seconds=20)
    make_clip(signage.box.host("/media/disk/videos/clip2.ts"))
    page = trusted_page(signage, "both.htm", '<a href="file:///media/disk/videos/clip2.ts">clip2</a>' + EMBEDDED)
    run = open_page(signage, page)
    embedded = r"^\./tvHostApp_qjnbox -window 100 100 321 241 -filename /media/disk/videos/clip1\.ts"
    run.wait_for(embedded, timeout=20)
    follow_first_link(signage, run)
    run.wait_for(r"^\./tvHostApp_qjnbox -filename /media/disk/videos/clip2\.ts", timeout=20)
    run.wait_for(r"^open browser window$", timeout=30)
    run.wait_for(embedded, count=2, timeout=20)
    jobs = [l.split(" -filename ")[1].split()[0] for l in player_lines(run)]
    assert jobs == ["/media/disk/videos/clip1.ts", "/media/disk/videos/clip2.ts", "/media/disk/videos/clip1.ts"]
    end(signage, run)


def asx(ref):
    return f'<asx version="3.0"><entry><title>t</title><ref href="{ref}"/></entry></asx>\n'


HOPS = "".join(f"location = /h{i}.asx {{ return 302 /h{i + 1}.asx; }}\n" for i in range(11))
PLAYLISTS = [
    # (name, playlist text, what the box shows: a player line, or None for nothing)
    ("http ref plays", asx("v.mpg"), r"^\./tvHostApp_qjnbox -filename .*-http_url 127\.0\.0\.1 -port \d+"),
    ("comment opens the list", '<!-- list --><entry><ref href="v.mpg"/></entry>\n',
     r"^\./tvHostApp_qjnbox -filename .*-http_url 127\.0\.0\.1 -port \d+"),
    ("rtsp ref plays nothing", asx("rtsp://127.0.0.1/s"), None),
    ("file ref in an http list plays nothing", asx("file://" + CLIP), None),
]


@pytest.mark.parametrize("name,text,line", PLAYLISTS, ids=[p[0] for p in PLAYLISTS])
def test_playlist_pages_play_their_first_reference(signage, tmp_path, name, text, line):
    browser_box(signage)
    make_clip(signage.box.host(CLIP))
    web = web_server(signage, "location ~ \\.asx$ { types {} default_type video/x-ms-asf; }")
    web.put("v.mpg", make_clip(tmp_path / "v.mpg").read_bytes())
    web.put("list.asx", text)
    web.start()
    run = open_page(signage, web.url("list.asx"))
    if line:
        run.wait_for(line, timeout=20)
        signage.box.sendkey(F3)
        run.wait_for(r"^open browser window$", timeout=30)
    else:
        run.wait_for(r"^trace pending 0$", timeout=20)
        assert wait_until(lambda: web.gets("/list.asx"), 10)
        assert not player_lines(run)
    end(signage, run)


OBJECT_LISTS = [
    ("behind a 301 and a 302", "r1.asx", True),
    ("behind eleven 302s", "h0.asx", False),
]


@pytest.mark.parametrize("name,first,plays", OBJECT_LISTS, ids=[o[0] for o in OBJECT_LISTS])
def test_an_object_playlist_follows_redirects_within_ten_hops(signage, tmp_path, name, first, plays):
    browser_box(signage)
    web = web_server(signage, "location = /r1.asx { return 301 /r2.asx; }\n"
                              "location = /r2.asx { return 302 /list.asx; }\n" + HOPS +
                              "location ~ \\.asx$ { types {} default_type video/x-ms-asf; }")
    web.put("v.mpg", make_clip(tmp_path / "v.mpg", seconds=20).read_bytes())
    web.put("list.asx", asx("v.mpg"))
    web.put("h11.asx", asx("v.mpg"))
    web.put("page.htm", PAGE.format(body=EMBEDDED.replace("file://" + CLIP, first)))
    web.start()
    run = open_page(signage, web.url("page.htm"))
    if plays:
        run.wait_for(r"^\./tvHostApp_qjnbox -filename v\.mpg -http_url 127\.0\.0\.1 .*-window 100 100 321 241$",
                     timeout=20)
    else:
        run.wait_for(r"^redirect refused: http://127\.0\.0\.1:\d+/h11\.asx$", timeout=20)
        assert not web.gets("/h11.asx")
        assert not player_lines(run)
    end(signage, run)


def sample_demo(signage):
    """The sample box's media demo files in its setup folder, where the setup
    menu opens them."""
    for name in ("media_demo.htm", "media_demo.asx", "media_demo.xml"):
        path = signage.box.host(f"/setup/{name}")
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(SOURCE_DIR / "box" / "content" / "setup" / name, path)


def test_the_sample_demo_page_plays_its_clip_in_its_box(signage):
    browser_box(signage)
    make_clip(signage.box.host(CLIP), seconds=10)
    sample_demo(signage)
    run = open_page(signage, "file:///setup/media_demo.htm")
    run.wait_for(r"^\./tvHostApp_qjnbox -window \d+ \d+ 321 181 -filename /media/disk/videos/clip1\.ts", timeout=20)
    end(signage, run)


def assert_feed_reads_dark_on_yellow(signage, area):
    """The demo feed's table within `area`: yellow rows with the headlines'
    dark blue ink on them."""
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), YELLOW, area) > 3000, 20, step=0.3)
    assert count_colour(signage.box.screenshot(osd=False), HEADLINE, area) > 50


def test_the_sample_demo_feed_shows_from_the_setup_folder(signage):
    """Opened as a file, as the setup menu opens it, the demo page's feed
    fills its box as it does over HTTP."""
    browser_box(signage)
    make_clip(signage.box.host(CLIP), seconds=10)
    sample_demo(signage)
    run = open_page(signage, "file:///setup/media_demo.htm")
    assert_feed_reads_dark_on_yellow(signage, (0, 220, 1000, 520))
    end(signage, run)


def test_the_sample_demo_playlist_plays_from_the_setup_folder(signage):
    browser_box(signage)
    make_clip(signage.box.host("/media/disk/videos/clip2.ts"), seconds=10)
    sample_demo(signage)
    run = open_page(signage, "file:///setup/media_demo.asx")
    run.wait_for(r"^\./tvHostApp_qjnbox -filename /media/disk/videos/clip2\.ts$", timeout=20)
    end(signage, run)


def test_the_sample_demo_feed_reads_dark_on_yellow(signage):
    """The demo page served by nginx: its feed reads as a table of dark blue
    headlines on yellow rows (not a white strip under yellow and white
    letters): yellow rows with the headlines' ink on them."""
    browser_box(signage)
    web = feed_server(signage)
    sample = SOURCE_DIR / "box" / "content" / "setup"
    web.put("demo.htm", (sample / "media_demo.htm").read_text())
    web.put("media_demo.xml", (sample / "media_demo.xml").read_text())
    web.start()
    run = open_page(signage, web.url("demo.htm"))
    assert_feed_reads_dark_on_yellow(signage, (0, 200, 1000, 520))
    end(signage, run)


def test_seventy_feed_views_stop_at_the_view_limit(signage):
    browser_box(signage)
    web = feed_server(signage)
    embeds = "".join('<embed type="application/rss+xml" src="feed.xml" width=100 height=20>' for _ in range(70))
    web.put("many.htm", PAGE.format(body=embeds))
    web.start()
    run = open_page(signage, web.url("many.htm"))
    assert wait_until(lambda: len(web.gets("/feed.xml")) >= 64, 60, step=0.5)
    run.wait_for(r"^trace pending 0$", timeout=60)
    end(signage, run)
    assert len(web.gets("/feed.xml")) == 64
    assert "view limit reached, not shown: EMBED" in "".join(run.err)


def test_hiding_the_browser_stops_the_embedded_clip(signage):
    browser_box(signage)
    # Far longer than the test: its end can only come from the key.
    make_clip(signage.box.host(CLIP), seconds=60)
    run = open_page(signage, trusted_page(signage, "embedded.htm", EMBEDDED))
    run.wait_for(r"^\./tvHostApp_qjnbox -window 100 100 321 241 -filename /media/disk/videos/clip1\.ts", timeout=20)
    signage.box.sendkey("sym 0xF012")  # F1: back to the invoking application
    run.wait_for(r"^testapp 1 invoke msg ", timeout=20)
    run.wait_for(r"^send ZELMPLAY_PLAY_MESSAGE STOP message /media/disk/videos/clip1\.ts$", timeout=20)
    end(signage, run)


def test_a_page_left_before_it_loads_never_fetches_its_feed(signage):
    browser_box(signage)
    web = web_server(signage, "location /slow/ { limit_rate 1k; }\n"
                              "location = /feed.xml { types {} default_type application/xml; }")
    web.put("feed.xml", FEED)
    web.put("start.htm", '<html><body><a href="slow/feeds.htm">slow</a> <a href="green.htm">fast</a></body></html>\n')
    # About ten seconds at 1 KB/s: the keys below leave it long before.
    web.put("slow/feeds.htm", '<html><body><embed type="application/rss+xml" marquee src="/feed.xml" width=800 '
            'height=40>' + "<!-- padding -->" * 640 + "</body></html>\n")
    web.put("green.htm", PAGE.format(body="fast"))
    web.start()
    run = open_page(signage, web.url("start.htm"))
    run.wait_for(r"^trace \d+ blit \d+$")
    signage.box.sendkey("OK")
    run.wait_for("(?i)^hyperLink .*/slow/feeds\\.htm$")
    signage.box.sendkey(RIGHT)
    signage.box.sendkey("OK")
    assert wait_until(lambda: green(signage), 15, step=0.3)
    assert wait_until(lambda: web.gets("/slow/feeds.htm"), 40)
    run.wait_for(r"^trace pending 0$", timeout=20)
    assert not web.gets("/feed.xml")
    end(signage, run)

