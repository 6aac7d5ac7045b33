"""Media links as their servers and the user meet them, in the real qjnbox
at 1280x720 with nginx on 127.0.0.1: which links hand their stream server the
box's login, what the status line says when a playlist's entry plays
nothing, and the Referer of an embedded player's playlist."""
import re

import pytest

from conftest import wait_until
from test_media_feeds import CLIP, EMBEDDED, F3, PAGE, asx, follow_first_link, green, player_lines, trusted_page
from test_page_road import browser_box, end, open_page, web_server
from test_player_jobs import make_clip


def clip_requests(web, name):
    return [r for r in web.requests() if r[0].startswith(f"GET /{name}")]


LOGIN_ROADS = [
    # (name, where the link stands, whether the clip's server learns the box's login)
    ("a link on a page of the box's own", "trusted", True),
    ("a link on an http page", "http", False),
    ("a playlist an http page names", "http list", False),
]


@pytest.mark.parametrize("name,where,login", LOGIN_ROADS, ids=[r[0] for r in LOGIN_ROADS])
def test_only_links_the_box_trusts_send_its_login(signage, tmp_path, name, where, login):
    browser_box(signage)
    web = web_server(signage, "location ~ \\.asx$ { types {} default_type video/x-ms-asf; }")
    web.put("v.mpg", make_clip(tmp_path / "v.mpg", seconds=20).read_bytes())
    web.put("list.asx", asx("v.mpg"))
    web.put("links.htm", PAGE.format(body='<a href="list.asx">media</a>' if where == "http list"
                                     else '<a href="v.mpg">media</a>'))
    web.start()
    page = (trusted_page(signage, "links.htm", f'<a href="{web.url("v.mpg")}">media</a>') if where == "trusted"
            else web.url("links.htm"))
    run = open_page(signage, page)
    follow_first_link(signage, run)
    run.wait_for(r"^\./tvHostApp_qjnbox -filename v\.mpg -http_url 127\.0\.0\.1 ", timeout=20)
    assert wait_until(lambda: clip_requests(web, "v.mpg"), 20)
    request = clip_requests(web, "v.mpg")[0][0]
    line = player_lines(run)[0]
    if login:
        assert request.startswith("GET /v.mpg?u=samplebox&p=7095&m="), request
        assert "-password ***" in line, line
    else:
        assert request == "GET /v.mpg HTTP/1.1", request
        assert "-id" not in line.split() and "-password" not in line.split() and "-mac" not in line.split(), line
    assert not any("7095" in l for l in run.lines)
    signage.box.sendkey(F3)
    run.wait_for(r"^open browser window$", timeout=30)
    end(signage, run)


def test_an_object_playlist_names_the_page_as_its_referer(signage, tmp_path):
    browser_box(signage)
    web = web_server(signage, "location = /r1.asx { return 302 /list.asx; }\n"
                              "location ~ \\.asx$ { types {} default_type video/x-ms-asf; }")
    web.put("v.mpg", make_clip(tmp_path / "v.mpg", seconds=20).read_bytes())
    web.put("list.asx", asx("v.mpg"))
    web.put("page.htm", PAGE.format(body=EMBEDDED.replace("file://" + CLIP, "r1.asx")))
    web.start()
    run = open_page(signage, web.url("page.htm"))
    run.wait_for(r"^\./tvHostApp_qjnbox -filename v\.mpg -http_url 127\.0\.0\.1 ", timeout=20)
    assert wait_until(lambda: web.gets("/list.asx"), 10)
    for path in ("/r1.asx", "/list.asx"):
        assert web.gets(path)[0][4].lower() == web.url("page.htm"), (path, web.gets(path))
    end(signage, run)


FAILING_ENTRIES = [
    # (name, playlist text, the address the status line names: a file of the server, or as it stands)
    ("missing entry", asx("missing.mpg"), "missing.mpg"),
    ("empty entry", asx("empty.mpg"), "empty.mpg"),
    ("entry that is no stream", asx("text.mpg"), "text.mpg"),
    ("file entry from an http list", asx("file://" + CLIP), "file://" + CLIP),
    ("reference without an address", '<asx><entry><ref></entry></asx>\n', "list.asx"),
]


@pytest.mark.parametrize("name,text,named", FAILING_ENTRIES, ids=[e[0] for e in FAILING_ENTRIES])
def test_a_playlist_entry_that_cannot_play_says_so(signage, name, text, named):
    browser_box(signage)
    make_clip(signage.box.host(CLIP))
    web = web_server(signage, "location ~ \\.asx$ { types {} default_type video/x-ms-asf; }")
    web.put("list.asx", text)
    web.put("empty.mpg", b"")
    web.put("text.mpg", b"this is no transport stream\n" * 400)
    web.put("links.htm", PAGE.format(body='<a href="list.asx">media</a>'))
    web.start()
    run = open_page(signage, web.url("links.htm"))
    follow_first_link(signage, run)
    address = named if "://" in named else web.url(named)
    run.wait_for("(?i)^trace status failed to play " + re.escape(address) + "$", timeout=30)
    # The page is back, with the message on its status line.
    assert wait_until(lambda: green(signage), 15, step=0.3)
    end(signage, run)
