"""The sample box as the run command boots it: a copy of box/ prepared by
scripts/prepare-box.sh, run with its own settings and channel list and no
test applications, driven with the remote and looked at on its screen."""
import shutil
import subprocess
import threading
import time

from conftest import Deadline, Running, SOURCE_DIR, scaled

SAMPLE = SOURCE_DIR / "box"

# The demo pictures' colours (scripts/prepare-box.sh).
WELCOME = (0x1E, 0x3A, 0x8A)
SLIDES = [(0xC0, 0x39, 0x2B), (0x27, 0xAE, 0x60), (0x29, 0x80, 0xB9)]
TODAY = (0xE6, 0x7E, 0x22)
TEST_CARD_ICON = (0x8E, 0x44, 0xAD)
MORE_ICON = (0x16, 0xA0, 0x85)
PAGE2_MIDDLE_ICON = (0x2E, 0x8B, 0x57)
LOGO = (0x34, 0x49, 0x5E)
PAGE2_LOGO = (0x7F, 0x8C, 0x8D)

# Screen points: inside the Lobby's video frame and its two slide-shows,
# inside the selected icon of a VOD menu, inside the list's logo.
VIDEO_POINT = (10, 10)
SLIDES_POINT = (970, 10)
TODAY_POINT = (970, 370)
SELECTED_ICON_POINT = (590, 300)
LOGO_POINT = (65, 20)
MARQUEE_BAND = (0, 660, 1280, 51)
# Where the news line's letters stand in the band (its text 36 pixels high).
TICKER_BAND = (0, 665, 1280, 50)
NAME_WINDOW = (40, 580, 901, 51)

INFO, LEFT, RIGHT = "sym 0xF014", "sym 0xF000", "sym 0xF001"


def prepare(box):
    """Makes the test's box a prepared copy of the sample box."""
    shutil.copytree(SAMPLE, box.work, dirs_exist_ok=True,
                    ignore=shutil.ignore_patterns("root", "arial.ttf", "*_new"))
    subprocess.run(["bash", str(SOURCE_DIR / "scripts" / "prepare-box.sh"), str(box.work)],
                   check=True, timeout=scaled(120))
    box.root = box.work / "root"


class SampleRun(Running):
    """qjnbox on the prepared copy, as the run command starts it (with
    extra environment a test gives, such as QJNBOX_TRACE; with `apps`, the
    test applications "box,<apps>": the box's own and those beside it)."""

    def __init__(self, box, apps=None, **extra):
        env = box.env(**extra)
        env.pop("QJNBOX_TEST_APPS", None)
        if apps:
            env["QJNBOX_TEST_APPS"] = "box," + apps
        self.box = box
        self.proc = box.start(env=env)
        self.lines = []
        self.err = []
        self.cond = threading.Condition()
        self.readers = [threading.Thread(target=self._read_out), threading.Thread(target=self._read_err)]
        for r in self.readers:
            r.start()
        self.wait_for(r"Sinage player!", timeout=60)
        remote = box.host("/dev/input/remote")
        wait_until("remote", remote.exists, timeout=30, step=0.2)


class Shot:
    def __init__(self, box, rect=None, osd=True):
        self.width, self.height, self.rgba = box.screenshot(rect, osd)

    def pixel(self, x, y):
        at = 4 * (y * self.width + x)
        return tuple(self.rgba[at:at + 4])


def point(box, xy, osd=True):
    """The pixel at one point of the screen, read alone: a picture of the
    whole screen is read again and again while the running text moves,
    seconds on a busy machine."""
    return Shot(box, (*xy, 1, 1), osd).pixel(0, 0)


def near(pixel, colour, tolerance=24):
    """An opaque pixel of about that colour."""
    return pixel[3] == 255 and all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def wait_until(what, check, timeout, step=0.5):
    """Polls check() until it gives a true value; bounded by timeout."""
    deadline = Deadline(timeout)
    while True:
        got = check()
        if got:
            return got
        if deadline.left() < 0:
            raise AssertionError(f"no {what} within {timeout} s")
        time.sleep(step)


def captured_bytes(box):
    folder = box.host("/var/capture")
    return sum(f.stat().st_size for f in folder.iterdir()) if folder.exists() else 0


def green_ink(shot):
    """The columns of the name window's green text, as (first, last)."""
    xs = []
    for y in range(shot.height):
        for x in range(shot.width):
            r, g, b, a = shot.pixel(x, y)
            if a > 0 and g > 128 and r < 100 and b < 100:
                xs.append(x)
    return (min(xs), max(xs)) if xs else None


def text_width(box, text, size):
    """The ink width of text in the box's system font at that glyph size,
    as ImageMagick draws it."""
    out = subprocess.run(["/usr/bin/convert-im6.q16", "-background", "black", "-fill", "white",
                          "-font", str((box.work / "arial.ttf").resolve()), "-pointsize", str(size),
                          "-density", "72", f"label:{text}", "-trim", "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True, timeout=scaled(30)).stdout
    return int(out)


def test_info_names_the_lobby_and_power_ends_the_box(box):
    prepare(box)
    run = SampleRun(box)

    def name_after_info():
        # A press before the list is running shows nothing; once a name is
        # up a further press would show the number, so look a while first.
        box.sendkey(INFO)
        deadline = Deadline(3)
        while deadline.left() > 0:
            ink = green_ink(Shot(box, NAME_WINDOW))
            if ink:
                return ink
            time.sleep(0.3)
        return None

    first, last = wait_until("channel name after info", name_after_info, timeout=40, step=0)
    # At the list's msgfont of 32: "Lobby", not another channel's name
    # (about 84 and 51 px wide).
    width = last + 1 - first
    assert abs(width - text_width(box, "Lobby", 32)) <= 8, width
    assert abs(width - text_width(box, "Hall", 32)) > 8, width

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
    assert "Good-bye !" in run.lines
    assert box.log("commands.log")[-1] == "reboot"


def test_info_names_the_hall_at_every_press_after_the_name_has_gone(box):
    """On channel 2 each press of INFO that comes after the name window has
    hidden itself (5 s) names the Hall again; the name and the number take
    turns only while the name is on screen (before, every second such press
    showed no name)."""
    prepare(box)
    run = SampleRun(box)
    hall_points = (VIDEO_POINT, SLIDES_POINT, TODAY_POINT, (640, 360))
    wait_until("the Lobby", lambda: any(near(point(box, SLIDES_POINT), c) for c in SLIDES), timeout=40)
    box.sendkey("2")
    wait_until("the Hall's video", lambda: all(point(box, p)[3] == 0 for p in hall_points), timeout=40)
    hall = text_width(box, "Hall", 32)
    for press in range(3):
        box.sendkey(INFO)
        ink = wait_until(f"the name after press {press + 1}", lambda: green_ink(Shot(box, NAME_WINDOW)), timeout=10)
        assert abs(ink[1] + 1 - ink[0] - hall) <= 8, (press, ink)
        wait_until("the name hidden", lambda: not green_ink(Shot(box, NAME_WINDOW)), timeout=15)
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def ticker_rows(box):
    """The running text's ink in the ticker band, a row a number (bit x set
    where the row's pixel x is the text's opaque yellow)."""
    shot = Shot(box, TICKER_BAND)
    rows = []
    for y in range(shot.height):
        row = shot.rgba[4 * y * shot.width:4 * (y + 1) * shot.width]
        bits = 0
        for x in range(shot.width):
            if row[4 * x + 3] == 255 and row[4 * x] > 128 and row[4 * x + 1] > 128 and row[4 * x + 2] < 100:
                bits |= 1 << x
        rows.append(bits)
    return shot.width, rows


def moved(bits, d):
    return bits << d if d >= 0 else bits >> -d


def ones(bits):
    return bin(bits).count("1")


def row_shifts(width, a, b):
    """Two pictures of the scrolling text: for each row, the shift that
    carries it exactly onto the second picture where both windows see the
    text (the one nearest the shift of the whole picture; None for a row
    with too little ink). None when the pictures share too little."""
    full = (1 << width) - 1
    best, shift = 0, 0
    for d in range(-width + 64, width - 64):
        shared = sum(ones(moved(ra, d) & rb) for ra, rb in zip(a, b))
        if shared > best:
            best, shift = shared, d
    ink = max(sum(ones(moved(ra, shift) & full) for ra in a), sum(ones(rb & moved(full, shift)) for rb in b))
    # Across the end of a pass the pictures hold other parts of the text,
    # which meet only by chance (a third of the ink or less); a picture with
    # rows of two steps still shares more than four fifths.
    if best < 300 or best < 0.6 * ink:
        return None
    shifts = []
    for ra, rb in zip(a, b):
        fits = [d for d in sorted(range(shift - 12, shift + 13), key=lambda d: abs(d - shift))
                if ones(ra) >= 8 and moved(ra, d) & full == rb & moved(full, d)]
        shifts.append(fits[0] if fits else None)
    return shifts


def split(shifts):
    """The shift of a pair's top rows less that of its bottom rows."""
    known = [d for d in (shifts or []) if d is not None]
    return known[0] - known[-1] if known else 0


def test_the_hall_ticker_is_upright_in_every_picture_of_it(box):
    """Channel 2 with no key pressed but 2: the news line read from the
    screen thirty times over about fifteen seconds. No picture holds its
    upper rows at an older place of the text than its lower rows (letters
    slanted forward: against the pictures before and after it, its top rows
    stand apart from its bottom ones in opposite ways). Before, fbshot read
    the band a row at a time while the text moved 2 pixels every 3 ms, and
    on a busy machine a read held up midway gave rows of two steps."""
    prepare(box)
    run = SampleRun(box)
    box.sendkey("2")
    hall_points = (VIDEO_POINT, SLIDES_POINT, TODAY_POINT, (640, 360))
    wait_until("the Hall's video", lambda: all(point(box, p)[3] == 0 for p in hall_points), timeout=40)
    pictures = []
    for _ in range(30):
        pictures.append(ticker_rows(box))
        time.sleep(0.3)
    pairs = [row_shifts(width, a, b) for (width, a), (_, b) in zip(pictures, pictures[1:])]
    # The text crosses the screen in about 8 s: most pairs share it.
    assert sum(1 for p in pairs if p is not None) >= 10, pairs
    # The text moves left: a picture whose top rows were read before a step
    # and its bottom rows after it has them further right, so its top rows
    # moved further than its bottom ones from the picture before, and less
    # to the picture after. (The box caught midway through a step shows the
    # opposite, as the screen itself does then.)
    slanted = [i for i in range(1, len(pairs)) if split(pairs[i - 1]) > 0 and split(pairs[i]) < 0]
    assert not slanted, [(i, pairs[i - 1], pairs[i]) for i in slanted]
    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_lobby_shows_its_pictures_and_running_text_then_plays_its_clips(box):
    prepare(box)
    run = SampleRun(box)

    def lobby_drawn():
        return (near(point(box, VIDEO_POINT), WELCOME)
                and any(near(point(box, SLIDES_POINT), c) for c in SLIDES)
                and near(point(box, TODAY_POINT), TODAY))

    wait_until("welcome picture and both slide-shows", lobby_drawn, timeout=20)

    def marquee_moves():
        a = Shot(box, MARQUEE_BAND).rgba
        time.sleep(0.5)
        b = Shot(box, MARQUEE_BAND).rgba
        # Yellow text (the running text's own colour) on the see-through band.
        drawn = any(b[i + 3] == 255 and b[i] > 128 and b[i + 1] > 128 for i in range(0, len(b), 4))
        return drawn and a != b

    wait_until("running text that scrolls", marquee_moves, timeout=20)

    # After the picture's 8 s the first clip plays behind the window.
    wait_until("see-through video window", lambda: point(box, VIDEO_POINT)[3] == 0, timeout=20)
    before = captured_bytes(box)
    wait_until("growing capture", lambda: captured_bytes(box) > before, timeout=10)
    assert point(box, VIDEO_POINT)[3] == 0

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def test_movies_menu_plays_a_clip_and_opens_its_second_page(box):
    prepare(box)
    run = SampleRun(box)

    def selected(colour, logo=LOGO):
        return near(point(box, SELECTED_ICON_POINT), colour) and near(point(box, LOGO_POINT), logo)

    box.sendkey("3")
    # The menu opens on "More films", with the list's logo.
    wait_until("Movies menu", lambda: selected(MORE_ICON), timeout=20)
    box.sendkey(LEFT)
    wait_until("test card icon selected", lambda: selected(TEST_CARD_ICON), timeout=10)

    box.sendkey("OK")
    folder = box.host("/var/capture")
    wait_until("clip playing", lambda: folder.exists() and any(folder.iterdir()), timeout=20)
    # The clip plays full screen over the menu; its end brings the menu back
    # as it was.
    wait_until("menu hidden", lambda: not selected(TEST_CARD_ICON), timeout=10)
    wait_until("menu back after the clip", lambda: selected(TEST_CARD_ICON), timeout=40)
    dvr = [f for f in sorted(folder.iterdir()) if f.name.endswith("dvr0")]
    clip = box.host("/media/disk/videos/clip1.ts")
    assert dvr and dvr[-1].read_bytes() == clip.read_bytes()

    box.sendkey(RIGHT)
    wait_until("more films icon selected", lambda: selected(MORE_ICON), timeout=10)
    box.sendkey("OK")
    wait_until("second page", lambda: selected(PAGE2_MIDDLE_ICON, PAGE2_LOGO), timeout=20)

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


# The Movies menu on the 1280x720 screen: the left edges of column slots 2
# to 4, the spans of the top and centre row slots, where the centre row's
# title starts.
MENU_COLUMNS = {2: 368, 3: 569, 4: 770}
MENU_COLUMN_WIDTH = 141
MENU_ROWS = {"top": (60, 150), "centre": (270, 450)}
ROW_TITLE_AT = (92, 232)
UP = "sym 0xF002"


def white_ink(shot, x, y, w, h):
    """The bounds (left, top, right, bottom) of white ink in a rectangle of
    a full-screen shot, or None."""
    xs, ys = [], []
    for py in range(y, y + h):
        for px in range(x, x + w):
            r, g, b, a = shot.pixel(px, py)
            if a == 255 and min(r, g, b) > 200:
                xs.append(px)
                ys.append(py)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def menu_faults(box, shot, row_title, rows):
    """What the shot lacks of a menu showing `rows` ({row slot: [(column
    slot, title)]}) with `row_title` over the centre row: each picture's
    label whole inside its slot (the top row shows the lower part of its
    pictures), each title under its picture, the row's title."""
    faults = []

    def check_width(what, bounds, text, size):
        width = bounds[2] + 1 - bounds[0] if bounds else 0
        if abs(width - text_width(box, text, size)) > 8:
            faults.append(f"{what} {text!r}: ink {bounds}")

    for slot, icons in rows.items():
        top, bottom = MENU_ROWS[slot]
        for column, title in icons:
            left = MENU_COLUMNS[column]
            # Inside the picture's white and black frame (the top row's
            # pictures have none on their cut side): ink on the first line
            # looked at is a label cut by the slot.
            label = white_ink(shot, left + 6, top + 6, MENU_COLUMN_WIDTH - 12, bottom - 12 - top)
            if not label or label[1] == top + 6:
                faults.append(f"label of {title!r} in the {slot} row: ink {label}")
            check_width("title", white_ink(shot, left, bottom + 4, MENU_COLUMN_WIDTH, 24), title, 20)
    x, y = ROW_TITLE_AT
    check_width("row title", white_ink(shot, x, y, 400, 38), row_title, 32)
    return faults


def test_movies_menu_shows_whole_rows_with_titles_and_prices(box):
    prepare(box)
    run = SampleRun(box)

    def shows(row_title, rows):
        faults = []

        def check():
            faults[:] = menu_faults(box, Shot(box), row_title, rows)
            return not faults

        try:
            wait_until("menu", check, timeout=30)
        except AssertionError:
            raise AssertionError(f"menu under {row_title!r}: {faults}") from None

    box.sendkey("3")
    new_row = [(2, "Test card 2.99"), (3, "Bars 1.99")]
    all_row = [(2, "Test card 2.99"), (3, "More films"), (4, "Bars 1.99")]
    shows("All films", {"top": new_row, "centre": all_row})
    # Up brings the other row to the centre; the row left goes on top.
    box.sendkey(UP)
    shows("New this week", {"top": all_row, "centre": new_row})

    box.sendkey("POWER")
    assert run.finish(timeout=30) == 0
