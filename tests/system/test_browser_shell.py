"""The browser application "QTW" in the real qjnbox on a 1280x720 screen:
invoked by an application with a URL, its keys, the hand-back with F1, the
home page when it starts shown, and its end."""
import re

from conftest import SIGNAGE_SCREEN, Nginx, Running, free_port, wait_until

F1 = "sym 0xF012"
F2 = "sym 0xF01A"
STOP = "sym 0xF052"
GREY = (0xC0, 0xC0, 0xC0)


def browser_box(signage, boot_program):
    signage.settings(boot_program=boot_program)
    signage.browser_files()


def pixel(shot, x, y):
    width, _, rgba = shot
    at = (y * width + x) * 4
    return tuple(rgba[at:at + 3])


def progress_bar_shown(box):
    shot = box.screenshot(osd=False)
    return all(pixel(shot, x, y) == GREY for y in (704, 711, 719) for x in (854, 1000, 1279))


def test_invoke_and_hand_back(signage):
    browser_box(signage, "1")
    web = Nginx(types="text/html htm;")
    signage.servers.append(web)
    web.put("a.htm", "<html><body>a</body></html>\n")
    web.start()
    url = web.url("a.htm")
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    run.wait_for("^" + re.escape(f"QTW get BROWSER_LINK_NOTIFY message {url} ") + "$")
    # Started hidden on an empty page (id 1), the view loads the URL under a
    # new transaction id.
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
    run.wait_for(r"^trace \d+ fetch \d+$")
    fetch = next(l for l in run.lines if re.match(r"^trace \d+ fetch ", l))
    assert int(fetch.split()[1]) > 1
    assert wait_until(lambda: web.gets("/a.htm"), 10)
    assert not [l for l in run.lines if l.startswith("hyperLink ") and "setup" in l]
    # Shown: the progress bar's grey right of the status line along the
    # bottom rows.
    assert wait_until(lambda: progress_bar_shown(signage.box), 20, step=0.3)
    signage.box.sendkey(STOP)
    run.wait_for(r"^get SCAN_F2\.\.\.call STOP$")
    # F1: the invoker gets its return message and the browser hides.
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 0 0 0 0$")
    links = len([l for l in run.lines if l.startswith("hyperLink ")])
    signage.box.sendkey(F2, "POWER")
    run.wait_for(r"^quit browser$", timeout=10)
    assert run.finish(timeout=10) == 0
    assert len([l for l in run.lines if l.startswith("hyperLink ")]) == links
    assert len(web.gets("/a.htm")) == 1
    assert run.lines.count("testapp 1 invoke msg 20005 0 0 0 0") == 1


def test_shown_browser_links_the_home_page(signage):
    browser_box(signage, "2")
    run = Running(signage.box, "browser,invoke:http://127.0.0.1:1/b.htm", config=SIGNAGE_SCREEN)
    home = "file://setup/QJNBox_setup_menu.htm"
    run.wait_for("^" + re.escape(f"homepage url is {home}") + "$")
    run.wait_for(r"^hyperLink " + re.escape(home) + "$")
    assert run.lines.index(f"homepage url is {home}") < run.lines.index(f"hyperLink {home}")
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=10)
    assert run.finish(timeout=10) == 0
