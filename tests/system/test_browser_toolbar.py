"""The browser's address dialog in the real qjnbox on a 1280x720 screen: F2
opens it on the toolbar thread with the focus frame around its text field,
Tab moves the frame, OK on CANCEL closes it and nothing is loaded; the box
still ends in order while the dialog is open."""
import re

import pytest

from conftest import SIGNAGE_SCREEN, Running, free_port, wait_until
from test_browser_shell import browser_box
from test_page_road import browser_box as page_road_box
from test_page_road import end, open_page, web_server

F2 = "sym 0xF01A"
TAB = "sym 0x09"
DOWN = "sym 0xF003"
OK = "sym 0xF00B"
# The sample box's focus_color "#FFFF80", the default focus colour (value
# 0x80FFFF, blue in the high byte) as the screen shows it.
FOCUS = (0xFF, 0xFF, 0x80)
# The dialog's default place and size in the browser area (0,0)-(1279,719).
DIALOG = (150, 180, 420, 100)


def focus_pixels(box):
    """Where the focus colour is inside the dialog, as (x, y) in it."""
    return focus_pixels_in(box, DIALOG)


def focus_pixels_in(box, rect):
    width, height, rgba = box.screenshot(rect=rect, osd=False)
    found = []
    for y in range(height):
        for x in range(width):
            at = (y * width + x) * 4
            if tuple(rgba[at:at + 3]) == FOCUS:
                found.append((x, y))
    return found


def invoked_browser(signage):
    """qjnbox with the browser invoked on a page, shown, its view linked."""
    browser_box(signage, "1")
    url = f"http://127.0.0.1:{free_port()}/a.htm"
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN)
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
    # Nothing answers there: the view goes on to the error page.
    run.wait_for(r"^hyperLink file:///error\.htm$")
    return run


def test_address_dialog_cancelled_loads_nothing(signage):
    run = invoked_browser(signage)
    signage.box.sendkey(F2)
    # The frame around the text field: in the dialog's upper part, wider
    # than half the dialog.
    assert wait_until(lambda: len(focus_pixels(signage.box)) > 100, 20, step=0.3)
    frame = focus_pixels(signage.box)
    assert max(y for _, y in frame) < DIALOG[3] // 2
    assert max(x for x, _ in frame) - min(x for x, _ in frame) > DIALOG[2] // 2
    links = len([l for l in run.lines if l.startswith("hyperLink ") and "error.htm" not in l])
    # Tab twice: the frame goes to CANCEL, in the right half below the field.
    signage.box.sendkey(TAB, TAB)

    def on_cancel():
        frame = focus_pixels(signage.box)
        return frame and min(x for x, _ in frame) > DIALOG[2] // 2 and min(y for _, y in frame) > DIALOG[3] // 3
    assert wait_until(on_cancel, 20, step=0.3)
    signage.box.sendkey(OK)
    run.wait_for(r"^_BrwsrTlbrMgr::tlbrUrldlg call zelView_SetFocus 0x[0-9a-f]+$")
    assert wait_until(lambda: not focus_pixels(signage.box), 20, step=0.3)
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=10)
    assert run.finish(timeout=10) == 0
    assert len([l for l in run.lines if l.startswith("hyperLink ") and "error.htm" not in l]) == links


def test_power_while_the_address_dialog_is_open(signage):
    run = invoked_browser(signage)
    links = len([l for l in run.lines if l.startswith("hyperLink ") and "error.htm" not in l])
    signage.box.sendkey(F2)
    assert wait_until(lambda: len(focus_pixels(signage.box)) > 100, 20, step=0.3)
    # The box ends in order although the toolbar thread is in the dialog.
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=10)
    assert run.finish(timeout=10) == 0
    assert len([l for l in run.lines if l.startswith("hyperLink ") and "error.htm" not in l]) == links


def test_the_address_dialog_keeps_the_keys_over_a_page_that_draws_itself(signage):
    """A page whose text field has the input focus and whose script rewrites
    it every 100 ms: the dialog opened over it keeps the keys (the page's
    paints leave the input focus alone while the dialog is up), so the
    arrows reach its CANCEL button and OK there closes it."""
    page_road_box(signage)
    web = web_server(signage)
    web.put("f.htm", '<html><body><input name=a value="hello" size=30><div id=t>0</div>'
            '<a href="x.htm">x</a><script>var n = 0; function tick() {'
            ' document.getElementById("t").innerHTML = "" + (++n); setTimeout("tick()", 100); }'
            ' tick();</script></body></html>\n')
    web.start()
    run = open_page(signage, web.url("f.htm"))
    run.wait_for(r"^WIDGET_GOTFOCUS ", timeout=20)
    signage.box.sendkey(F2)
    assert wait_until(lambda: len(focus_pixels(signage.box)) > 100, 20, step=0.3)
    signage.box.sendkey(DOWN, DOWN)

    def on_cancel():
        frame = focus_pixels(signage.box)
        return frame and min(x for x, _ in frame) > DIALOG[2] // 2 and min(y for _, y in frame) > DIALOG[3] // 3
    assert wait_until(on_cancel, 20, step=0.3)
    signage.box.sendkey(OK)
    assert wait_until(lambda: not focus_pixels(signage.box), 20, step=0.3)
    assert not web.gets("/x.htm")
    end(signage, run)


# The link at the page's top, and under the dialog.
@pytest.mark.parametrize("before, link", [("", (0, 0, 400, 60)), ("<br>" * 9 + "&nbsp;" * 60, (150, 150, 420, 130))],
                         ids=["beside", "under"])
def test_the_page_outline_comes_back_when_the_address_dialog_is_cancelled(signage, before, link):
    """The focus OK follows is shown again once the dialog is cancelled (and
    after it, as before it, OK follows the link)."""
    page_road_box(signage)
    web = web_server(signage)
    web.put("l.htm", f'<html><body>{before}<a href="x.htm">the first link</a></body></html>\n')
    web.put("x.htm", '<html><body bgcolor="#00FF00">x</body></html>\n')
    web.start()
    run = open_page(signage, web.url("l.htm"))
    run.wait_for(r"^trace pending 0$", timeout=30)

    def outlined():
        return len(focus_pixels_in(signage.box, link)) > 20
    assert wait_until(outlined, 20, step=0.3)
    signage.box.sendkey(F2)
    assert wait_until(lambda: len(focus_pixels(signage.box)) > 100, 20, step=0.3)
    signage.box.sendkey(TAB, TAB)

    def on_cancel():
        frame = focus_pixels(signage.box)
        return frame and min(x for x, _ in frame) > DIALOG[2] // 2 and min(y for _, y in frame) > DIALOG[3] // 3
    assert wait_until(on_cancel, 20, step=0.3)
    signage.box.sendkey(OK)
    run.wait_for(r"^_BrwsrTlbrMgr::tlbrUrldlg call zelView_SetFocus 0x[0-9a-f]+$")
    assert wait_until(lambda: not on_cancel(), 20, step=0.3)
    # The page was painted again before its view took the focus back.
    assert wait_until(outlined, 20, step=0.3), "no outline after the dialog"
    signage.box.sendkey(OK)
    assert wait_until(lambda: web.gets("/x.htm"), 20)
    end(signage, run)
