"""Pages that change their pictures for as long as they run, in the real
qjnbox at 1280x720: a picture at a new address at every step (markup a
timer writes again, or a source it sets), served at once or a second late,
holds the page a few pictures' worth of its memory bound; a picture the
markup names again is fetched once; failed addresses of such a page do not
pile up."""
import os
import re
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest

from conftest import wait_until
from test_page_road import browser_box, count_colour, end, open_page, png

PICTURE = 640 * 480 * 4  # what one decoded 640x480 picture holds
COLOURS = [(220, 30, 30), (30, 200, 30), (30, 30, 220), (220, 200, 30)]
# 60 s of steps as the issue was met; fewer show the growth as clearly.
STEPS = int(os.environ.get("QJN_PICTURE_STEPS", "60"))
BOUND_LINE = re.compile(r"(?i)^page memory bound reached, not shown: ")


class PictureServer:
    """An HTTP server on 127.0.0.1 that answers /pic/N.png with a 640x480
    PNG (colour N mod 4), each answer `delay` seconds late; other paths from
    what a test put, 404 otherwise. It counts the GETs of each path."""

    def __init__(self, delay=0.0, pictures=None):
        self.delay = delay
        self.pictures = pictures or [png(640, 480, c) for c in COLOURS]
        self.files = {}
        self.gets = {}
        self.lock = threading.Lock()
        owner = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path
                with owner.lock:
                    owner.gets[path] = owner.gets.get(path, 0) + 1
                body, kind = owner.answer(path)
                if body is None:
                    self.send_error(404)
                    return
                if kind.startswith("image/") and owner.delay:
                    time.sleep(owner.delay)
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def answer(self, path):
        found = re.match(r"^/pic/(\d+)\.png$", path)
        if found:
            return self.pictures[int(found.group(1)) % len(self.pictures)], "image/png"
        if path in self.files:
            return self.files[path]
        return None, ""

    def put(self, path, body, kind="text/html"):
        self.files[path] = (body.encode() if isinstance(body, str) else body, kind)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def count(self, path):
        with self.lock:
            return self.gets.get(path, 0)

    def remove(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def serve(signage, delay=0.0):
    web = PictureServer(delay)
    signage.servers.append(web)
    return web


def traced(run, what):
    """The values of the trace lines `trace <xct> what <n>` so far."""
    return [int(l.split()[3]) for l in list(run.lines) if re.match(rf"^trace \d+ {what} \d+$", l)]


# The timer's step: the markup holding the picture written again, or the
# picture's source set.
WAYS = {
    "markup": ('<span id=s><img src="pic/0.png" width=640 height=480></span>',
               "document.getElementById('s').innerHTML = '<img src=\"pic/' + n + '.png\" width=640 height=480>';"),
    "source": ('<img id=i src="pic/0.png" width=640 height=480>',
               "document.getElementById('i').src = 'pic/' + n + '.png';"),
}


def stepping_page(way, steps, every):
    body, change = WAYS[way]
    script = (f"var n = 0; function step() {{ n++; {change} document.getElementById('t').innerHTML = 'step ' + n;"
              f" if (n < {steps}) setTimeout(step, {every}); }} setTimeout(step, {every});")
    return f"<html><body><p id=t>step 0</p>{body}<script>{script}</script></body></html>\n"


@pytest.mark.parametrize("delay", [0.0, 1.0], ids=["served at once", "served 1 s late"])
@pytest.mark.parametrize("way", list(WAYS))
def test_a_new_picture_every_300_ms_holds_a_few(signage, way, delay):
    """Before, a picture whose element went while it came (and, set as a
    source, any picture replaced) stayed decoded with the page: its counted
    memory grew a picture a step until the bound left every picture out."""
    browser_box(signage)
    web = serve(signage, delay)
    web.put("/page.htm", stepping_page(way, STEPS, 300))
    run = open_page(signage, web.url("/page.htm"))
    last = f"/pic/{STEPS}.png"
    assert wait_until(lambda: web.count(last), 60 + STEPS * 2), "the timer never ended"
    colour = COLOURS[STEPS % len(COLOURS)]
    # The last picture is shown, in place of the picture before it.
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), colour, (0, 40, 640, 480)) > 100000,
                      60, step=0.5), "the last picture is not shown"
    memory, held = traced(run, "pagememory"), traced(run, "pictureset")
    print(f"{way}, {delay} s late: page memory {min(memory) >> 20} to {max(memory) >> 20} MiB, "
          f"at most {max(held)} pictures in its set, {len(memory)} loads ended")
    assert not [l for l in run.lines if BOUND_LINE.search(l)]
    assert max(memory) - min(memory) <= 8 * PICTURE, (min(memory), max(memory))
    assert max(held) <= 8, held
    # Each address asked for once.
    fetched = [web.count(f"/pic/{i}.png") for i in range(STEPS + 1)]
    assert fetched == [1] * (STEPS + 1), fetched
    end(signage, run)


# Pictures that came, in markup a timer writes anew every 100 ms: an icon
# served at once, one served a second late, and a picture the page shows
# beside the markup too (its other element stays). Each is fetched once, and
# a picture at a new address after the last step is still fetched and shown.
ICONS_TICKS = 60
ICONS = ('<img src="icon.png" width=16 height=16><img src="pic/1.png" width=64 height=48>'
         '<img src="shared.png" width=16 height=16>')


def test_pictures_in_markup_written_again_are_fetched_once(signage):
    browser_box(signage)
    web = PictureServer()
    signage.servers.append(web)
    icon = png(16, 16, (200, 0, 200))
    web.put("/icon.png", icon, "image/png")
    web.put("/shared.png", icon, "image/png")
    web.put("/last.png", png(64, 64, (0, 200, 200)), "image/png")
    # pic/1.png: the server's pictures are at once; this one is slow.
    slow = PictureServer(delay=1.0)
    signage.servers.append(slow)
    page = ICONS.replace("pic/1.png", slow.url("/pic/1.png"))
    script = (f"var n = 0; function tick() {{ document.getElementById('s').innerHTML = '{page}';"
              f" if (++n < {ICONS_TICKS}) {{ setTimeout(tick, 100); return; }}"
              " document.getElementById('last').src = 'last.png'; } setTimeout(tick, 100);")
    web.put("/page.htm", f"<html><body><img src=shared.png width=16 height=16><span id=s>{page}</span>"
            f"<br><img id=last width=64 height=64><script>{script}</script></body></html>\n")
    run = open_page(signage, web.url("/page.htm"))
    assert wait_until(lambda: web.count("/last.png"), 60), "the timer never ended"
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), (0, 200, 200), (0, 0, 400, 200)) > 3000,
                      30, step=0.5), "the picture after the last step is not shown"
    counts = {"/icon.png": web.count("/icon.png"), "/shared.png": web.count("/shared.png"),
              "late": slow.count("/pic/1.png"), "/last.png": web.count("/last.png")}
    assert counts == {"/icon.png": 1, "/shared.png": 1, "late": 1, "/last.png": 1}, counts
    # The pictures that stay in the markup are shown.
    assert count_colour(signage.box.screenshot(osd=False), (200, 0, 200), (0, 0, 400, 200)) >= 3 * 200
    end(signage, run)


def test_failed_addresses_of_a_page_do_not_pile_up(signage):
    """A new missing address every 20 ms for 10 s: before, each stayed as a
    record of the page set (every picture registered searched them all); now
    only the last ones stay, and a missing address named again while it is
    among them is not asked for again."""
    browser_box(signage)
    web = serve(signage)
    steps = 500
    script = ("var n = 0; function step() { n++;"
              " document.getElementById('s').innerHTML = '<img src=\"gone/' + n + '.png\" width=20 height=20>"
              "<img src=\"gone/again.png\" width=20 height=20>';"
              f" if (n < {steps}) setTimeout(step, 20); else document.getElementById('last').src = 'pic/1.png'; }}"
              " setTimeout(step, 20);")
    web.put("/page.htm", f"<html><body><span id=s></span><img id=last width=640 height=480>"
            f"<script>{script}</script></body></html>\n")
    run = open_page(signage, web.url("/page.htm"))
    assert wait_until(lambda: web.count("/pic/1.png"), 120), "the timer never ended"
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), COLOURS[1], (0, 0, 640, 480)) > 100000,
                      60, step=0.5), "the picture after the last step is not shown"
    held = traced(run, "pictureset")
    print(f"{steps} missing addresses: at most {max(held)} pictures in the page set")
    assert max(held) <= 128 + 8, max(held)
    assert web.count("/gone/again.png") == 1
    assert web.count(f"/gone/{steps}.png") == 1
    end(signage, run)
