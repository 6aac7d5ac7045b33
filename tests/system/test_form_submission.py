"""Forms in the real qjnbox at 1280x720: the request each submission makes
(request line, header lines, body) as a server on 127.0.0.1 receives it, and
the forms that load nothing."""
import re

import pytest

from conftest import SETTLING, SIGNAGE_SCREEN, Running, wait_until
from formserver import FormServer, server  # noqa: F401 (the fixture)

RIGHT = "sym 0xF001"
FIELDS = ('<input type="hidden" name="a" value="x y">'
          '<input type="hidden" name="b" value="\u00e9">')
UTF8 = '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'
BOUNDARY = "---------------------------7d134813f5c"


def page(form, after=""):
    return f"<html><head>{UTF8}</head><body>{form}{after}</body></html>\n"


def browser_box(signage):
    signage.settings(boot_program="1")
    signage.browser_files()


def open_page(signage, url):
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
    run.wait_for(r"^trace \d+ blit \d+$", timeout=20)
    # Keys go to the page once its focus settled on its first control.
    run.wait_quiet(SETTLING)
    return run


def end(signage, run):
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=20) == 0


def header(request, name):
    values = [v for k, v in request[1] if k == name]
    return values[0] if values else None


def submission(server, path):
    assert wait_until(lambda: [r for r in server.taken() if r[0].split()[1].startswith(path)], 20)
    return [r for r in server.taken() if r[0].split()[1].startswith(path)][0]


# (name, form markup, keys, request line, header lines that must be there,
# header names that must not, body)
ROWS = [
    ("get", f'<form action="/s">{FIELDS}<input type="submit" value="Go"></form>', ["OK"],
     "GET /s?a=x+y&b=%C3%A9 HTTP/1.0", {"Referer": "PAGE"}, ["Accept", "Content-length"], b""),
    ("get after the action's own query", f'<form action="/s?x=1">{FIELDS}<input type="submit"></form>', ["OK"],
     "GET /s?x=1&a=x+y&b=%C3%A9 HTTP/1.0", {"Referer": "PAGE"}, ["Accept"], b""),
    ("post", f'<form action="/s" method="post">{FIELDS}<input type="submit"></form>', ["OK"],
     "POST /s HTTP/1.0", {"Content-Type": "application/x-www-form-urlencoded", "Content-length": "14",
                          "Referer": "PAGE"}, ["Accept"], b"a=x+y&b=%C3%A9"),
    ("multipart", f'<form action="/s" method="post" enctype="multipart/form-data">{FIELDS}'
     '<input type="submit"></form>', ["OK"],
     "POST /s HTTP/1.0", {"Content-Type": f"multipart/form-data; boundary={BOUNDARY}"}, ["Accept"], None),
    ("enter in a text field", '<form action="/s"><input type="text" name="t" value="v w">'
     '<input type="submit"></form>', ["OK"], "GET /s?t=v+w HTTP/1.0", {}, [], b""),
    ("image input", f'<form action="/s">{FIELDS}<input type="image" src="/none.png" name="i"></form>', ["OK"],
     "GET /s?a=x+y&b=%C3%A9 HTTP/1.0", {"Referer": "PAGE"}, ["Accept"], b""),
    ("nothing to send", '<form action="/e"><input type="submit"></form>', ["OK"], "GET /e HTTP/1.0", {}, [], b""),
    # A chosen option whose value is empty is sent as "name=", in a drop-down
    # and in a list alike; the submit button comes first so that OK presses it.
    ("empty chosen option", '<form action="/s"><input type="submit" name="send" value="Book">'
     '<input type="hidden" name="persons" value="2"><select name="diet"><option value="">none'
     '<option value="veg">veg</select><select name="m" multiple size=2><option value="" selected>none'
     '<option value="x" selected>x</select></form>', ["OK"],
     "GET /s?send=Book&persons=2&diet=&m=&m=x HTTP/1.0", {}, [], b""),
    # Names beyond Latin-1 are sent as their numbers are: "?" on this 8-bit
    # page; a Latin-1 name as its letter.
    ("named references beyond latin-1", '<form action="/s"><input type="hidden" name="eur" value="5 &euro;">'
     '<input type="hidden" name="d" value="&mdash;&#8212;&hellip;&copy;"><input type="submit"></form>', ["OK"],
     "GET /s?eur=5+%3F&d=%3F%3F%3F%C2%A9 HTTP/1.0", {}, [], b""),
]


@pytest.mark.parametrize("name,form,keys,line,present,absent,body", ROWS, ids=[r[0] for r in ROWS])
def test_submission_requests(signage, server, name, form, keys, line, present, absent, body):
    browser_box(signage)
    server.put("/form.htm", page(form))
    url = server.url("/form.htm")
    run = open_page(signage, url)
    signage.box.sendkey(*keys)
    path = line.split()[1].split("?")[0]
    got = submission(server, path)
    assert got[0] == line
    for key, value in present.items():
        want = url if value == "PAGE" else value
        assert (header(got, key) or "").lower() == want.lower(), (key, got[1])
    for key in absent:
        assert header(got, key) is None, (key, got[1])
    assert header(got, "Host") == f"127.0.0.1:{server.port}"
    if body is not None:
        assert got[2] == body
    else:
        assert got[2].startswith(b"--" + BOUNDARY.encode()) and len(got[2]) == int(header(got, "Content-length"))
    run.wait_for(r"^trace pending 0$", timeout=20)
    end(signage, run)


VIEW_FOCUS = r"^_HtmlView::msgProc::Got VIEW_GOTFOCUS "
WIDGET_FOCUS = r"^WIDGET_GOTFOCUS "


def to_marker_and_ok(signage, run, key):
    """From a form control to the marker link with `key`, then OK once the
    page holds the focus again: a key sent at once would still reach the
    control, which had the focus when it arrived."""
    seen = len([line for line in list(run.lines) if re.search(VIEW_FOCUS, line)])
    signage.box.sendkey(key)
    run.wait_for(VIEW_FOCUS, count=seen + 1, timeout=20)
    signage.box.sendkey("OK")


def put_setup_page(signage, markup):
    path = signage.box.host("/setup/form.htm")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(markup)
    return "file:///setup/form.htm"


def test_a_trusted_page_sends_no_referer(signage, server):
    browser_box(signage)
    url = put_setup_page(signage, page(f'<form action="{server.url("/s")}">{FIELDS}<input type="submit"></form>'))
    run = open_page(signage, url)
    signage.box.sendkey("OK")
    got = submission(server, "/s")
    assert got[0] == "GET /s?a=x+y&b=%C3%A9 HTTP/1.0"
    assert header(got, "Referer") is None
    end(signage, run)


# Forms that load nothing: after the submit, a link beside it loads a marker
# page; the marker is the only request the server sees.
NOTHING = [
    ("setup form on a trusted page", "trusted", '<form action="setup://"><input type="submit"></form>', None),
    ("file action on an untrusted page", "http", '<form action="file:///setup/x.htm"><input type="submit"></form>',
     "refused on an untrusted page: file:///setup/x.htm"),
    ("setting action on an untrusted page", "http", '<form action="flash_env:1"><input type="submit"></form>',
     "refused on an untrusted page: flash_env:1"),
]


@pytest.mark.parametrize("name,where,form,printed", NOTHING, ids=[r[0] for r in NOTHING])
def test_forms_that_load_nothing(signage, server, name, where, form, printed):
    browser_box(signage)
    marker = f'<a href="{server.url("/marker.htm")}">marker</a>'
    if where == "trusted":
        url = put_setup_page(signage, page(form, marker))
    else:
        server.put("/form.htm", page(form, marker))
        url = server.url("/form.htm")
    run = open_page(signage, url)
    signage.box.sendkey("OK")
    if printed:
        run.wait_for("^" + re.escape(printed) + "$")
    to_marker_and_ok(signage, run, RIGHT)
    assert wait_until(lambda: "/marker.htm" in server.paths(), 20)
    assert [p for p in server.paths() if p != "/form.htm"] == ["/marker.htm"]
    end(signage, run)


CHOOSER = (250, 0, 300, 200)


def test_a_file_chosen_for_a_file_input_is_uploaded(signage, server):
    browser_box(signage)
    signage.put("a.txt", "hello")
    url = put_setup_page(signage, page(f'<form action="{server.url("/up")}" method="post" '
                                       'enctype="multipart/form-data"><input type="file" name="f">'
                                       '<input type="submit"></form>'))
    run = open_page(signage, url)
    before = signage.box.screenshot(rect=CHOOSER, osd=False)
    # The file chooser opens over the page, takes its first file and goes.
    signage.box.sendkey("OK")
    assert wait_until(lambda: signage.box.screenshot(rect=CHOOSER, osd=False) != before, 20, step=0.2)
    signage.box.sendkey("OK")
    assert wait_until(lambda: signage.box.screenshot(rect=CHOOSER, osd=False) == before, 20, step=0.2)
    # Past the field's browse button to the submit button, a key at a time:
    # a key sent at once would still reach the control that had the focus
    # when it arrived.
    for _ in range(2):
        seen = len([line for line in list(run.lines) if re.search(WIDGET_FOCUS, line)])
        signage.box.sendkey("TAB")
        run.wait_for(WIDGET_FOCUS, count=seen + 1, timeout=20)
    signage.box.sendkey("OK")
    got = submission(server, "/up")
    assert got[0] == "POST /up HTTP/1.0"
    assert header(got, "Content-Type") == f"multipart/form-data; boundary={BOUNDARY}"
    assert b'name="f"; filename="/media/disk//a.txt"\r\nContent-Type: text/plain\r\n\r\nhello\r\n' in got[2]
    assert len(got[2]) == int(header(got, "Content-length"))
    end(signage, run)


# Scripts that stop a submission or must not run: after the key, a link
# beside the form loads a marker page, the only request the server sees.
SCRIPT_STOPS = [
    ("onsubmit with a syntax error cancels", f'<form action="/s" onsubmit="(">{FIELDS}<input type="submit"></form>',
     "TAB"),
    # The control with the focus goes with its form: the script itself
    # asks for the marker page afterwards.
    ("onclick replacing its form", '<div id="d"><form action="/s"><input type="submit" name="go" '
     'onclick="document.getElementById(\'d\').innerHTML=\'<b>gone</b>\'; location.href=\'/marker.htm\'">'
     '</form></div>', None),
    # The marker link comes first here and takes the first key.
    ("a page-filled select runs no onchange", 'MARKER<form action="/s"><select name="s" '
     'onchange="location.href=\'/changed\'"><option>1<option selected>2</select></form>', None),
]


@pytest.mark.parametrize("name,form,to_marker", SCRIPT_STOPS, ids=[r[0] for r in SCRIPT_STOPS])
def test_scripts_that_stop_a_submission(signage, server, name, form, to_marker):
    browser_box(signage)
    marker = f'<a href="{server.url("/marker.htm")}">marker</a>'
    server.put("/form.htm", page(form.replace("MARKER", marker)) if "MARKER" in form else page(form, marker))
    run = open_page(signage, server.url("/form.htm"))
    signage.box.sendkey("OK")
    if to_marker:
        to_marker_and_ok(signage, run, to_marker)
    assert wait_until(lambda: "/marker.htm" in server.paths(), 20)
    assert [p for p in server.paths() if p != "/form.htm"] == ["/marker.htm"]
    end(signage, run)


# Page scripts around a submission (the script engine runs them).
SCRIPT_ROWS = [
    ("onsubmit runs before Enter submits", '<form action="/s" onsubmit="document.getElementById(\'t\').value=\'w\'">'
     '<input type="text" name="t" id="t" value="v"></form>', "GET /s?t=w HTTP/1.0"),
    ("onsubmit answering false still submits", f'<form action="/s" onsubmit="false">{FIELDS}'
     '<input type="submit"></form>', "GET /s?a=x+y&b=%C3%A9 HTTP/1.0"),
    ("reset runs onreset", '<form action="/s" onreset="location.href=\'/reset-ran\'"><input type="reset"></form>',
     "GET /reset-ran HTTP/1.0"),
]


@pytest.mark.parametrize("name,form,line", SCRIPT_ROWS, ids=[r[0] for r in SCRIPT_ROWS])
def test_scripts_around_a_submission(signage, server, name, form, line):
    browser_box(signage)
    server.put("/form.htm", page(form))
    run = open_page(signage, server.url("/form.htm"))
    signage.box.sendkey("OK")
    got = submission(server, line.split()[1].split("?")[0])
    assert got[0] == line
    end(signage, run)
