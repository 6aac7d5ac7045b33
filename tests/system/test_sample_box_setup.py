"""The sample box's browser pages: in a prepared copy of the sample box, as the
run command boots it, the setup key opens the setup menu over the signage
screen, arrows and OK follow its links to the demo portal, and F1 gives the
screen back to the signage player; served by nginx, the portal and its
article take turns under the keys and the box ends clean."""
import re
import shutil

import pytest

from conftest import SETTLING, SIGNAGE_SCREEN, SOURCE_DIR, Nginx, Running
from conftest import wait_until as poll
from test_page_road import browser_box
from test_sample_box import (SLIDES, SLIDES_POINT, TODAY, TODAY_POINT, SampleRun, Shot, near, point, prepare,
                             wait_until)

SETUP_KEY = "sym 0xF063"
F1 = "sym 0xF012"
RIGHT = "sym 0xF001"
# Printed when a page's form control takes the focus: an OK sent before the
# focus has landed would reach the control it is leaving.
WIDGET_FOCUS = r"^WIDGET_GOTFOCUS "
# The pages' own background colours (box/setup/), looked at right of what
# they show and above the browser's status line.
PAGE_POINT = (1200, 500)
MENU_BACKGROUND = (0x1F, 0x3B, 0x5C)
PORTAL_BACKGROUND = (0xF4, 0xEB, 0xD9)
# Inside the portal's banner picture (pics/banner.png), left of its words.
BANNER_POINT = (20, 40)
BANNER = (0x1F, 0x6F, 0x8B)


def signage_screen(box):
    return near(point(box, TODAY_POINT), TODAY) and any(near(point(box, SLIDES_POINT), c) for c in SLIDES)


# The " SAVING " banner's pink letters, drawn from (200, 100) at 72 pixels.
BANNER_AREA = (200, 100, 500, 100)
SAVING_PINK = (0xFF, 0xC0, 0xCB)


def pink_ink(box):
    shot = Shot(box, BANNER_AREA)
    return sum(1 for y in range(shot.height) for x in range(shot.width) if near(shot.pixel(x, y), SAVING_PINK))


def page_shown(box, colour):
    return near(point(box, PAGE_POINT), colour)


def test_setup_key_menu_portal_and_back_to_the_signage_screen(box):
    prepare(box)
    run = SampleRun(box)
    wait_until("the lobby's pictures", lambda: signage_screen(box), timeout=30)

    box.sendkey(SETUP_KEY)
    run.wait_for(r"^hyperLink file://setup/QJNBox_setup_menu\.htm$", timeout=20)
    wait_until("setup menu", lambda: page_shown(box, MENU_BACKGROUND), timeout=20)
    # The menu's forms reached the settings: the stored netmode 3 checks
    # DHCP, the stored aspect ratio its radio.
    run.wait_for(r"^radio pszCurCheck is 0$")
    run.wait_for(r"^radio pszCurCheck is 16x9$")

    # The menu opens on its first link (the server setup); the second is the
    # portal.
    box.sendkey(RIGHT)
    box.sendkey("OK")
    run.wait_for(r"(?i)^hyperLink file://.*setup/portal\.htm$", timeout=20)
    wait_until("demo portal with its banner", lambda: page_shown(box, PORTAL_BACKGROUND)
               and near(point(box, BANNER_POINT), BANNER), timeout=20)
    assert not [l for l in run.lines if re.match(r"(?i)^hyperLink .*server_setup", l)]

    box.sendkey(F1)
    wait_until("signage screen back", lambda: signage_screen(box), timeout=30)
    assert not page_shown(box, PORTAL_BACKGROUND)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
    assert "Good-bye !" in run.lines


def test_the_lobby_is_whole_after_another_application_shows_the_browser(box):
    """SETUP then MENU, then message 20003 from another application (the
    browser comes back with its page, the player not told) then MENU: the
    player paused nothing this time, yet every show of the lobby is on the
    screen again, the held picture (today.png) with the slides."""
    prepare(box)
    trigger = box.work / "show-the-browser"
    run = SampleRun(box, apps=f"showon:{trigger}")
    wait_until("the lobby's pictures", lambda: signage_screen(box), timeout=30)
    box.sendkey(SETUP_KEY)
    wait_until("setup menu", lambda: page_shown(box, MENU_BACKGROUND), timeout=20)
    box.sendkey(F1)
    wait_until("signage screen back", lambda: signage_screen(box), timeout=30)

    trigger.write_text("")
    run.wait_for(r"^testapp \d+ showon sent$", timeout=20)
    wait_until("setup menu shown again", lambda: page_shown(box, MENU_BACKGROUND), timeout=20)
    box.sendkey(F1)
    wait_until("the held picture back", lambda: near(point(box, TODAY_POINT), TODAY), timeout=30)
    wait_until("signage screen back again", lambda: signage_screen(box), timeout=30)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


DOWN = "sym 0xF003"
BACK = "sym 0xF103"


def hyperlinks(run, page):
    return [l for l in list(run.lines) if re.match(rf"(?i)^hyperLink file://.*setup/{page}$", l)]


def test_the_setup_menu_opens_on_its_own_focus_after_a_back_step(box):
    """A back step in the browser, then MENU: the setup menu opened again
    from the signage screen is a page opened anew, with its own first
    focus (the server setup link), not the focus the history saved for the
    page the back step reached; RIGHT and OK then open the portal."""
    prepare(box)
    run = SampleRun(box)
    wait_until("the lobby's pictures", lambda: signage_screen(box), timeout=30)
    box.sendkey(SETUP_KEY)
    wait_until("setup menu", lambda: page_shown(box, MENU_BACKGROUND), timeout=20)
    run.wait_for(r"^radio pszCurCheck is 16x9$")
    box.sendkey(RIGHT)
    box.sendkey("OK")
    wait_until("demo portal", lambda: page_shown(box, PORTAL_BACKGROUND) and hyperlinks(run, "portal\\.htm"),
               timeout=20)
    # Three links down the portal, then to that link's page and back: the
    # portal's entry keeps the focus on its fourth link.
    box.sendkey(DOWN, DOWN, DOWN)
    seen = len([l for l in list(run.lines) if l.startswith("hyperLink ")])
    box.sendkey("OK")
    run.wait_for(r"^hyperLink ", count=seen + 1, timeout=20)
    box.sendkey(BACK)
    wait_until("the portal again", lambda: len(hyperlinks(run, "portal\\.htm")) == 2
               and page_shown(box, PORTAL_BACKGROUND), timeout=20)
    box.sendkey(F1)
    wait_until("signage screen back", lambda: signage_screen(box), timeout=30)
    box.sendkey(SETUP_KEY)
    wait_until("setup menu again", lambda: len(hyperlinks(run, "QJNBox_setup_menu\\.htm")) == 2
               and page_shown(box, MENU_BACKGROUND), timeout=20)
    run.wait_for(r"^radio pszCurCheck is 16x9$", count=2)
    seen = len([l for l in list(run.lines) if l.startswith("hyperLink ")])
    box.sendkey(RIGHT)
    box.sendkey("OK")
    run.wait_for(r"^hyperLink ", count=seen + 1, timeout=20)
    opened = [l for l in list(run.lines) if l.startswith("hyperLink ")][seen]
    assert re.match(r"(?i)^hyperLink file://.*setup/portal\.htm$", opened), opened
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


GOTO = "sym 0xF00D"
MENU = F1
# A site page of five links, each to a page of its own.
SITE_LINKS = 5


def hyperlink_lines(run):
    return [l for l in list(run.lines) if l.startswith("hyperLink ")]


@pytest.mark.parametrize("reload", ["GOTO", "20003 after MENU"])
@pytest.mark.parametrize("downs", [0, 3], ids=["first link", "fourth link"])
def test_the_setup_menu_reloaded_keeps_its_own_focus(signage, reload, downs):
    """A page the player opens (the setup menu) takes no history entry of
    its own: it stands in the entry of the page it covers, here a site page
    left on its first or fourth link. Reloaded (GOTO, or shown again with
    message 20003 after MENU), the menu opens on its own first focus, not on
    the one saved for the site page: RIGHT and OK open the demo portal."""
    browser_box(signage)
    pages = signage.box.host("/setup")
    shutil.copytree(SOURCE_DIR / "box" / "setup", pages)
    links = "".join(f'<a href="n{i}.htm">Link {i}</a><br>' for i in range(1, SITE_LINKS + 1))
    (pages / "site.htm").write_text(f"<html><body>{links}</body></html>\n")
    for i in range(1, SITE_LINKS + 1):
        (pages / f"n{i}.htm").write_text(f"<html><body>page {i}</body></html>\n")
    menu = "file://setup/QJNBox_setup_menu.htm"
    urls = ["file://setup/site.htm", menu] + (["show"] if reload != "GOTO" else [])
    run = Running(signage.box, "browser,invoke:" + " ".join(urls), config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")

    def settled(count):
        run.wait_for(r"^trace pending 0$", count=count, timeout=20)
        run.wait_quiet(SETTLING)

    def loads(page):
        return len([l for l in hyperlink_lines(run) if l.lower().endswith("setup/" + page)])

    settled(1)
    signage.box.sendkey(*[DOWN] * downs, "OK")
    assert poll(lambda: loads(f"n{downs + 1}.htm") == 1, 20), "\n".join(run.lines[-40:])
    settled(2)
    # Back to the site page, then MENU: the player opens its menu.
    signage.box.sendkey(BACK)
    assert poll(lambda: loads("site.htm") == 2, 20), "\n".join(run.lines[-40:])
    settled(3)
    signage.box.sendkey(MENU)
    assert poll(lambda: loads("qjnbox_setup_menu.htm") == 1, 20), "\n".join(run.lines[-40:])
    settled(4)
    if reload == "GOTO":
        signage.box.sendkey(GOTO)
    else:
        signage.box.sendkey(MENU)
        run.wait_for(r"^testapp \d+ invoke sending show$", timeout=20)
    assert poll(lambda: loads("qjnbox_setup_menu.htm") == 2, 20), "\n".join(run.lines[-40:])
    settled(5)
    seen = len(hyperlink_lines(run))
    signage.box.sendkey(RIGHT)
    signage.box.sendkey("OK")
    assert poll(lambda: len(hyperlink_lines(run)) > seen, 20), "\n".join(run.lines[-40:])
    opened = hyperlink_lines(run)[seen]
    assert re.match(r"(?i)^hyperLink file://.*setup/portal\.htm$", opened), opened
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=30) == 0


def test_ten_page_changes_of_the_portal_end_clean(signage):
    """OK on the first link goes from the portal to its article and back;
    one change leaves the portal while its banner still comes. Under the
    sanitizers a leak or a fault fails the exit."""
    browser_box(signage)
    # The banner alone comes slowly: the article's pictures, always waited
    # for, come at once.
    web = Nginx(locations="location = /setup/pics/banner.png { limit_rate 2k; }",
                types="text/html htm; image/png png; image/jpeg jpg;")
    signage.servers.append(web)
    pages = SOURCE_DIR / "box" / "setup"
    for f in pages.rglob("*"):
        if f.is_file():
            web.put("setup/" + str(f.relative_to(pages)), f.read_bytes())
    web.start()
    run = Running(signage.box, f"browser,invoke:{web.url('setup/portal.htm')}", config=SIGNAGE_SCREEN,
                  QJNBOX_TRACE="1")

    def loads():
        return [l.split()[1] for l in run.lines if re.match(r"^trace \d+ fetch \d+$", l)]

    def pictures_done(xct):
        return any(l.startswith(f"trace {xct} images ") for l in run.lines)

    run.wait_for(r"^trace \d+ fetch \d+$", timeout=20)
    left_loading = []
    for change in range(10):
        xct = loads()[-1]
        run.wait_for(rf"^trace {xct} blit \d+$", timeout=20)
        # The portal (even changes) is left at once until one change has
        # left it with its banner still coming (seconds at this rate; a busy
        # machine may be slower still); other pages when their pictures are in.
        leave_early = change % 2 == 0 and not any(not pictures_done(x) for x in left_loading)
        if leave_early:
            left_loading.append(xct)
        else:
            assert poll(lambda: pictures_done(xct), 30), "\n".join(run.lines[-40:])
        signage.box.sendkey("OK")
        assert poll(lambda: len(loads()) == change + 2, 30), "\n".join(run.lines[-40:])
    xct = loads()[-1]
    assert poll(lambda: pictures_done(xct), 30), "\n".join(run.lines[-40:])
    run.wait_for(r"^trace pending 0$")
    assert any(not pictures_done(x) for x in left_loading)
    paths = [r[0].split()[1] for r in web.requests()]
    assert paths.count("/setup/portal.htm") == 6 and paths.count("/setup/article.htm") == 5, paths
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=30) == 0


# The clock's digits on the clock page (box/setup/clock.htm), below its link.
CLOCK_AREA = (0, 30, 400, 120)
# The answer line below the page's buttons, and the script boxes' title bar.
ANSWER_AREA = (0, 96, 400, 30)
BOX_TITLE_POINT = (600, 272)
BOX_TITLE = (0x00, 0x00, 0xFF)
BOX_AREA = (300, 250, 680, 220)
BUTTONS_AREA = (0, 66, 140, 30)


def test_the_clock_page_ticks(signage):
    """The page's timer rewrites the clock's DIV once a second: what the
    clock area shows changes."""
    browser_box(signage)
    pages = signage.box.host("/setup")
    shutil.copytree(SOURCE_DIR / "box" / "setup", pages)
    run = Running(signage.box, "browser,invoke:file://setup/clock.htm", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    run.wait_for(r"^trace \d+ blit \d+$", timeout=20)
    first = signage.box.screenshot(CLOCK_AREA, osd=False)
    assert poll(lambda: signage.box.screenshot(CLOCK_AREA, osd=False) != first, 10, step=0.3)
    # Tab to the Confirm button and press it: the confirm box opens; OK in
    # it writes "You said yes." as text alone into the answer line.
    empty = signage.box.screenshot(ANSWER_AREA, osd=False)
    seen = len([line for line in list(run.lines) if re.search(WIDGET_FOCUS, line)])
    signage.box.sendkey("TAB")
    run.wait_for(WIDGET_FOCUS, count=seen + 1, timeout=20)
    signage.box.sendkey("OK")
    assert poll(lambda: near(point(signage.box, BOX_TITLE_POINT), BOX_TITLE), 20, step=0.3)
    signage.box.sendkey("OK")
    assert poll(lambda: not near(point(signage.box, BOX_TITLE_POINT), BOX_TITLE), 20, step=0.3)
    assert poll(lambda: signage.box.screenshot(ANSWER_AREA, osd=False) != empty, 10, step=0.3)
    # The keys then follow the page's focus: TAB to Prompt and OK open the
    # prompt box, not the confirm box again. OK in its text field moves on
    # to its OK button (the box changes), the next OK answers "Hello, guest.".
    # OK waits until the page has drawn its mark on Prompt: a key the
    # focused button passes on is handled after keys that reach it directly.
    said = signage.box.screenshot(ANSWER_AREA, osd=False)
    marked = signage.box.screenshot(BUTTONS_AREA, osd=False)
    signage.box.sendkey("TAB")
    assert poll(lambda: signage.box.screenshot(BUTTONS_AREA, osd=False) != marked, 20, step=0.3)
    signage.box.sendkey("OK")
    assert poll(lambda: near(point(signage.box, BOX_TITLE_POINT), BOX_TITLE), 20, step=0.3)
    field = signage.box.screenshot(BOX_AREA, osd=False)
    signage.box.sendkey("OK")
    assert poll(lambda: signage.box.screenshot(BOX_AREA, osd=False) != field, 20, step=0.3)
    signage.box.sendkey("OK")
    assert poll(lambda: not near(point(signage.box, BOX_TITLE_POINT), BOX_TITLE), 20, step=0.3)
    assert poll(lambda: signage.box.screenshot(ANSWER_AREA, osd=False) != said, 10, step=0.3)
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=30) == 0



# Tab stops of the setup menu before its 4:3 radio: three links, then 27
# controls (the network form's 2 radios, 20 address fields, 2 addresses
# shown, 2 buttons, the 16:9 radio).
LINK_STOPS, CONTROL_STOPS = 3, 27
TABS_TO_FOUR_THREE = LINK_STOPS + CONTROL_STOPS


def test_a_setup_button_saves_through_its_form(box):
    """In the setup menu, OK on the 4:3 radio and then on "Save video"
    stores the aspect ratio the video form holds in the settings file."""
    prepare(box)
    settings = box.work / "setup_value.ini"
    assert 'aspectratio="16x9"' in settings.read_text()
    run = SampleRun(box)
    wait_until("the lobby's pictures", lambda: signage_screen(box), timeout=30)
    box.sendkey(SETUP_KEY)
    wait_until("setup menu", lambda: page_shown(box, MENU_BACKGROUND), timeout=20)
    run.wait_for(r"^radio pszCurCheck is 16x9$")
    # An OK goes to the control that has the focus when it arrives, and a
    # TAB a focused control passes on is handled after it: each OK waits
    # until the focus has landed (the controls after the links, then two
    # more).
    seen = len([line for line in list(run.lines) if re.search(WIDGET_FOCUS, line)])
    box.sendkey(*["TAB"] * TABS_TO_FOUR_THREE)
    run.wait_for(WIDGET_FOCUS, count=seen + CONTROL_STOPS + 1, timeout=20)
    box.sendkey("OK", "TAB", "TAB")
    run.wait_for(WIDGET_FOCUS, count=seen + CONTROL_STOPS + 3, timeout=20)
    box.sendkey("OK")
    run.wait_for(r"^save file ok$", timeout=20)
    wait_until("4:3 stored", lambda: 'aspectratio="4x3"' in settings.read_text(), timeout=20)
    # The menu is the first page of its history, so the save's step back
    # takes nowhere: the " SAVING " banner goes and the menu shows as it is.
    wait_until("the banner gone", lambda: pink_ink(box) == 0, timeout=20)
    assert page_shown(box, MENU_BACKGROUND)
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_the_setup_menu_shows_the_way_back_to_the_signage():
    """The menu opened from the signage screen is the first page of its
    history, where its Back button has nowhere to go: the menu's top, above
    its links and forms, names the key that gives the screen back (F1,
    pressed in the first test above)."""
    menu = (SOURCE_DIR / "box" / "setup" / "QJNBox_setup_menu.htm").read_text()
    body = menu[menu.index("<body"):menu.index("<a href")]
    text = re.sub(r"\s+", " ", re.sub(r"<[^>]*>", " ", body))
    assert "F1: back to the signage" in text
