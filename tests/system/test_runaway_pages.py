"""Hostile pages in the real qjnbox at 1280x720: floating marquees nested
thirty deep lay out at once, pages of a few floats that once held the layout
in a loop lay out (F1 gives the screen back), a script held in a loop of
message boxes ends on F1 or the exit message, scripts past their memory
bounds stop with a line that says which, deep JSON is refused at once,
pictures and frames past the page's memory bound are left out with a line
each, a page that posts to its view in a loop leaves F1 and the exit
message their place, and texts a script hands the box that are longer than
any page needs (a field's value, an address, a timer's text) are refused
with an error the script catches, in a page and in its frame, as are
fields past the page's memory bound; each time the box goes on taking keys
and POWER ends it in its usual time."""
import re
import struct
import subprocess
import time
import zlib
from pathlib import Path
from urllib.parse import unquote, urlsplit

import pytest

from conftest import scaled, wait_until
from test_frames_history import gets, gets_prefix
from test_page_memory import CODE_PAGES, peak_kib, sanitized
from test_page_road import browser_box, count_colour, end, open_page, png, web_server
from test_page_scripts import LINKS, OUTLINE, RIGHT, box_shown, script_page

F1 = "sym 0xF012"
NESTED_MARQUEES = 30


def keys_answer(signage):
    """RIGHT puts the focus outline on the page's first link."""
    signage.box.sendkey(RIGHT)
    return wait_until(lambda: count_colour(signage.box.screenshot(osd=False), OUTLINE, (0, 0, 400, 60)) > 0, 20,
                      step=0.3)


def test_nested_floating_marquees_lay_out_at_once(signage):
    browser_box(signage)
    web = web_server(signage)
    # A word before each inner marquee: the inner float waits for the next
    # line of its parent's content.
    nested = "<marquee style='float:left' width=20>a " * NESTED_MARQUEES + "</marquee>" * NESTED_MARQUEES
    web.put("m.htm", f"<html><body>{LINKS}{nested}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("m.htm"))
    assert keys_answer(signage)
    end(signage, run)


def marquees_after_text(side):
    inner = f"<marquee align={side}>"
    return f"<marquee>a{inner}b</marquee>c{inner}d</marquee></marquee>"


PICTURES_BESIDE_FLOATS = ('<div style="width:300px"><img align=right>t<img border=200% align=right>t'
                          '<img style="float:left;width:30px">t<img style="float:left;width:30px">t</div>')
FLOAT_PAGES = [
    # (name, {file: body}); the box opens f.htm, whose links come first
    ("marquees after text", {"f.htm": marquees_after_text("right")}),
    ("marquees in an inline frame", {"f.htm": '<iframe src="in.htm" width=160 height=120></iframe>',
                                     "in.htm": marquees_after_text("left")}),
    ("pictures beside floats", {"f.htm": PICTURES_BESIDE_FLOATS}),
]


@pytest.mark.parametrize("name,files", FLOAT_PAGES, ids=[p[0] for p in FLOAT_PAGES])
def test_pages_of_a_few_floats_lay_out_and_f1_gives_the_screen_back(signage, name, files):
    browser_box(signage)
    web = web_server(signage)
    for file, body in files.items():
        web.put(file, f"<html><body>{LINKS if file == 'f.htm' else ''}{body}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("f.htm"))
    if "in.htm" in files:
        # The frame's page fetched and laid out; the frame takes the arrow
        # keys, so F1 below is the keys' test.
        assert wait_until(lambda: gets(web, "/in.htm"), 20, step=0.3), name
        run.wait_for(r"^trace pending 0$", timeout=30)
    else:
        assert keys_answer(signage), name
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 0 0 0 0$", timeout=20)
    end(signage, run)


BOX_LOOPS = [
    # (name, script of go(), key that leaves the box)
    ("alert left by F1", "for (;;) alert('again');", F1),
    ("confirm left by the exit message", "while (true) confirm('again?');", "POWER"),
]


@pytest.mark.parametrize("name,script,key", BOX_LOOPS, ids=[b[0] for b in BOX_LOOPS])
def test_a_loop_of_message_boxes_ends_on_f1_or_the_exit_message(signage, name, script, key):
    browser_box(signage)
    web = web_server(signage)
    web.put("b.htm", script_page(script, LINKS))
    web.start()
    run = open_page(signage, web.url("b.htm"))
    assert wait_until(lambda: box_shown(signage), 30, step=0.3), name
    if key == "POWER":
        end(signage, run)
    else:
        signage.box.sendkey(key)
    run.wait_for(r"^script stopped: its box was left$", timeout=20)
    if key != "POWER":
        end(signage, run)
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1


# 2 MB of text that does not compress, in `c`.
RANDOM_TEXT = "var c = '/*'; while (c.length < 2e6) c += Math.random().toString(36).slice(2);"
BOMBS = [
    # (name, script of go(), the line that stops it)
    ("array", "var a = [1]; for (;;) a = a.concat(a);", "memory above 64 MiB"),
    ("array buffers", "var k = []; for (var i = 0; i < 48; ++i) k.push(new ArrayBuffer(16 << 20));",
     "memory above 64 MiB"),
    ("strings", "var t = new Array(1 << 20).join('x'), s = []; for (var i = 0; ; ++i) s.push((t + i).toUpperCase());",
     "memory above 64 MiB"),
    ("inserted markup", "var m = '<b>' + new Array(900000).join('x') + '</b>';"
     " for (var i = 0; i < 5; ++i) document.getElementById('d' + i).innerHTML = m;", "inserted markup above 2 MiB"),
    # Typed arrays made in pieces hold their contents beside the engine's heap.
    ("400 typed arrays of 1 MB", "var k = []; for (var i = 0; i < 400; ++i) k.push(new Uint8Array(1e6).fill(1));",
     "memory above 64 MiB"),
    ("1500 typed arrays of 1 MiB", "var k = []; for (var i = 0; i < 1500; ++i) k.push(new Uint8Array(1 << 20).fill(1));",
     "memory above 64 MiB"),
    # The code a page keeps counts: its texts and what the engine compiled.
    # The texts do not compress (the engine keeps a compressed copy of a
    # function's text: 2 MB of one letter would hold next to nothing).
    ("functions made by a timer", RANDOM_TEXT + " var k = []; c += '*/ return k;';"
     " function t() { k.push(new Function(c + k.length), new Function(c + ' ' + k.length)); setTimeout(t, 100); } t();",
     "memory above 64 MiB"),
    ("functions made by eval", RANDOM_TEXT + " var k = []; c += '*/ (function () { return k; })';"
     " for (var i = 0; ; ++i) k.push(eval(c + '//' + i));", "memory above 64 MiB"),
    ("400 functions of 20,000 statements", "var k = [], b = 'var x = 0;' + 'x = x + 1;'.repeat(20000);"
     " for (var i = 0; i < 400; ++i) { var f = new Function(b + 'return ' + i); f(); k.push(f); }",
     "memory above 64 MiB"),
] + [(name, script, "memory above 64 MiB") for name, script in CODE_PAGES]


@pytest.mark.parametrize("name,script,line", BOMBS, ids=[b[0] for b in BOMBS])
def test_scripts_past_their_memory_bounds_stop_and_the_page_stays(signage, name, script, line):
    browser_box(signage)
    web = web_server(signage)
    web.put("bomb.htm", script_page(script, LINKS + "".join(f"<div id=d{i}>d</div>" for i in range(5))))
    web.start()
    # Only the memory bound is to stop these: under the sanitizers on a busy
    # machine the array doubling alone can take the default 10 s of script
    # time, and the deadline would stop it first. The code pages compile for
    # minutes there before they reach the bound.
    run = open_page(signage, web.url("bomb.htm"), QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for("^" + re.escape(f"script stopped: {line}") + "$", timeout=300)
    assert keys_answer(signage), name
    end(signage, run)


def test_a_regular_expression_past_the_engine_stack_is_an_error_and_the_box_goes_on(signage):
    """The engine's backtracking over a 6 MB text ends in an error the
    script catches; the rest of the script runs."""
    browser_box(signage)
    web = web_server(signage)
    web.put("re.htm", "<html><body><p id=p>before</p><script>"
            "try { /(a|b)*c/.test('ab'.repeat(3000000)); } catch (e) { document.title = e.message; }"
            " document.getElementById('p').innerHTML = 'after';"
            " location.href = 'done.htm?m=' + escape(document.title) + '&p=' + document.getElementById('p').innerHTML;"
            "</script></body></html>\n")
    web.put("done.htm", f"<html><body>{LINKS}</body></html>\n")
    web.start()
    # Only the engine's stack is to end the match: under the sanitizers it
    # takes most of the default 10 s of script time, which a busy machine
    # would pass first.
    run = open_page(signage, web.url("re.htm"), QJNBOX_SCRIPT_SECONDS="120")
    assert wait_until(lambda: gets_prefix(web, "/done.htm"), 150, step=0.3)
    assert "p=after" in gets_prefix(web, "/done.htm")[0][0]
    assert keys_answer(signage)
    end(signage, run)


FILL_40_MB = "var f = new Float64Array(5e6); for (var i = 0; i < 5e6; i += 512) f[i] = i;"
ASK_24_MB = "var g = new Float64Array(3e6); g[1] = 1; location.href = 'done.htm';"
ROOM_PAGES = [
    # (name, {file: script}); the box opens a.htm
    ("40 MB held and dropped, then 24 MB", {"a.htm": f"{FILL_40_MB} f = null; {ASK_24_MB}"}),
    ("24 MB on the page after one that held 40 MB", {"a.htm": f"{FILL_40_MB} location.href = 'b.htm';",
                                                     "b.htm": ASK_24_MB}),
]


@pytest.mark.parametrize("name,files", ROOM_PAGES, ids=[p[0] for p in ROOM_PAGES])
def test_memory_no_longer_held_stops_no_script(signage, name, files):
    browser_box(signage)
    web = web_server(signage)
    for file, script in files.items():
        web.put(file, script_page(script, ""))
    web.put("done.htm", f"<html><body>{LINKS}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("a.htm"))
    assert wait_until(lambda: web.gets("/done.htm"), 60, step=0.3), name
    assert keys_answer(signage), name
    end(signage, run)
    assert not [l for l in run.lines if l.startswith("script stopped")], name


FRAME_HOLDERS = [
    # (name, script of the inline frame's go(), which keeps what it makes in
    # its page's global, what the top page holds as it ticks)
    ("400 typed arrays of 1 MB", "k = []; for (var i = 0; i < 400; ++i) k.push(new Uint8Array(1e6));", ""),
    ("a 400 MB typed array never touched", "b = new Uint8Array(4e8);", ""),
    # Property names live in the engine's zone shared by all pages.
    ("property names of 4 MB", "var o = {}; for (var k = 0; ; ++k) o[k + 'a'.repeat(4e6)] = k;",
     "held = new Float64Array(3e6).fill(1);"),
]


@pytest.mark.parametrize("name,script,held", FRAME_HOLDERS, ids=[f[0] for f in FRAME_HOLDERS])
def test_a_page_ticks_on_beside_an_inline_frame_stopped_for_memory(signage, name, script, held):
    """Each page's scripts count what they hold: the inline frame past the
    bound is stopped and keeps nothing, while the page's own timer chain
    goes on writing markup and moves to the next page at its 30th tick."""
    browser_box(signage)
    web = web_server(signage)
    chain = (held + "var n = 0; function tick() { document.getElementById('t').innerHTML = 'tick ' + (++n);"
             " if (n == 30) location.href = 'next.htm'; else setTimeout(tick, 300); } tick();")
    web.put("top.htm", script_page(chain, f"{LINKS}<div id=t>t</div><iframe src=frame.htm width=200 height=80></iframe>"))
    web.put("frame.htm", script_page(script, "frame"))
    web.put("next.htm", f"<html><body>{LINKS}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("top.htm"))
    run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=60)
    assert not web.gets("/next.htm"), "the frame stopped after the chain ended: nothing shown"
    assert wait_until(lambda: web.gets("/next.htm"), 60, step=0.3), name
    assert keys_answer(signage)
    end(signage, run)
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1, name


FLOODS = [
    # (name, script of go()): each posts to its view on every turn of a loop
    ("focus() for 3 s at a time", "var a = document.getElementById('a');"
     " function f() { var t = Date.now(); while (Date.now() - t < 3000) a.focus(); setTimeout(f, 0); } f();"),
    ("five million reloads", "for (var i = 0; i < 5000000; i++) location.reload();"),
    ("600 locations of 256 KiB", "var u = 'http://127.0.0.1:1/' + new Array(1 << 18).join('x');"
     " for (var i = 0; i < 600; i++) location.href = u + i;"),
]


@pytest.mark.parametrize("name,script", FLOODS, ids=[f[0] for f in FLOODS])
def test_a_page_that_posts_in_a_loop_still_takes_f1_and_power(signage, name, script):
    """F1 gives the screen back to the invoking application and POWER ends
    the browser while the page goes on posting; no URL copy is lost (the
    leak check at the end)."""
    browser_box(signage)
    web = web_server(signage)
    web.put("flood.htm", script_page(script, '<a id=a href="#">a</a>'))
    web.start()
    run = open_page(signage, web.url("flood.htm"))
    assert wait_until(lambda: web.gets("/flood.htm"), 20)
    # The page's first paint: its onload, which starts the loop, runs
    # right after it.
    run.wait_for(r"^trace \d+ shown ", timeout=30)
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 0 0 0 0$", timeout=30)
    end(signage, run)


# Each set of a block's markup posts to the view; what the page asks after
# many of them in one run must still reach it.
MARKUP_SETS = ("var d = document.getElementById('d');"
               " for (var i = 0; i < 300; i++) d.innerHTML = '<b>step ' + i + '</b>';")
# The page's first link has the focus when the page is shown; the script
# moves it to a link some lines below.
SETS_BODY = '<a href="a1.htm">one</a><div id=d>d</div>' + "<br>" * 8 + '<a id=a href="a3.htm">three</a>'
FOCUS_AREA = (0, 60, 400, 400)
AFTER_MARKUP_SETS = [
    # (name, what the script asks after the sets)
    ("location.href", "location.href = 'next.htm';"),
    ("reload()", "location.reload();"),
    ("focus()", "document.getElementById('a').focus();"),
]


@pytest.mark.parametrize("name,action", AFTER_MARKUP_SETS, ids=[a[0] for a in AFTER_MARKUP_SETS])
def test_what_a_page_asks_after_300_markup_sets_happens(signage, name, action):
    browser_box(signage)
    web = web_server(signage)
    web.put("next.htm", "<html><body>next</body></html>\n")
    web.put("sets.htm", script_page(MARKUP_SETS + action, SETS_BODY))
    web.start()
    run = open_page(signage, web.url("sets.htm"))
    if name == "location.href":
        assert wait_until(lambda: web.gets("/next.htm"), 30, step=0.2)
    elif name == "reload()":
        # Each load sets the markup and reloads again.
        assert wait_until(lambda: len(web.gets("/sets.htm")) >= 3, 60, step=0.2)
    else:
        assert wait_until(lambda: count_colour(signage.box.screenshot(osd=False), OUTLINE, FOCUS_AREA) > 0, 30,
                          step=0.3)
    end(signage, run)


def test_slow_pictures_beside_markup_sets_in_a_timer_arrive_once_each(signage):
    """Twenty pictures arrive while a timer sets a block's markup 300 times
    and then keeps the browser busy: each is fetched once and counted in
    (the page's load ends), and none is left behind at POWER (the leak
    check at the end)."""
    browser_box(signage)
    # Past the first 16 KB a second, about 1.2 s a picture.
    web = web_server(signage, locations="location /slow/ { limit_rate 16k; }")
    for i in range(20):
        web.put(f"slow/p{i}.png", png(100, 120, (200, 60, 60), noise=True))
    pictures = "".join(f"<img src=slow/p{i}.png width=100 height=120>" for i in range(20))
    script = ("var d = document.getElementById('d'), n = 0;"
              " function f() { for (var i = 0; i < 300; i++) d.innerHTML = '<b>step ' + (n++) + '</b>';"
              " var t = Date.now(); while (Date.now() - t < 300); if (n < 60000) setTimeout(f, 0); } f();")
    web.put("busy.htm", script_page(script, f"{LINKS}<div id=d>d</div>{pictures}"))
    web.start()
    run = open_page(signage, web.url("busy.htm"))
    run.wait_for(r"^loadImgNotify refresh$", timeout=60)
    fetched = {i: len(gets(web, f"/slow/p{i}.png")) for i in range(20)}
    assert all(n == 1 for n in fetched.values()), fetched
    end(signage, run)


def test_a_save_pressed_while_the_page_is_busy_is_kept_at_power(signage):
    """OK on a setup page's "Save video" and then POWER, both while the
    page's script holds the browser: the save is made before the browser
    ends."""
    browser_box(signage)
    # The page's picture, fetched as its script begins to hold the browser.
    web = web_server(signage)
    web.put("busy.png", png(4, 4, (0, 0, 0)))
    web.start()
    busy = (f"document.getElementById('i').src = '{web.url('busy.png')}';"
            " var t = Date.now(); while (Date.now() - t < 6000);")
    path = signage.box.host("/setup/save.htm")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"<html><head><script>function busy() {{ {busy} }}</script></head>"
                    "<body onload='setTimeout(busy, 3000)'><img id=i width=4 height=4>"
                    '<form action="setup://"><input type=button value="Save video" onclick="save_video()">'
                    "<input type=radio name=aspectratio value=16x9> 16:9"
                    " <input type=radio name=aspectratio value=4x3> 4:3</form></body></html>\n")
    run = open_page(signage, "file:///setup/save.htm")
    # The page opens with the focus on "Save video", its first control.
    run.wait_for(r"^trace \d+ shown ", timeout=20)
    run.wait_for(r"^WIDGET_GOTFOCUS ", timeout=20)
    assert wait_until(lambda: web.gets("/busy.png"), 30, step=0.1)
    signage.box.sendkey("OK")
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=30)
    assert run.finish(timeout=20) == 0
    order = [l for l in run.lines if l in ("save file ok", "quit browser")]
    assert order == ["save file ok", "quit browser"], order


def test_deep_json_is_refused_at_once(signage):
    browser_box(signage)
    web = web_server(signage)
    script = ("var n = 1e7; try { JSON.parse('['.repeat(n) + ']'.repeat(n)); } catch (e) { alert(e.message); }")
    web.put("json.htm", script_page(script, LINKS))
    web.start()
    run = open_page(signage, web.url("json.htm"))
    # The parse returns with its error well within the script's 10 s.
    assert wait_until(lambda: box_shown(signage), 30, step=0.3)
    signage.box.sendkey("OK")
    assert keys_answer(signage)
    end(signage, run)
    assert not [l for l in run.lines if l.startswith("script stopped")]


COPIES = [
    # (what the script tries, the error it catches)
    ("document.getElementById('i').value = 'x'.repeat(8 << 20)", "field value longer than 524288 characters"),
    ("document.getElementById('m').src = 'http://127.0.0.1:9/' + 's'.repeat(2e7)",
     "address longer than 1048576 characters"),
    ("var t = 'x'.repeat(4e7); for (var k = 0; k < 15; ++k) setTimeout(t + k, 100)",
     "timer text longer than 2097152 characters"),
    ("location.href = 'http://127.0.0.1:9/' + 's'.repeat(2e7)", "address longer than 1048576 characters"),
    ("alert('x'.repeat(8 << 20))", "message longer than 65536 characters"),
    ("document.getElementById('i').style.color = 'x'.repeat(4e7)", "colour longer than 65536 characters"),
]


def copies_page(sent, body=""):
    """A page that tries each copy, catching what it is told, and sends the
    messages to `sent` as a picture's address (the page stays, and so do
    its frames)."""
    tries = "".join(f"try {{ {statement}; got.push('none'); }} catch (e) {{ got.push(e.message); }}\n"
                    for statement, _ in COPIES)
    script = f"var got = [];\n{tries}document.getElementById('r').src = '{sent}?' + escape(got.join('|'));"
    return script_page(script, f"{LINKS}<input id=i value=kept><img id=m src=none.png><img id=r src=none.png>{body}")


def sent_messages(web, path):
    found = gets_prefix(web, path)
    return unquote(urlsplit(found[0][0].split()[1]).query).split("|") if found else None


def test_long_texts_a_script_hands_the_box_are_refused_with_an_error_it_catches(signage):
    """Each copy is refused before the box makes it, in the page and in its
    inline frame: the box stays near its size, F1 gives the screen back at
    once and POWER ends it in its usual time."""
    browser_box(signage)
    web = web_server(signage)
    web.put("copies.htm", copies_page("sent.png", "<iframe src=frame.htm width=300 height=100></iframe>"))
    web.put("frame.htm", copies_page("framesent.png"))
    web.start()
    run = open_page(signage, web.url("copies.htm"))
    assert wait_until(lambda: sent_messages(web, "/sent.png") and sent_messages(web, "/framesent.png"), 60, step=0.3)
    expected = [message for _, message in COPIES]
    assert sent_messages(web, "/sent.png") == expected
    assert sent_messages(web, "/framesent.png") == expected
    if not sanitized():
        # The page alone holds about 55 MiB; the copies took 150 to 1000 MB.
        peak = peak_kib(run.proc.pid)
        assert peak < 100 << 10, f"peak {peak >> 10} MiB"
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 0 0 0 0$", timeout=20)
    end(signage, run)
    assert not [l for l in run.lines if l.startswith("script stopped")]


# Eight addresses at the 1 MiB bound, to a closed port.
LONG_ADDRESS = "http://127.0.0.1:9/"
LONG_ADDRESS_LENGTH = (1 << 20) - 20


def test_picture_addresses_at_their_bound_cost_what_shows_of_them(signage):
    """Eight pictures given 1 MiB addresses by a script: each assignment
    comes back, the status line draws what shows of "load " and the address,
    and every line the box prints of them (the loader's, the failed
    connection's, the status trace) holds a bounded head of the address."""
    browser_box(signage)
    web = web_server(signage)
    script = (f"var base = '{LONG_ADDRESS}' + 's'.repeat({LONG_ADDRESS_LENGTH - len(LONG_ADDRESS) - 1}), took = [];"
              " for (var i = 0; i < 8; ++i) { var t = Date.now(); document.getElementById('p' + i).src = base + i;"
              " took.push(Date.now() - t); }"
              " document.getElementById('r').src = 'sent.png?' + took.join(',');")
    pictures = "".join(f"<img id=p{i} width=8 height=8>" for i in range(8))
    web.put("long.htm", script_page(script, f"{LINKS}{pictures}<img id=r src=none.png>"))
    web.start()
    run = open_page(signage, web.url("long.htm"))
    assert wait_until(lambda: gets_prefix(web, "/sent.png"), 120, step=0.3)
    print("ms an assignment took: " + urlsplit(gets_prefix(web, "/sent.png")[0][0].split()[1]).query)
    head = re.escape(LONG_ADDRESS) + "s{490}"
    run.wait_for(rf"(?i)^failed to connect {head}s*\.\.\. \({LONG_ADDRESS_LENGTH} bytes\)$", count=8, timeout=120)
    assert keys_answer(signage)
    end(signage, run)
    longest = max(len(l) for l in run.lines + "".join(run.err).splitlines())
    assert longest < 1024, longest


def test_field_values_past_the_page_memory_bound_are_refused(signage):
    """Values of 512 KiB for 400 fields: what the fields keep counts with the
    page, and once its 160 MiB are reached the next value is refused with an
    error the script catches; the fields before it keep theirs whole."""
    browser_box(signage)
    web = web_server(signage)
    script = ("var v = 'x'.repeat(1 << 19), n = 0, why = 'none';"
              " try { for (; n < 400; ++n) document.getElementById('f' + n).value = v; } catch (e) { why = e.message; }"
              " var whole = document.getElementById('f0').value.length == v.length"
              " && (n == 0 || document.getElementById('f' + (n - 1)).value.length == v.length);"
              " location.href = 'sent.htm?' + escape([n, whole, why].join('|'));")
    web.put("fields.htm", script_page(script, LINKS + "".join(f"<input id=f{i}>" for i in range(400))))
    web.put("sent.htm", f"<html><body>{LINKS}</body></html>\n")
    web.start()
    # Only the page memory bound is to refuse a value: under the sanitizers
    # on a busy machine the 300 copies of 512 KiB can take the default 10 s
    # of script time, and the deadline would stop the script first.
    run = open_page(signage, web.url("fields.htm"), QJNBOX_SCRIPT_SECONDS="120")
    assert wait_until(lambda: sent_messages(web, "/sent.htm"), 150, step=0.3), "\n".join(run.lines[-30:])
    count, whole, why = sent_messages(web, "/sent.htm")
    assert why == "page memory bound reached"
    assert 250 <= int(count) <= 320 and whole == "true", (count, whole)
    assert keys_answer(signage)
    end(signage, run)


def png_of(width, height):
    """A grey RGB PNG made by hand: its rows are all alike, so a picture of
    many megapixels is a file of some hundred KB."""
    row = b"\x00" + b"\x80" * (3 * width)
    packer = zlib.compressobj(9)
    body = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b"")


BOUND_LINE = "(?i)^page memory bound reached, not shown: "


def test_pictures_past_the_page_memory_bound_are_left_out(signage):
    browser_box(signage)
    web = web_server(signage)
    # Eight pictures of 64 MiB each once decoded: two fit the page's bound.
    big = png_of(4096, 4096)
    for i in range(8):
        web.put(f"p{i}.png", big)
    pictures = "".join(f"<img src=p{i}.png width=40 height=40>" for i in range(8))
    web.put("pictures.htm", f"<html><body>{LINKS}<br>{pictures}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("pictures.htm"))
    run.wait_for(BOUND_LINE + re.escape("picture " + web.url("p")) + r"\d\.png$", count=6, timeout=180)
    # The two that fit are shown (every load has ended).
    run.wait_for(r"^loadImgNotify refresh$", timeout=180)
    assert keys_answer(signage)
    end(signage, run)


def test_pictures_left_out_are_told_once_however_often_a_script_inserts_them(signage):
    browser_box(signage)
    web = web_server(signage)
    big = png_of(4096, 4096)
    for i in range(8):
        web.put(f"p{i}.png", big)
    web.put("done.png", png_of(4, 4))
    pictures = "".join(f"<img src=p{i}.png width=40 height=40>" for i in range(8))
    # Each step builds the pictures again; the last adds a small one the
    # server sees after every picture the steps asked for.
    grow = ("function grow() { var d = document.getElementById('d');"
            f" d.innerHTML = '{pictures}';"
            " for (var i = 0; i < 16; i++) d.innerHTML += '<b>' + i + '</b>';"
            " d.innerHTML += '<img src=done.png width=4 height=4>'; }")
    web.put("grow.htm", f"<html><head><script>{grow}</script></head><body>"
            f"<a href='javascript:grow()'>grow</a><br><div id=d>{pictures}</div></body></html>\n")
    web.start()
    run = open_page(signage, web.url("grow.htm"))
    told = BOUND_LINE + re.escape("picture " + web.url("p")) + r"\d\.png$"
    run.wait_for(told, count=6, timeout=180)
    run.wait_for(r"^loadImgNotify refresh$", timeout=180)
    assert keys_answer(signage)
    signage.box.sendkey("OK")
    assert wait_until(lambda: gets(web, "/done.png"), 60)
    # The ones left out are not fetched again, and no line comes again.
    lines = [l for l in run.lines if re.search(told, l)]
    left_out = [urlsplit(l.split()[-1]).path for l in lines]
    assert len(lines) == 6 and len(set(lines)) == 6, lines
    assert not wait_until(lambda: any(len(gets(web, path)) > 1 for path in left_out), 10)
    assert [l for l in run.lines if re.search(told, l)] == lines
    end(signage, run)


def test_frames_past_the_page_memory_bound_are_left_out(signage):
    browser_box(signage)
    web = web_server(signage)
    # 1.6 MB, under the 2 MiB page cap: some hundred MB as elements.
    web.put("big.htm", "<html><body>" + "<i>x</i>" * 200000 + "</body></html>\n")
    frames = "".join(f"<iframe src=big.htm?{i} width=100 height=40></iframe>" for i in range(8))
    web.put("frames.htm", f"<html><body>{LINKS}<br>{frames}</body></html>\n")
    web.start()
    run = open_page(signage, web.url("frames.htm"))
    # The frames' pages are read until the bound is reached; what is left
    # of them, or the frames themselves, are left out.
    run.wait_for(BOUND_LINE + r"(the rest of .*big\.htm\?\d|IFRAME big\.htm\?\d)$", count=7, timeout=240)
    assert keys_answer(signage)
    end(signage, run)


def photo_jpeg(width, height, seed):
    """A photo-like JPEG: plasma noise, so it neither compresses nor decodes
    to nothing."""
    return subprocess.run(["/usr/bin/convert-im6.q16", "-seed", str(seed), "-size", f"{width}x{height}",
                           "plasma:", "-quality", "85", "jpg:-"], check=True, capture_output=True).stdout


def test_power_while_pictures_arrive_under_a_markup_loop_leaves_nothing_behind(signage):
    """POWER while a script rewrites markup in a loop and twenty photos are
    still arriving: the browser ends in its usual time and every picture's
    load record is freed (the leak check at the end)."""
    browser_box(signage)
    # The photos trickle in, so POWER comes while some are decoded, some
    # posted to the page and some still on the wire.
    web = web_server(signage, locations="location /slow/ { limit_rate 400k; }")
    photos = [photo_jpeg(1280, 720, i) for i in range(4)]
    for i in range(20):
        web.put(f"slow/p{i}.jpg", photos[i % 4])
    pictures = "".join(f"<img src=slow/p{i}.jpg width=64 height=36>" for i in range(20))
    script = ("var n = 0; function f() { for (var i = 0; i < 50; i++)"
              " document.getElementById('d').innerHTML = '<b>step ' + (n++) + '</b>'; setTimeout(f, 0); } f();")
    web.put("busy.htm", script_page(script, f"{LINKS}<div id=d>d</div>{pictures}"))
    web.start()
    run = open_page(signage, web.url("busy.htm"))
    assert wait_until(lambda: len([r for r in web.requests() if "/slow/" in r[0]]) >= 10, 60, step=0.2)
    run.wait_for(r"^loadImgHTTPCallBac::get ", count=3, timeout=60)
    end(signage, run)


DOCUMENTATION = Path("/usr/share/doc/python3.11/html")
DOCUMENTATION_PAGES = ["library/stdtypes", "library/os", "library/functions", "library/re", "library/ctypes",
                       "library/asyncio-eventloop", "library/pickle", "genindex-all"]


@pytest.mark.skipif(not (DOCUMENTATION / "genindex-all.html").exists(), reason="python3.11-doc is not installed")
def test_power_ends_a_page_of_documentation_frames_and_photos_at_once(signage):
    """POWER while eight IFRAMEs of long documentation pages and twenty photos
    are still arriving: each finished frame costs the browser a layout and a
    paint of its whole page, and the exit message waits behind none of them."""
    browser_box(signage)
    web = web_server(signage, locations="location /slow/ { limit_rate 400k; }")
    photos = [photo_jpeg(1280, 720, i) for i in range(4)]
    for i in range(20):
        web.put(f"slow/p{i}.jpg", photos[i % 4])
    for name in DOCUMENTATION_PAGES:
        web.put(f"slow/{name}.htm", (DOCUMENTATION / f"{name}.html").read_bytes())
    frames = "".join(f"<iframe src=slow/{name}.htm width={1200 if i < 4 else 300} height={600 if i < 4 else 200}>"
                     "</iframe>" for i, name in enumerate(DOCUMENTATION_PAGES))
    pictures = "".join(f"<img src=slow/p{i}.jpg>" for i in range(20))
    web.put("frames.htm", f"<p>frames</p>{frames}{pictures}")
    web.start()
    run = open_page(signage, web.url("frames.htm"))
    assert wait_until(lambda: len([r for r in web.requests() if r[0].startswith("GET /slow/") and ".htm" in r[0]]) >= 3,
                      60, step=0.1)
    # Frames finish one after another from the first on.
    run.wait_for(r"^trace status Homepage data is receive ok!$", count=2, timeout=60)
    pressed = time.monotonic()
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=60)
    waited = time.monotonic() - pressed
    assert run.finish(timeout=30) == 0
    # A layout of a whole documentation page at most, on a busy machine as
    # many times longer as it is busy.
    assert waited < scaled(3), f"the exit message waited {waited:.1f} s"
