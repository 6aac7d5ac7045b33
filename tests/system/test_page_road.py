"""The browser's page road in the real qjnbox at 1280x720: a page and its
pictures as nginx serves them (request lines, the sized picture drawn before
the slow ones arrive, one refresh after the last), and the content kinds of
answers: which reach the page builders, the media side or nothing."""
import random
import re
import shutil
import socket
import struct
import threading
import time
import zlib

import pytest

from conftest import SIGNAGE_SCREEN, SOURCE_DIR, Nginx, Running, free_port, scaled, wait_until

POWER = "POWER"
AGENT = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)"
RED = (255, 0, 0)
RELOAD = "sym 0xF00D"
LOG_FIELDS = ("$request", "$http_host", "$http_user_agent", "$status", "$http_referer", "$http_accept")


def png(width, height, colour, noise=False):
    """A PNG of one colour; with noise its low bits vary, so it does not
    compress (a slow server then takes a while to send it)."""
    rnd = random.Random(7)
    rows = b""
    for _ in range(height):
        row = bytearray(b"\x00")
        for _ in range(width):
            px = [c if not noise or c == 0 else c - rnd.randrange(8) for c in colour]
            row += bytes(px)
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 0 if noise else 9))
            + chunk(b"IEND", b""))


def browser_box(signage):
    """The sample box's browser files, with the browser's own focus colour
    (the sample sets another)."""
    signage.settings(boot_program="1")
    for name in ("pmconfig_path.ini", "netsetup.ini"):
        shutil.copy(SOURCE_DIR / "box" / name, signage.box.work / name)
    config = (SOURCE_DIR / "box" / "pmconfig.ini").read_text().splitlines(keepends=True)
    signage.box.write("pmconfig.ini", "".join(l for l in config if not l.startswith("focus_color=")))


def web_server(signage, locations=""):
    web = Nginx(locations=locations, log_fields=LOG_FIELDS, types="text/html htm; image/png png;")
    signage.servers.append(web)
    return web


def open_page(signage, url, **env):
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1", **env)
    # Bounded generously: on a busy machine the sanitized box may take many
    # seconds to start its browser.
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", timeout=60)
    return run


def end(signage, run):
    signage.box.sendkey(POWER)
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=20) == 0


def count_colour(shot, colour, region):
    width, _, rgba = shot
    x0, y0, x1, y1 = region
    found = 0
    for y in range(y0, y1):
        row = rgba[(y * width + x0) * 4:(y * width + x1) * 4]
        for x in range(0, len(row), 4):
            if abs(row[x] - colour[0]) < 12 and abs(row[x + 1] - colour[1]) < 12 and abs(row[x + 2] - colour[2]) < 12:
                found += 1
    return found


def test_a_page_and_its_pictures(signage):
    browser_box(signage)
    web = web_server(signage, "location /slow/ { limit_rate 2k; }")
    web.put("red.png", png(40, 40, RED))
    for i in range(3):
        web.put(f"slow/g{i}.png", png(64, 64, (0, 200, 0), noise=True))
    web.put("page.htm", '<html><body><img src="red.png" width=40 height=40>'
            '<img src="slow/g0.png"><img src="slow/g1.png"><img src="slow/g2.png"></body></html>\n')
    web.start()
    page = web.url("page.htm")
    run = open_page(signage, page)
    # The sized picture is drawn in place while the slow ones still come.
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), RED, (0, 0, 200, 120)) >= 1000, 20,
                      step=0.2)
    assert "loadImgNotify refresh" not in run.lines
    run.wait_for(r"^loadImgNotify refresh$", timeout=30)
    run.wait_for(r"^trace pending 0$")
    assert run.lines.count("loadImgNotify refresh") == 1
    # The pictures' requests go out before the page is first painted.
    paint = next(i for i, line in enumerate(run.lines) if re.match(r"^trace \d+ paint \d+$", line))
    assert "trace pending 4" in run.lines[:paint]
    # nginx logs a request once it has finished it, which on a busy machine
    # can come after the box has the last bytes.
    paths = ("/page.htm", "/red.png", "/slow/g0.png", "/slow/g1.png", "/slow/g2.png")
    assert wait_until(lambda: set(paths) <= {r[0].split()[1] for r in web.requests()}, 10, step=0.1), web.requests()
    gets = {r[0].split()[1]: r for r in web.requests()}
    assert gets["/page.htm"][5] == "text/html, text/plain, image/gif, image/jpeg, video/x-ms-asf"
    for path in paths[1:]:
        request, host, agent, status, referer, accept = gets[path]
        # The box spells the scheme in capitals.
        assert (host, agent, status, referer.lower(), accept) == (f"127.0.0.1:{web.port}", AGENT, "200", page,
                                                                  "image/gif, image/jpeg"), path
    assert gets["/page.htm"][1:3] == (f"127.0.0.1:{web.port}", AGENT)
    end(signage, run)


# Pictures that cannot be had, beside a timer that rewrites a line of text
# every 100 ms for 10 s (each rewrite lays the page out again): a 404, an
# address answering a page, a cell's background, an image input, a style
# rule's background, a picture a script sets once and one it sets again at
# every tick, and a picture and a cell's background in markup the timer
# writes anew at every tick (the elements that held them go each time).
# After the last tick the script gives a picture a new address, which is
# still fetched.
BROKEN = {
    "/missing.gif": '<img src="missing.gif" width=20 height=20>',
    "/notpic.htm": '<img src="notpic.htm" width=20 height=20>',
    "/cell.gif": '<table><tr><td background="cell.gif" width=20 height=20>c</td></tr></table>',
    "/input.gif": '<form><input type=image src="input.gif" width=20 height=20></form>',
    "/rule.gif": '<div class=r>r</div>',
    "/once.gif": '<img id=once width=20 height=20>',
    "/again.gif": '<img id=again width=20 height=20>',
    "/inner.gif": '<span id=inner><img src="inner.gif" width=20 height=20></span>',
    "/innercell.gif": '<div id=cells><table><tr><td background="innercell.gif" width=20 height=20>c</td></tr>'
                      '</table></div>',
}
TICKS = 100
TICKING = f"""
var n = 0;
function tick() {{
  document.getElementById('t').innerHTML = 'tick ' + (++n);
  if (n == 1) document.getElementById('once').src = 'once.gif';
  document.getElementById('again').src = 'again.gif';
  document.getElementById('inner').innerHTML = '<img src="inner.gif" width=20 height=20>';
  document.getElementById('cells').innerHTML =
      '<table><tr><td background="innercell.gif" width=20 height=20>c</td></tr></table>';
  if (n < {TICKS}) {{ setTimeout(tick, 100); return; }}
  document.getElementById('last').src = 'last.png';
}}
setTimeout(tick, 100);
"""


def test_a_picture_that_failed_is_fetched_once(signage):
    """Before, every relayout fetched each of them again (about one request
    per tick each), and the script's every setting of the same address
    too."""
    browser_box(signage)
    web = web_server(signage)
    web.put("red.png", png(40, 40, RED))
    web.put("last.png", png(10, 10, (0, 0, 255)))
    web.put("notpic.htm", "<html><body>no picture</body></html>\n")
    web.put("page.htm", '<html><head><style>.r { background-image: url(rule.gif) }</style></head><body>'
            '<img src="red.png" width=40 height=40>' + "".join(BROKEN.values()) +
            f'<p id=t>tick 0</p><img id=last width=10 height=10><script>{TICKING}</script></body></html>\n')
    web.start()
    run = open_page(signage, web.url("page.htm"))
    assert wait_until(lambda: web.gets("/last.png"), 60), "the timer never ended"
    run.wait_for(r"^trace pending 0$", timeout=30)
    paths = [*BROKEN, "/red.png", "/last.png"]
    counts = {path: len(web.gets(path)) for path in paths}
    assert counts == dict.fromkeys(paths, 1), sorted(counts.items())
    assert count_colour(signage.box.screenshot(osd=False), RED, (0, 0, 200, 120)) >= 1000
    # A reload is a new page: each is asked for once more.
    signage.box.sendkey(RELOAD)
    assert wait_until(lambda: len(web.gets("/last.png")) == 2, 60), "the reloaded page's timer never ended"
    counts = {path: len(web.gets(path)) for path in paths}
    assert counts == dict.fromkeys(paths, 2), sorted(counts.items())
    end(signage, run)


def test_trace_lines_carry_the_box_clock(signage):
    """A benchmark reading the trace lines late (they come in bursts on a
    busy machine) times the page by the box's own clock: the invoking
    application's send and every blit carry it, and it is the monotonic
    clock a script reads."""
    browser_box(signage)
    web = web_server(signage)
    web.put("red.png", png(40, 40, RED))
    web.put("page.htm", '<html><body><img src="red.png" width=40 height=40><p>text</p></body></html>\n')
    web.start()
    page = web.url("page.htm")
    before = time.monotonic()
    run = open_page(signage, page)
    run.wait_for(r"^trace pending 0$", timeout=30)

    def moments():
        """The lines so far with each blit's moment, once every blit has one."""
        lines = list(run.lines)
        blits = [l for l in lines if re.match(r"^trace \d+ blit \d+$", l)]
        shown = [int(l.split()[3]) for l in lines if re.match(r"^trace \d+ shown \d+$", l)]
        return (lines, shown) if blits and len(shown) == len(blits) else None
    got = wait_until(moments, 20)
    after = time.monotonic()
    assert got, "a blit without its moment:\n" + "\n".join(run.lines)
    lines, shown = got
    sending = [l for l in lines if l.startswith("testapp 1 invoke sending ")]
    assert len(sending) == 1 and re.match("^" + re.escape(f"testapp 1 invoke sending {page} at ") + r"\d+$",
                                          sending[0]), sending
    sent_at = int(sending[0].split()[-1])
    assert before * 1e6 <= sent_at < shown[0] and shown == sorted(shown) and shown[-1] <= after * 1e6
    end(signage, run)


KINDS = [
    # (name, nginx locations, path, stdout line the answer leads to)
    ("mp2t goes to the player", "location = /live { default_type video/mp2t; }", "live",
     r"^\./tvHostApp_qjnbox -filename live -http_url 127\.0\.0\.1 -port \d+ "),
    ("asf playlist", "location = /list.asx { types {} default_type video/x-ms-asf; }", "list.asx",
     r"^\./tvHostApp_qjnbox -filename live -http_url 127\.0\.0\.1 -port \d+ "),
    ("xml feed", "location = /feed.xml { types {} default_type application/xml; }", "feed.xml",
     r"^trace pending 0$"),
    ("redirect to a file reads nothing", "location = /to-file { return 302 file:///etc/passwd; }", "to-file",
     r"^redirect refused: file:///etc/passwd$"),
]


@pytest.mark.parametrize("name,locations,path,line", KINDS, ids=[k[0] for k in KINDS])
def test_content_kinds(signage, name, locations, path, line):
    browser_box(signage)
    web = web_server(signage, locations)
    web.put("list.asx", "<asx version=\"3.0\"><entry><ref href=\"live\"/></entry></asx>\n")
    web.put("feed.xml", "<rss></rss>\n")
    web.put("live", b"\x47" * 188)
    web.start()
    run = open_page(signage, web.url(path))
    run.wait_for(line, timeout=20)
    run.wait_for(r"^trace pending 0$")
    end(signage, run)


def test_redirects_end_at_the_error_page_after_ten_hops(signage):
    browser_box(signage)
    hops = "".join(f"location = /r{i} {{ return 302 /r{i + 1}; }}\n" for i in range(11))
    web = web_server(signage, hops)
    web.put("r11", "never reached")
    web.start()
    run = open_page(signage, web.url("r0"))
    run.wait_for(r"^redirect refused: .*/r11$", timeout=20)
    assert wait_until(lambda: len(web.gets("/r10")) == 1, 10)
    assert not web.gets("/r11")
    # Each hop names the one before it.
    assert web.gets("/r5")[0][4].lower() == web.url("r4")
    # The failed load opens the error page, which the box lacks: an empty
    # page, no second try.
    run.wait_for(r"^hyperLink file:///error\.htm$")
    run.wait_for(r"^trace pending 0$")
    assert len([l for l in run.lines if l.startswith("hyperLink ")]) == 2
    end(signage, run)


RIGHT = "sym 0xF001"
DOWN = "sym 0xF003"
OUTLINE = (0xFF, 0xFF, 0x80)


def test_keys_move_the_focus_and_follow_the_link(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("links.htm", '<html><body><a href="a1.htm">one</a> <a href="a2.htm">two</a> '
            '<a href="a3.htm">three</a></body></html>\n')
    for i in (1, 2, 3):
        web.put(f"a{i}.htm", f"<html><body>{i}</body></html>\n")
    web.start()
    page = web.url("links.htm")
    run = open_page(signage, page)
    run.wait_for(r"^trace \d+ blit \d+$")
    signage.box.sendkey(RIGHT)
    signage.box.sendkey(RIGHT)
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), OUTLINE, (0, 0, 400, 60)) > 0, 15,
                      step=0.3)
    signage.box.sendkey("OK")
    assert wait_until(lambda: web.gets("/a3.htm"), 15)
    assert web.gets("/a3.htm")[0][4].lower() == page
    assert not web.gets("/a1.htm") and not web.gets("/a2.htm")
    end(signage, run)


def test_down_onto_a_link_below_the_view_scrolls_to_it(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("tall.png", png(8, 8, (0, 0, 255)))
    web.put("tall.htm", '<html><body><img src="tall.png" width=10 height=1900><br>'
            '<a href="far.htm">far</a></body></html>\n')
    web.put("far.htm", "<html><body>far</body></html>\n")
    web.start()
    run = open_page(signage, web.url("tall.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=20)
    whole = (0, 0, 1280, 704)
    assert count_colour(signage.box.screenshot(osd=False), OUTLINE, whole) == 0
    signage.box.sendkey(DOWN)
    # The link and its outline come into the view.
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), OUTLINE, whole) > 0, 15, step=0.3)
    signage.box.sendkey("OK")
    assert wait_until(lambda: web.gets("/far.htm"), 15)
    end(signage, run)


GREEN = (0, 255, 0)
PAGE_AREA = (100, 100, 400, 400)


def shows(signage, colour):
    return count_colour(signage.box.screenshot(osd=False), colour, PAGE_AREA) > 80000


def test_a_slow_page_overtaken_by_a_fast_one_stays_dropped(signage):
    browser_box(signage)
    web = web_server(signage, "location /slow/ { limit_rate 1k; }")
    web.put("start.htm", '<html><body><a href="slow/red.htm">slow</a> <a href="green.htm">fast</a></body></html>\n')
    # About ten seconds at 1 KB/s: the keys below reach the start page long
    # before the slow one could replace it, however loaded the machine is.
    web.put("slow/red.htm", '<html><body bgcolor="#FF0000">' + "<!-- padding -->" * 640 + "</body></html>\n")
    web.put("green.htm", '<html><body bgcolor="#00FF00">fast</body></html>\n')
    web.start()
    run = open_page(signage, web.url("start.htm"))
    run.wait_for(r"^trace \d+ blit \d+$")
    # The page starts focused on its first link.
    signage.box.sendkey("OK")
    run.wait_for("(?i)^hyperLink .*/slow/red\\.htm$")
    signage.box.sendkey(RIGHT)
    signage.box.sendkey("OK")
    assert wait_until(lambda: shows(signage, GREEN), 15, step=0.3)
    # The slow page's load ends afterwards (stopped, or dropped as stale);
    # the fast one stays.
    assert wait_until(lambda: web.gets("/slow/red.htm"), 40)
    assert shows(signage, GREEN)
    assert not [l for l in run.lines if l.startswith("trace ") and " fetch " in l and l.split()[1] == "3"]
    run.wait_for(r"^trace pending 0$")
    end(signage, run)


@pytest.mark.parametrize("error_page", [True, False], ids=["error page", "no error page"])
def test_a_refused_connection_shows_the_error_page(signage, error_page):
    """Without its error page the box shows an empty page after one try."""
    browser_box(signage)
    if error_page:
        error = signage.box.host("/error.htm")
        error.parent.mkdir(parents=True, exist_ok=True)
        error.write_text('<html><body bgcolor="#00FF00">error</body></html>\n')
    run = open_page(signage, f"http://127.0.0.1:{free_port()}/gone.htm")
    run.wait_for(r"^hyperLink file:///error\.htm$", timeout=20)
    if error_page:
        assert wait_until(lambda: shows(signage, GREEN), 15, step=0.3)
    else:
        run.wait_for(r"^trace status failed to load file:///error\.htm$")
        assert count_colour(signage.box.screenshot(osd=False), (255, 255, 255), PAGE_AREA) == 300 * 300
    run.wait_for(r"^trace pending 0$")
    assert len([l for l in run.lines if l == "hyperLink file:///error.htm"]) == 1
    end(signage, run)


def test_a_picture_file_without_a_known_extension_is_shown(signage):
    browser_box(signage)
    photo = signage.box.host("/x/photo.jpeg")
    photo.parent.mkdir(parents=True, exist_ok=True)
    photo.write_bytes(png(400, 400, GREEN))
    run = open_page(signage, "file:///x/photo.jpeg")
    assert wait_until(lambda: shows(signage, GREEN), 15, step=0.3)
    run.wait_for(r"^trace pending 0$")
    end(signage, run)


@pytest.mark.parametrize("size,shown", [(2097152, True), (2097153, False)])
def test_pages_up_to_two_mebibytes(signage, size, shown):
    browser_box(signage)
    web = web_server(signage)
    head, tail = "<html><body bgcolor=\"#00FF00\"><!-- ", " --></body></html>\n"
    web.put("big.htm", head + "x" * (size - len(head) - len(tail)) + tail)
    web.start()
    run = open_page(signage, web.url("big.htm"))
    run.wait_for(r"^trace pending 0$", timeout=30)
    assert wait_until(lambda: web.gets("/big.htm"), 10)
    if shown:
        run.wait_for(r"^trace \d+ fetch \d+$", timeout=30)
        assert wait_until(lambda: shows(signage, GREEN), 20, step=0.3)
    else:
        # The load ended at its headers: no page came.
        assert not [l for l in run.lines if re.match(r"^trace \d+ fetch ", l)]
        assert f"trace status too large memory, stop download {web.url('big.htm')}" in [l.lower() for l in run.lines]
    end(signage, run)


@pytest.mark.parametrize("href", ["file:///etc/passwd", "file:///run.update"])
def test_an_http_page_links_to_no_file(signage, href):
    browser_box(signage)
    web = web_server(signage)
    web.put("links.htm", f'<html><body><a href="{href}">box</a></body></html>\n')
    web.start()
    run = open_page(signage, web.url("links.htm"))
    run.wait_for(r"^trace \d+ blit \d+$")
    signage.box.sendkey("OK")
    run.wait_for("^" + re.escape(f"refused on an untrusted page: {href}") + "$")
    assert len([l for l in run.lines if l.startswith("hyperLink ")]) == 1
    end(signage, run)


def ink_span(shot, region):
    """The width of the dark ink (text on the default white page) in region."""
    width, _, rgba = shot
    x0, y0, x1, y1 = region
    columns = [x for x in range(x0, x1) for y in range(y0, y1)
               if sum(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]) < 200]
    return max(columns) - min(columns) + 1 if columns else 0


# (path, what it shows): the page's green, or the characters of the markup,
# eight glyphs wide (parsed, it would be one bold "x", a few pixels).
CONTENT_TYPES = [("big5", "green"), ("pic", "green"), ("markup", "text")]


@pytest.mark.parametrize("path,shown", CONTENT_TYPES, ids=[c[0] for c in CONTENT_TYPES])
def test_pages_by_content_type(signage, path, shown):
    """An HTML type in capitals with a charset is a page; a picture sent as
    text/plain is shown as a picture; markup sent as text/plain is shown as
    its characters."""
    browser_box(signage)
    web = web_server(signage, "location = /big5 { types {} default_type 'TEXT/HTML; charset=big5'; }\n"
                              "location = /pic { types {} default_type text/plain; }\n"
                              "location = /markup { types {} default_type text/plain; }")
    web.put("big5", '<html><body bgcolor="#00FF00">x</body></html>\n')
    web.put("pic", png(400, 400, GREEN))
    web.put("markup", "<b>x</b>\n")
    web.start()
    run = open_page(signage, web.url(path))
    run.wait_for(r"^trace \d+ fetch \d+$", timeout=20)
    if shown == "green":
        assert wait_until(lambda: shows(signage, GREEN), 15, step=0.3)
    else:
        assert wait_until(lambda: ink_span(signage.box.screenshot(osd=False), (0, 0, 400, 60)) > 20, 15, step=0.3)
    run.wait_for(r"^trace pending 0$")
    end(signage, run)


class ScriptedServer:
    """An HTTP peer on 127.0.0.1 that answers each path with what a test
    scripts byte for byte (a missing Content-Type, chunks, a dropped
    connection), which nginx cannot be made to send."""

    def __init__(self, routes):
        self.routes = routes
        self.requests = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def _accept(self):
        while not self.closing:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        with conn:
            conn.settimeout(scaled(30))
            request = b""
            try:
                while b"\r\n\r\n" not in request:
                    piece = conn.recv(4096)
                    if not piece:
                        return
                    request += piece
                path = request.split(b" ", 2)[1].decode().lstrip("/")
                self.requests.append(path)
                self.routes[path](conn)
            except OSError:
                pass  # the box hung up: what some rows want

    def remove(self):
        self.closing = True
        self.listener.close()


def answer(body, headers=""):
    """A whole answer with the given header lines (HTTP/1.0, the client's own)."""
    data = body.encode() if isinstance(body, str) else body
    return lambda conn: conn.sendall(f"HTTP/1.0 200 OK\r\n{headers}Content-Length: {len(data)}\r\n\r\n".encode()
                                     + data)


def chunked(size, piece=65536):
    """A text/html answer of size bytes in chunks, though the box asks with
    HTTP/1.0: no length to refuse it by before it comes."""
    def send(conn):
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n")
        left = size
        while left:
            n = min(piece, left)
            conn.sendall(b"%x\r\n" % n + b"x" * n + b"\r\n")
            left -= n
        conn.sendall(b"0\r\n\r\n")
    return send


def start_page(web, links, extra=""):
    web.put("start.htm", "<html><body>" + " ".join(f'<a href="{u}">link</a>' for u in links) + extra
            + "</body></html>\n")


def test_an_answer_without_content_type_holding_html_is_a_page(signage):
    browser_box(signage)
    peer = ScriptedServer({"doc": answer('<html>\n<body bgcolor="#00FF00">x</body></html>\n')})
    signage.servers.append(peer)
    run = open_page(signage, peer.url("doc"))
    assert wait_until(lambda: shows(signage, GREEN), 20, step=0.3)
    run.wait_for(r"^trace pending 0$")
    end(signage, run)


def test_an_answer_without_content_type_of_other_bytes_leaves_another_clients_fetch(signage):
    """The refusal ends only its own load: the signage player's channel
    list, which comes a byte at a time through the same loader, goes on."""
    list_started, refused, outcome = threading.Event(), threading.Event(), {}
    body = ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n<!--' + "x" * 2000 + '-->\n</ylm>\n').encode()

    def slow_list(conn):
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % len(body))
        list_started.set()
        sent, after = 0, 0
        try:
            # Byte by byte until the refusal was shown and a second beyond.
            while after < 10 and sent < len(body) - 1:
                conn.sendall(body[sent:sent + 1])
                sent += 1
                after += refused.is_set()
                time.sleep(0.1)
            conn.sendall(body[sent:])
            outcome["done"] = True
        except OSError:
            outcome["done"] = False
            raise

    def doc(conn):
        list_started.wait(scaled(30))
        answer("just some words\n")(conn)

    peer = ScriptedServer({"list.ylm": slow_list, "doc": doc})
    signage.servers.append(peer)
    browser_box(signage)
    signage.settings(boot_program="1", epgurl=peer.url("list.ylm"))
    run = signage.start(f"box,invoke:{peer.url('doc')}", QJNBOX_TRACE="1")
    run.wait_for(r"^trace status content type not support$", timeout=40)
    assert "done" not in outcome
    refused.set()
    assert wait_until(lambda: "done" in outcome, 40)
    assert outcome["done"]
    assert not [l for l in run.lines if l.startswith("hyperLink ") and "error.htm" in l]
    signage.box.sendkey(POWER)
    assert run.finish(timeout=30) == 0


def test_a_chunked_page_above_two_mebibytes_is_stopped(signage):
    browser_box(signage)
    peer = ScriptedServer({"big.htm": chunked(2097153)})
    signage.servers.append(peer)
    run = open_page(signage, peer.url("big.htm"))
    run.wait_for("(?i)^" + re.escape(f"trace status too large memory, stop download {peer.url('big.htm')}") + "$",
                 timeout=30)
    run.wait_for(r"^trace pending 0$")
    assert not [l for l in run.lines if re.match(r"^trace \d+ fetch ", l)]
    end(signage, run)


def test_a_dropped_connection_overtaken_by_a_fast_page(signage):
    """The server drops the first load's connection mid-answer 2 s after it
    came, once the fast page is up: the first load was stopped by the
    second, or its failure is stale; either way the fast page stays."""
    browser_box(signage)
    overtaken, outcome = threading.Event(), {}

    def drop(conn):
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n<html><body>")
        time.sleep(2)
        overtaken.wait(scaled(40))
        # Whether the box hung up first: then no failure can come.
        conn.setblocking(False)
        try:
            outcome["box hung up"] = conn.recv(1) == b""
        except BlockingIOError:
            outcome["box hung up"] = False
        except OSError:
            outcome["box hung up"] = True

    peer = ScriptedServer({"drop.htm": drop})
    signage.servers.append(peer)
    web = web_server(signage)
    start_page(web, [peer.url("drop.htm"), "green.htm"])
    web.put("green.htm", '<html><body bgcolor="#00FF00">fast</body></html>\n')
    web.start()
    run = open_page(signage, web.url("start.htm"))
    run.wait_for(r"^trace \d+ blit \d+$")
    signage.box.sendkey("OK")
    assert wait_until(lambda: "drop.htm" in peer.requests, 15)
    signage.box.sendkey(RIGHT, "OK")
    assert wait_until(lambda: shows(signage, GREEN), 20, step=0.3)
    overtaken.set()
    assert wait_until(lambda: "box hung up" in outcome, 20)
    if not outcome["box hung up"]:
        run.wait_for(r"^stale result dropped \d+$", timeout=20)
    assert shows(signage, GREEN)
    assert not [l for l in run.lines if l.startswith("hyperLink ") and "error.htm" in l]
    run.wait_for(r"^trace pending 0$")
    end(signage, run)
