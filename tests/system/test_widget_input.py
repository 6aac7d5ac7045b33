"""Widgets worked with the remote on the real qjnbox: digits type letters into
a focused text field, and a form of a text field, a button, a list box and a
combo box notifies its view; screenshots show the combo box's drop-down where
its rectangle lies. The "form" test application is described in
app/testapps/InputTestApps.h."""
import subprocess
import time


from conftest import BUILD_DIR, SOURCE_DIR, Running, scaled, wait_until

TEXTENTER, CLICKED, LISTTOGGLE, COMBOSELCHANGE = 1210, 1200, 1206, 1205
DOWN = "sym 0xF003"


FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def start_form(box, app="form"):
    """The form (or another test application) on the sample box's settings and
    fonts, screen visible."""
    for f in (SOURCE_DIR / "box").iterdir():
        if f.is_file() and f.suffix in (".ini", ".bmp"):
            box.write(f.name, f.read_text(errors="surrogateescape")) if f.suffix == ".ini" else \
                (box.work / f.name).write_bytes(f.read_bytes())
    (box.work / "arial.ttf").symlink_to(FONT)
    config = (box.work / "config.ini").read_text().replace("visible=0", "visible=1")
    run = Running(box, app, config=config)
    run.wait_for(rf"testapp 0 {app} ready")
    return run


def texts(run):
    return [l[len("testapp 0 form text ["):-1] for l in run.lines if l.startswith("testapp 0 form text [")]


def test_digits_type_letters_into_the_focused_field(box):
    run = start_form(box)
    # Each case ends with OK, which hands the field's text to the view.
    box.sendkey("2", "2", "2", "OK")
    run.wait_for(r"form text \[", count=1)
    box.sendkey("2")
    time.sleep(1.3)
    box.sendkey("2", "OK")
    run.wait_for(r"form text \[", count=2)
    box.sendkey(*["7"] * 9, "OK")
    run.wait_for(r"form text \[", count=3)
    box.sendkey(*["7"] * 10, "OK")
    run.wait_for(r"form text \[", count=4)
    box.sendkey("2", "3", "OK")
    run.wait_for(r"form text \[", count=5)
    box.sendkey("POWER")
    assert run.finish() == 0
    assert texts(run) == ["b", "22", "S", "7", "23"]


def pixel(png, x, y):
    out = subprocess.run(["/usr/bin/convert-im6.q16", str(png), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return out.strip()


def screenshot(box, name):
    path = box.work / name
    shot = subprocess.run([str(BUILD_DIR / "tools" / "fbshot"), str(path)], env=box.env(), timeout=scaled(20))
    assert shot.returncode in (0, 3)  # 3: the last frame of a box that has ended
    return path


BLACK = {"black", "srgba(0,0,0,1)", "srgb(0,0,0)"}
# The combo box lies at (20, 200)-(219, 219) with rows of 16 pixels: its
# drop-down of three rows is a panel 58 high centred on the box's bottom
# edge, 5 pixels wider on each side: (15, 191)-(224, 248).
# (Its right and bottom edges are drawn dark, so the corners are
# checked where the light edges meet them.) Points (drawn, black):
DROPPED = ([(15, 191), (224, 191), (15, 248), (120, 245)], [(14, 191), (225, 191), (15, 249), (120, 190)])
# Closed: only the box itself is left.
CLOSED = ([(20, 200), (219, 200), (20, 219), (219, 219)], [(15, 191), (224, 248), (120, 245), (19, 210), (220, 210)])


def drawn(png, points):
    lit, dark = points
    return all(pixel(png, x, y) not in BLACK for x, y in lit) and all(pixel(png, x, y) in BLACK for x, y in dark)


def screenshot_once_drawn(box, name, points):
    """A screenshot taken once the screen shows the points as they should
    be (the last one taken if it never does, for the test's own checks)."""
    shots = []

    def shot():
        shots.append(screenshot(box, name))
        return drawn(shots[-1], points)
    wait_until(shot, 20, step=0.3)
    return shots[-1]


def test_form_navigation_notifies_the_view(box):
    run = start_form(box)
    box.sendkey("1", "2", "3", "OK")
    run.wait_for(r"form text \[")
    # The view moves the focus when it gets the TAB, so OK waits until the
    # focus has moved, as a person waits to see it.
    box.sendkey("TAB")
    run.wait_for(r"form focus 2")
    box.sendkey("OK")
    run.wait_for(rf"form msg {CLICKED} p1 2")
    box.sendkey("TAB")
    run.wait_for(r"form focus 3")
    box.sendkey("OK")
    run.wait_for(rf"form msg {LISTTOGGLE} p1 3")
    box.sendkey("TAB")
    run.wait_for(r"form focus 4")
    open_png = screenshot_once_drawn(box, "open.png", DROPPED)
    box.sendkey(DOWN, DOWN, "OK")
    run.wait_for(rf"form msg {COMBOSELCHANGE} p1 4", count=2)
    closed_png = screenshot_once_drawn(box, "closed.png", CLOSED)
    box.sendkey("POWER")
    assert run.finish() == 0
    assert texts(run) == ["123"]
    msgs = [l for l in run.lines if l.startswith("testapp 0 form msg")]
    # Value key 12 at start: 1203 then 1205; the rest comes from the keys.
    assert [m for m in msgs if not m.startswith(("testapp 0 form msg 1013", "testapp 0 form msg 1014"))] == [
        "testapp 0 form msg 1203 p1 4", "testapp 0 form msg 1205 p1 4",
        f"testapp 0 form msg {TEXTENTER} p1 1", "testapp 0 form msg 1005 p1 9",
        f"testapp 0 form msg {CLICKED} p1 2", "testapp 0 form msg 1005 p1 9",
        f"testapp 0 form msg {LISTTOGGLE} p1 3", "testapp 0 form msg 1005 p1 9",
        f"testapp 0 form msg {COMBOSELCHANGE} p1 4",
    ]
    # Selection 0 set at start; Down Down OK selected the third item.
    assert [l.split()[-1] for l in run.lines if l.startswith("testapp 0 form selection")] == ["0", "2"]
    for png, (lit, dark) in ((open_png, DROPPED), (closed_png, CLOSED)):
        for x, y in lit:
            assert pixel(png, x, y) not in BLACK, (png.name, x, y)
        for x, y in dark:
            assert pixel(png, x, y) in BLACK, (png.name, x, y)


def test_broadcast_key_reaches_a_list_box_and_the_box_goes_on(box):
    # The list box redraws on the key; the broadcast used to hang the box there.
    run = start_form(box, "broadcast")
    run.wait_for(r"testapp 0 broadcast sent")
    run.wait_for(r"testapp 0 broadcast msg 1005 p1 2 p2 0xe050$")
    box.sendkey("OK")
    run.wait_for(r"testapp 0 broadcast msg 1005 p1 13 p2 0xd$")
    box.sendkey("POWER")
    assert run.finish() == 0
    # The view took the broadcast once, and then the remote's key.
    assert run.key_messages(0, "broadcast") == [(1005, 2, 0xE050), (1005, 13, 13)]
