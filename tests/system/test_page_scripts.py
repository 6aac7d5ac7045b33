"""Page scripts in the real qjnbox at 1280x720: what they draw (innerHTML,
timers, style colours), the values the host objects give (sent back to
nginx through location.href), and the deadline that stops endless scripts
while the box goes on taking keys."""
import re
import time
from urllib.parse import parse_qsl, urlsplit

import pytest

from conftest import wait_until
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
