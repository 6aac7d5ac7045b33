"""Page scripts in the real qjnbox at 1280x720: what they draw (innerHTML,
timers, style colours), the values the host objects give (sent back to
nginx through location.href), and the deadline that stops endless scripts
while the box goes on taking keys."""
import contextlib
import os
import re
import subprocess
import sys
import time
from urllib.parse import parse_qsl, urlsplit

import pytest

from conftest import SIGNAGE_SCREEN, Running, scaled, wait_until
from test_page_road import browser_box, count_colour, end, open_page, web_server

GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
MAGENTA = (255, 0, 255)
RED = (255, 0, 0)
OUTLINE = (0xFF, 0xFF, 0x80)
RIGHT = "sym 0xF001"
PAGE_AREA = (0, 0, 640, 200)
BIG = '<font size=7><b>MMMMMMMM</b></font>'


def coloured(colour):
    return f'<b style="color:#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}">{BIG}</b>'


def script_page(script, body):
    """A page whose head script defines go(), which the body's onload runs."""
    return (f"<html><head><script>\nfunction go() {{\n{script}\n}}\n</script></head>"
            f"<body onload='go()'>{body}</body></html>\n")


DRAWN = [
    # (name, script of go(), body, colour that must show)
    ("innerHTML", f"document.d.innerHTML = '{coloured(GREEN)}';", "<div id=d>old</div>", GREEN),
    ("setTimeout text", f"later = '{coloured(BLUE)}'; setTimeout('document.d.innerHTML = later', 100);",
     "<div id=d>old</div>", BLUE),
    ("setTimeout function", f"setTimeout(function () {{ document.d.innerHTML = '{coloured(MAGENTA)}'; }}, 100);",
     "<div id=d>old</div>", MAGENTA),
    ("style colour at once", "document.d.style.color = '#ff0000';", f"<div id=d style='color:#0000ff'>{BIG}</div>",
     RED),
]


@pytest.mark.parametrize("name,script,body,colour", DRAWN, ids=[d[0] for d in DRAWN])
def test_scripts_change_what_is_drawn(signage, name, script, body, colour):
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", script_page(script, body))
    web.start()
    run = open_page(signage, web.url("p.htm"))
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), colour, PAGE_AREA) >= 40, 20,
                      step=0.3), name
    end(signage, run)


def query_of(request):
    """The query of a logged request line as a dict (empty values kept)."""
    return dict(parse_qsl(urlsplit(request.split()[1]).query, keep_blank_values=True))


def sent(web, path):
    """The queries of the requests for path, in order."""
    return [query_of(r[0]) for r in web.requests() if urlsplit(r[0].split()[1]).path == path]


def box_shown(signage):
    """A script box is up over a blank white page."""
    width, _, rgba = signage.box.screenshot(osd=False)
    marked = 0
    for y in range(0, 700, 4):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        marked += sum(1 for x in range(0, len(row), 16) if min(row[x], row[x + 1], row[x + 2]) < 200)
    return marked > 100


def tab_in_box(signage):
    """Presses Tab until the box shows it took it: a Tab that reaches the
    page before the box has the keys changes nothing there (the pages have
    nothing to focus)."""
    for _ in range(5):
        before = signage.box.screenshot(osd=False)
        signage.box.sendkey("TAB")
        if wait_until(lambda: signage.box.screenshot(osd=False) != before, 5, step=0.3):
            return True
    return False


VALUES = {
    # name in the query: what the page's script sent
    "write": "undefined",
    "all": "true",
    "nope": "null",
    "noarg": "undefined",
    "wdoc": "true",
    "wloc": "true",
    "ww": "undefined",
    "self": "undefined",
    "nav": "undefined",
    # The field by its id and through its form: two objects, both set it.
    "field": "false-b-c",
    "st0": "-1",
    "st5": "-1",
}

VALUES_SCRIPT = """
var v = {};
v.write = typeof document.write;
v.all = document.all.x === document.getElementById('X');
v.nope = document.getElementById('nope');
v.noarg = document.getElementById();
v.wdoc = window.document === document;
v.wloc = window.location === location;
v.ww = typeof window.window;
v.self = typeof self;
v.nav = typeof navigator;
v.field = (document.i === document.f.q) + '-' + (document.i.value = 'b', document.f.q.value) + '-' +
          (document.f.q.value = 'c', document.i.value);
v.st0 = setTimeout();
v.st5 = setTimeout('x', -5);
clearTimeout('a');
leftover = 'here';
var q = [];
for (var k in v) q.push(k + '=' + v[k]);
location.href = 'http://127.0.0.1:PORT/b.htm?' + q.join('&');
"""


def test_host_objects_send_their_values(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("a.htm", script_page(VALUES_SCRIPT.replace("PORT", str(web.port)),
                                 "<div id=x>x</div><form name=f><input type=text id=i name=q value=a></form>"))
    # The next page: a name the first one defined is gone; confirm answered
    # with Tab and OK (on "CANCEL") gives false.
    web.put("b.htm", script_page(f"location.href = 'http://127.0.0.1:{web.port}/c.htm?leftover=' + typeof leftover"
                                 " + '&confirm=' + confirm('sure?');", ""))
    # A cancelled prompt gives "".
    web.put("c.htm", script_page(f"location.href = 'http://127.0.0.1:{web.port}/r?prompt=' + prompt('name', 'x');",
                                 ""))
    web.start()
    run = open_page(signage, web.url("a.htm"))
    assert wait_until(lambda: sent(web, "/b.htm"), 20)
    assert sent(web, "/b.htm")[0] == VALUES
    run.wait_for(r"^ClearTimeout -1$")
    assert wait_until(lambda: box_shown(signage), 20, step=0.3)
    # Tab moves the box's focus to "CANCEL".
    assert tab_in_box(signage)
    signage.box.sendkey("OK")
    assert wait_until(lambda: sent(web, "/c.htm"), 20)
    assert sent(web, "/c.htm")[0] == {"leftover": "undefined", "confirm": "false"}
    assert wait_until(lambda: box_shown(signage), 20, step=0.3)
    # From the text field over "OK" to "Cancel".
    assert tab_in_box(signage)
    assert tab_in_box(signage)
    signage.box.sendkey("OK")
    assert wait_until(lambda: sent(web, "/r"), 20)
    assert sent(web, "/r")[0] == {"prompt": ""}
    end(signage, run)


def open_with_deadline(signage, url, seconds="2"):
    """The page opened in a box whose scripts get `seconds` each."""
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1",
                  QJNBOX_SCRIPT_SECONDS=seconds)
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", timeout=60)
    return run


LINKS = '<a href="a1.htm">one</a> <a href="a2.htm">two</a>'
ENDLESS = [
    ("in the page", "while (1);"),
    ("in a timer", "setTimeout('while (1);', 100);"),
]


@pytest.mark.parametrize("name,script", ENDLESS, ids=[e[0] for e in ENDLESS])
def test_endless_scripts_stop_and_keys_still_move_the_focus(signage, name, script):
    browser_box(signage)
    web = web_server(signage)
    web.put("loop.htm", script_page(script, LINKS))
    web.start()
    # An endless loop takes all its time: what is looked at is that it
    # stops and the keys work on, not when.
    run = open_with_deadline(signage, web.url("loop.htm"), seconds="0.5")
    run.wait_for(r"^script stopped$", timeout=30)
    signage.box.sendkey(RIGHT)
    assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), OUTLINE, (0, 0, 400, 60)) > 0, 15,
                      step=0.3)
    end(signage, run)


STALE_AND_RECURSION = """
var e = document.d, s = e.style, f = document.f.q;
document.o.innerHTML = 'gone';
e.focus(); s.color = '#ff0000'; f.focus(); f.value = 'x';
var m = 'none';
try { (function r() { r(); })(); } catch (x) { m = x.message; }
location.href = 'http://127.0.0.1:PORT/r?stale=quiet&m=' + m;
"""


def test_recursion_is_an_error_and_stale_objects_are_quiet(signage):
    browser_box(signage)
    web = web_server(signage)
    # The head's own script recurses without a catch: it ends, the page goes on.
    web.put("p.htm", "<html><head><script>(function r() { r(); })();</script>"
            f"<script>\nfunction go() {{\n{STALE_AND_RECURSION.replace('PORT', str(web.port))}\n}}\n</script></head>"
            "<body onload='go()'><div id=o><div id=d style='color:#0000ff'>d</div>"
            "<form name=f><input type=text name=q value=v></form></div></body></html>\n")
    web.start()
    run = open_with_deadline(signage, web.url("p.htm"))
    assert wait_until(lambda: sent(web, "/r"), 30)
    assert sent(web, "/r")[0] == {"stale": "quiet", "m": "too much recursion"}
    end(signage, run)


def test_the_clock_stops_while_an_alert_waits(signage):
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", script_page(
        "function busy(ms) { var t = Date.now(); while (Date.now() - t < ms); }\n"
        f"busy(1000); alert('wait'); busy(500); location.href = 'http://127.0.0.1:{web.port}/r?done=1';", ""))
    web.start()
    run = open_with_deadline(signage, web.url("p.htm"))
    assert wait_until(lambda: box_shown(signage), 30, step=0.3)
    # Answered after 2 s: 3.5 s in all, 1.5 s of script time.
    time.sleep(2)
    signage.box.sendkey("OK")
    assert wait_until(lambda: sent(web, "/r"), 30)
    assert sent(web, "/r")[0] == {"done": "1"}
    assert "script stopped" not in run.lines
    end(signage, run)


TIMED = """
var n = 0, t0 = Date.now();
function f() {
  if (++n < 20) { setTimeout(f, 100); return; }
  location.href = 'http://127.0.0.1:PORT/done?ms=' + (Date.now() - t0);
}
setTimeout(f, 100);
"""


def red_left_edge(signage, region):
    """The leftmost column of the marquee's red text in region, or None."""
    width, _, rgba = signage.box.screenshot(osd=False)
    x0, y0, x1, y1 = region
    found = None
    for y in range(y0, y1, 2):
        for x in range(x0, x1):
            at = (y * width + x) * 4
            if rgba[at] > 200 and rgba[at + 1] < 60 and rgba[at + 2] < 60 and (found is None or x < found):
                found = x
                break
    return found


def test_timers_fire_at_their_own_period_while_no_key_is_pressed(signage):
    """Twenty timers of 100 ms one after another take about two seconds (a
    main loop that waited a second for a key before each timer took twenty),
    and a marquee of scrollamount 6 steps every 85 ms, about 70 pixels a
    second, where it moved 6."""
    browser_box(signage)
    web = web_server(signage)
    web.put("t.htm", script_page(TIMED.replace("PORT", str(web.port)),
                                 f"<marquee scrollamount=6><b style='color:#ff0000'>{BIG}</b></marquee>"))
    web.start()
    run = open_page(signage, web.url("t.htm"))
    assert wait_until(lambda: sent(web, "/done"), 60)
    assert int(sent(web, "/done")[0]["ms"]) < 10000
    end(signage, run)

    web.put("m.htm", f"<html><body><marquee scrollamount=6><b style='color:#ff0000'>{BIG}</b></marquee>"
                     "</body></html>\n")
    run = open_page(signage, web.url("m.htm"))
    band = (0, 0, 1280, 120)
    assert wait_until(lambda: red_left_edge(signage, band) is not None, 20, step=0.3)

    def window():
        first, t_first = red_left_edge(signage, band), time.monotonic()
        time.sleep(2)
        second, t_second = red_left_edge(signage, band), time.monotonic()
        assert first is not None and second is not None
        return first, second, (first - second) / (t_second - t_first)
    # A step every second timer tick moved it about 37 pixels a second in
    # every window; a busy machine may hold the box back in one of them, so
    # the fastest of up to three counts.
    windows = [window()]
    while windows[-1][2] <= 55 and len(windows) < 3:
        windows.append(window())
    assert max(speed for _, _, speed in windows) > 55, windows
    end(signage, run)


# A chain of 100 ms timers, each rewriting a DIV before it takes the next
# one (its timer is released before it runs): 30 runs, then the next page
# with the time they took.
CHAIN = """
var n = 0, t0 = 0;
function t() {
  document.d.innerHTML = '<b>run ' + n + ' of 30</b>';
  if (++n < 30) { setTimeout("t()", 100); return; }
  location.href = 'NEXT?ms=' + (Date.now() - t0);
}
"""


def chain_page(next_url, beside=""):
    return (f"<html><head><script>{CHAIN.replace('NEXT', next_url)}</script></head>"
            f"<body onload='t0 = Date.now(); setTimeout(\"t()\", 100)'><div id=d>old</div>{beside}</body></html>\n")


@contextlib.contextmanager
def cpu_load(busy):
    """As many busy processes as half the cores, while the block runs."""
    spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(busy)]
    try:
        yield
    finally:
        for p in spinners:
            p.kill()
        for p in spinners:
            p.wait(timeout=scaled(10))


@pytest.mark.parametrize("busy", [0, max(2, (os.cpu_count() or 2) // 2)], ids=["idle", "busy"])
def test_a_timer_chain_with_nothing_beside_it_runs_at_its_period(signage, busy):
    """The chain on a page with no other timer runs at about its period,
    idle and beside busy processes; before, a timer taken while the main
    loop waited a second for a key fired at that wait's end (31 to 47 runs
    in 10 s), and 30 runs took 4.7 to 5.6 s here."""
    browser_box(signage)
    web = web_server(signage)
    web.put("bare.htm", chain_page(web.url("marquee.htm")))
    web.put("marquee.htm", chain_page(web.url("done"), "<marquee scrollamount=6>beside</marquee>"))
    web.start()
    with cpu_load(busy):
        run = open_page(signage, web.url("bare.htm"))
        assert wait_until(lambda: sent(web, "/done"), 120, step=0.3)
    bare, beside = int(sent(web, "/marquee.htm")[0]["ms"]), int(sent(web, "/done")[0]["ms"])
    # 29 periods of 100 ms take about 3 s; a slower box may take longer, but
    # then the chain beside the marquee does too. The margin holds a loaded
    # machine's stalls and stays below the fault's 4.7 s (1.5 times).
    assert bare < max(4300, beside * 13 // 10), (bare, beside)
    end(signage, run)


# Promise reactions and async functions: each puts what it got in `got`, and
# a timer, which runs after the reactions, sends it.
PROMISES = """
var got = [];
Promise.resolve(1).then(function (v) { got.push('then' + v); });
new Promise(function (ok) { ok(2); }).then(function (v) { got.push('new' + v); });
(async function () { await 1; got.push('async'); })();
Promise.all([1, Promise.resolve(2)]).then(function (v) { got.push('all' + v.join('')); });
Promise.resolve("got.push('eval')").then(function (v) { eval(v); });
setTimeout(function () { location.href = 'http://127.0.0.1:PORT/r?got=' + got.sort().join(','); }, 300);
"""
PROMISE_PLACES = ["in the page", "in an inline frame"]


@pytest.mark.parametrize("place", PROMISE_PLACES)
def test_promise_reactions_and_async_functions_run(signage, place):
    browser_box(signage)
    web = web_server(signage)
    script = f"<script>{PROMISES.replace('PORT', str(web.port))}</script>"
    web.put("f.htm", f"<html><body>{script}</body></html>\n")
    web.put("p.htm", f"<html><body>{script if place == 'in the page' else '<iframe src=f.htm></iframe>'}"
            "</body></html>\n")
    web.start()
    run = open_page(signage, web.url("p.htm"))
    assert wait_until(lambda: sent(web, "/r"), 30), place
    assert sent(web, "/r")[0] == {"got": "all12,async,eval,new2,then1"}
    end(signage, run)


def test_a_frame_removed_before_its_reactions_run(signage):
    """The frame's reaction waits for the end of its run, held in an alert;
    the top page's timer removes the frame meanwhile: the reaction goes
    unrun and the box goes on."""
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", "<html><body><script>setTimeout(function () { Promise.resolve().then(function () {"
            f" location.href = 'http://127.0.0.1:{web.port}/r?ran=reaction'; }}); alert('wait'); }}, 100);</script>"
            "</body></html>\n")
    # The alert comes within 8 s, as many more as the machine is busy.
    web.put("p.htm", "<html><body><img id=pic src=none.png width=4 height=4><div id=d>"
            "<iframe src=f.htm frameborder=0></iframe></div><script>setTimeout(function () {"
            f" document.d.innerHTML = 'gone'; document.pic.src = 'http://127.0.0.1:{web.port}/removed.png'; }},"
            f" {scaled(8000):.0f});"
            "</script></body></html>\n")
    web.start()
    run = open_page(signage, web.url("p.htm"))
    assert wait_until(lambda: box_shown(signage), 30, step=0.3)
    assert not web.gets("/removed.png"), "the frame went before its alert came"
    assert wait_until(lambda: web.gets("/removed.png"), 30, step=0.3)
    signage.box.sendkey("OK")
    # The reaction, had it run, would have come right after the alert: 2 s
    # (as many more as the machine is busy) for it to show.
    time.sleep(scaled(2))
    assert not sent(web, "/r")
    assert run.proc.poll() is None
    end(signage, run)


# A location a script sets to a "javascript:" address runs its text in the
# page that set it.
SCRIPT_ADDRESSES = [
    # (name, script of go(), the step sent)
    ("set by the page", "location.href = 'javascript:step(1)';", "1"),
    ("set by a timer, prefix in capitals", "setTimeout(\"location.href = 'JavaScript:step(2)'\", 100);", "2"),
]


@pytest.mark.parametrize("name,script,step", SCRIPT_ADDRESSES, ids=[a[0] for a in SCRIPT_ADDRESSES])
def test_a_script_address_set_as_the_location_runs(signage, name, script, step):
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", script_page(
        f"step = function (n) {{ location.href = 'http://127.0.0.1:{web.port}/r?step=' + n; }};\n{script}", ""))
    web.start()
    run = open_page(signage, web.url("p.htm"))
    assert wait_until(lambda: sent(web, "/r"), 30), name
    assert sent(web, "/r")[0] == {"step": step}
    end(signage, run)
