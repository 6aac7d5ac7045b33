"""The picture slide-shows and the running texts of the real qjnbox's signage
player, with the box's own applications on a visible 1280x720 screen and the
channel list, pictures and texts served by nginx on 127.0.0.1 (the shared
`signage` fixture): what the windows show, frame-buffer shot by shot, and what
the box fetched, by nginx's log."""
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

from conftest import Deadline, scaled, wait_until

CHANNEL_UP = "sym 0xF046"
CHANNEL_DOWN = "sym 0xF047"
INFO = "sym 0xF014"


def solid_png(colour, width=320, height=180):
    return subprocess.run(["/usr/bin/convert-im6.q16", "-size", f"{width}x{height}", f"xc:{colour}", "png:-"],
                          check=True, capture_output=True, timeout=scaled(30)).stdout


def channel_list(*items, marquees=""):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n<msgfont>32</msgfont>\n'
            '<msgposition>40,600,1240,660</msgposition>\n'
            f"{marquees}{''.join(items)}</ylm>\n")


def playlist_item(name, imgframes="", number=1):
    # The list names a channel "number - name": a bare name would be read as
    # the number, leaving the channel nameless and numbered 0.
    return f"<item><channel>{number} - {name}</channel><playlist>{imgframes}</playlist></item>\n"


def serve(signage, files, text):
    nginx = signage.nginx()
    for rel, data in files.items():
        nginx.put(rel, data)
    nginx.put("list.ylm", text)
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"), local_path="/media/disk/")
    return nginx


class Shot:
    """A rectangle of the screen, read straight from the frame-buffer file
    (1280 words 0xAARRGGBB a row, little-endian) in one go."""

    def __init__(self, box, x, y, w, h):
        self.w, self.h = w, h
        rows = []
        with open(box.host("/dev/fb0"), "rb") as fb:
            for row in range(y, y + h):
                fb.seek(4 * (row * 1280 + x))
                rows.append(fb.read(4 * w))
        self.words = b"".join(rows)

    def pixel(self, x, y):
        i = 4 * (y * self.w + x)
        blue, green, red = self.words[i:i + 3]
        return (red, green, blue)

    def yellow(self):
        """(x, y) of the running texts' glyph pixels (yellow, the default)."""
        out = []
        for i in range(0, len(self.words), 4):
            blue, green, red = self.words[i], self.words[i + 1], self.words[i + 2]
            if red > 200 and green > 200 and blue < 100:
                out.append(((i // 4) % self.w, (i // 4) // self.w))
        return out


def colour_name(rgb):
    names = {(255, 0, 0): "red", (0, 255, 0): "lime", (0, 0, 255): "blue", (255, 0, 255): "magenta"}
    return names.get(tuple(rgb))


def test_slide_shows_take_turns_centred_and_a_local_picture_stays_as_drawn(signage):
    files = {"p/red.png": solid_png("red"), "p/lime.png": solid_png("lime"), "p/blue.png": solid_png("blue")}
    local = signage.put("pictures/local.png", solid_png("magenta"))
    web = "".join(f"<img>{nginx_rel}</img>" for nginx_rel in ("p/red.png", "p/lime.png", "p/blue.png"))
    frames = (f'<imgframe coord="0,0,639,359" time="2">{web}</imgframe>'
              '<imgframe coord="640,0,1279,359" time="2"><img>file:///media/disk/pictures/local.png</img></imgframe>')
    nginx = serve(signage, files, channel_list(playlist_item("Pictures", frames)))
    run = signage.start()
    run.wait_for(r"^run myJPGMediaPlayer\(1\)$", timeout=30)

    def web_gets():
        return [r for r in nginx.requests() if r[0].startswith("GET /p/")]

    # Slide-show 0: the three pictures in turn, centred: (159, 89) to
    # (478, 268) of the window, the rest of it left alone.
    def settled_colour():
        """The picture's colour from a shot taken between two drawings (a
        shot during one can show two pictures at once)."""
        deadline = Deadline(3)
        while deadline.left() > 0:
            shot = Shot(signage.box, 0, 0, 640, 360)
            inside = {colour_name(shot.pixel(x, y)) for x, y in ((159, 89), (319, 179), (478, 268))}
            outside = {colour_name(shot.pixel(x, y)) for x, y in ((158, 88), (479, 269), (10, 10))}
            if len(inside) == 1:
                assert outside == {None}, outside
                return inside.pop()
            time.sleep(0.05)
        raise AssertionError("the window never settled")

    # A look a second until four pictures have come in turn (about 8 s of
    # the box's 2 s a picture).
    seen = []
    deadline = Deadline(20)
    while len(seen) < 4 and deadline.left() > 0:
        centre = settled_colour()
        if centre and (not seen or seen[-1] != centre):
            seen.append(centre)
        time.sleep(1)
    order = ["red", "lime", "blue"]
    assert len(seen) >= 3, seen
    for a, b in zip(seen, seen[1:]):
        assert order.index(b) == (order.index(a) + 1) % 3, seen

    # Slide-show 1: its only, local, picture is drawn once and held.
    assert wait_until(lambda: colour_name(Shot(signage.box, 640, 0, 640, 360).pixel(319, 179)) == "magenta", 10)
    local.write_bytes(solid_png("blue"))
    # Held while slide-show 0 fetches two more of its pictures: two of their
    # 2 s display times, each as long as a redraw of this one would take.
    fetched = len(web_gets())
    assert wait_until(lambda: len(web_gets()) >= fetched + 2, 10), web_gets()
    assert colour_name(Shot(signage.box, 640, 0, 640, 360).pixel(319, 179)) == "magenta"
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0
    assert "quit myJPGMediaPlayer(0)" in run.lines and "quit myJPGMediaPlayer(1)" in run.lines


def test_one_web_picture_is_fetched_every_display_time_and_no_time_holds_the_first(signage):
    files = {"one.png": solid_png("red"), "first.png": solid_png("lime"), "second.png": solid_png("blue")}
    frames = ('<imgframe coord="0,0,639,359" time="2"><img>one.png</img></imgframe>'
              '<imgframe coord="640,0,1279,359"><img>first.png</img><img>second.png</img></imgframe>')
    nginx = serve(signage, files, channel_list(playlist_item("Pictures", frames)))
    run = signage.start()
    run.wait_for(r"^run myJPGMediaPlayer\(1\)$", timeout=30)
    assert wait_until(lambda: nginx.gets("/one.png"), 30)
    start = len(nginx.gets("/one.png"))
    # Three more display times of 2 s (within 7 s on an idle machine); the
    # other slide-show meanwhile holds its first picture.
    assert wait_until(lambda: len(nginx.gets("/one.png")) - start >= 3, 7), nginx.gets("/one.png")
    assert colour_name(Shot(signage.box, 640, 0, 640, 360).pixel(319, 179)) == "lime"
    assert len(nginx.gets("/first.png")) == 1
    assert nginx.gets("/second.png") == []
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0


TEXT = "Running text 0123"


def test_both_utf16_byte_orders_of_a_still_text_look_the_same(signage):
    files = {"le.txt": b"\xff\xfe" + TEXT.encode("utf-16-le") + b"\r\x00\n\x00",
             "be.txt": b"\xfe\xff" + TEXT.encode("utf-16-be") + b"\x00\r\x00\n"}
    marquees = ('<marquee src="le.txt" coord="0,400,639,449" DIRECTION="left" SCROLLAMOUNT="0"></marquee>'
                '<marquee src="be.txt" coord="640,400,1279,449" DIRECTION="left" SCROLLAMOUNT="0"></marquee>')
    serve(signage, files, channel_list(playlist_item("Texts"), marquees=marquees))
    run = signage.start()
    run.wait_for(r"^run  marquee thread \(1\)$", timeout=30)
    assert wait_until(lambda: Shot(signage.box, 0, 400, 640, 50).yellow(), 30)
    assert wait_until(lambda: Shot(signage.box, 640, 400, 640, 50).yellow(), 10)
    left = Shot(signage.box, 0, 400, 640, 50)
    right = Shot(signage.box, 640, 400, 640, 50)
    assert left.words == right.words
    # Still: drawn at the window's left edge and not moving.
    assert min(x for x, _ in left.yellow()) < 10
    time.sleep(scaled(1))
    assert Shot(signage.box, 0, 400, 640, 50).words == left.words
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0


def test_running_text_moves_left_a_change_waits_for_the_old_text_and_up_scrolls_a_column(signage):
    old, new = "I", "W" * 30
    files = {"line.txt": old, "column.txt": "ABC"}
    # 2 pixels every 10 ms across, every 30 ms up.
    marquees = ('<marquee src="line.txt" coord="0,400,1279,449" DIRECTION="left" SCROLLDELAY="100" '
                'interval="2"></marquee>'
                '<marquee src="column.txt" coord="1200,0,1279,359" DIRECTION="up"></marquee>')
    nginx = serve(signage, files, channel_list(playlist_item("Texts"), marquees=marquees))
    run = signage.start()
    run.wait_for(r"^run  marquee thread \(1\)$", timeout=30)

    def line_left():
        pixels = Shot(signage.box, 0, 400, 1280, 50).yellow()
        return (min(x for x, _ in pixels), max(x for x, _ in pixels)) if pixels else None

    # The old text moves left between shots half a second apart.
    assert wait_until(lambda: (line_left() or (0, 0))[0] > 640, 30)
    first = line_left()
    assert wait_until(lambda: (line_left() or first)[0] < first[0], 5), (first, line_left())

    # Changed while the old text is on its way: the new text shows only once
    # the old one has left on the left.
    nginx.put("line.txt", new)
    trail = []
    deadline = Deadline(30)
    while deadline.left() > 0:
        span = line_left()
        if span and span[1] - span[0] > 200:
            break
        if span:
            trail.append(span[0])
        time.sleep(0.1)
    else:
        raise AssertionError(f"the new text never showed: {trail}")
    assert trail and min(trail) < 320, trail
    # The new text enters from the right edge.
    assert span[1] > 900

    def column_top():
        pixels = Shot(signage.box, 1200, 0, 80, 360).yellow()
        return min(y for _, y in pixels) if pixels else None
    assert wait_until(lambda: (column_top() or 0) > 180, 30)
    top = column_top()
    assert wait_until(lambda: (column_top() or top) < top, 5), (top, column_top())
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0


def test_text_without_interval_is_fetched_once_also_across_channels(signage):
    marquees = '<marquee src="once.txt" coord="0,400,1279,449" DIRECTION="left"></marquee>'
    text = channel_list(playlist_item("One"), playlist_item("Two", number=2), marquees=marquees)
    nginx = serve(signage, {"once.txt": TEXT}, text)
    run = signage.start()
    run.wait_for(r"^run  marquee thread \(0\)$", timeout=30)
    assert wait_until(lambda: Shot(signage.box, 0, 400, 1280, 50).yellow(), 30)
    changed = r"^changeChannel to XMLCHANNEL_TYPE_PLAYLIST "
    signage.box.sendkey(CHANNEL_UP)
    # Each channel's start is given its while to fetch the text again (it
    # must not): as long as on an idle machine, longer on a busy one.
    run.wait_for(changed, timeout=10)
    time.sleep(scaled(2))
    signage.box.sendkey(CHANNEL_DOWN)
    run.wait_for(changed, count=2, timeout=10)
    time.sleep(scaled(2))
    assert wait_until(lambda: Shot(signage.box, 0, 400, 1280, 50).yellow(), 10)
    assert len(nginx.gets("/once.txt")) == 1
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0


def status_kib(pid, key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(f"{key}:"):
            return int(line.split()[1])
    raise AssertionError(f"no {key}")


def resident_kib(pid):
    return status_kib(pid, "VmRSS")


def test_megabyte_text_keeps_memory_bounded_and_the_box_answers(signage):
    marquees = '<marquee src="big.txt" coord="0,400,1279,449" DIRECTION="left" SCROLLDELAY="10" interval="2"></marquee>'
    nginx = serve(signage, {"big.txt": "small"}, channel_list(playlist_item("Lobby"), marquees=marquees))
    run = signage.start(ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=8")
    run.wait_for(r"^run  marquee thread \(0\)$", timeout=30)
    assert wait_until(lambda: Shot(signage.box, 0, 400, 1280, 50).yellow(), 30)
    # Measured once the text has been fetched again: its fetching and
    # drawing have each run.
    assert wait_until(lambda: len(nginx.gets("/big.txt")) >= 2, 20)
    before = resident_kib(run.proc.pid)
    nginx.put("big.txt", "W" * (1 << 20))
    assert wait_until(lambda: len(nginx.gets("/big.txt")) >= 3, 20)

    def wide_text():
        pixels = Shot(signage.box, 0, 400, 1280, 50).yellow()
        return pixels and max(x for x, _ in pixels) - min(x for x, _ in pixels) > 1000

    # Measured once the megabyte text runs across the band and has been
    # fetched twice more.
    assert wait_until(wide_text, 30)
    fetched = len(nginx.gets("/big.txt"))
    assert wait_until(lambda: len(nginx.gets("/big.txt")) >= fetched + 2, 20)
    assert resident_kib(run.proc.pid) - before < 64 * 1024
    # The info key still draws the channel's name into the message band.
    band = (40, 600, 1201, 61)
    empty = Shot(signage.box, *band).words
    signage.box.sendkey(INFO)
    assert wait_until(lambda: Shot(signage.box, *band).words != empty, 10)
    signage.box.sendkey("POWER")
    assert run.finish(timeout=30) == 0


def settled_anon(pid):
    """Waits until the box's anonymous memory holds still (three readings
    half a second apart within 256 KiB): the channel's own start-up work
    done. A box that never holds still is measured when the wait gives up."""
    readings = []

    def still():
        readings.append(status_kib(pid, "RssAnon"))
        return len(readings) >= 3 and max(readings[-3:]) - min(readings[-3:]) <= 256
    wait_until(still, 10, step=0.5)


def photo_jpeg(width, height, seed):
    """A JPEG of about a photograph's detail and file size."""
    return subprocess.run(["/usr/bin/convert-im6.q16", "-seed", str(seed), "-size", f"{width}x{height}", "plasma:",
                           "jpg:-"], check=True, capture_output=True, timeout=scaled(120)).stdout


# What the box keeps resident for speed of the pictures it showed: the pixel
# store's kept blocks and its shelf (the README's figure), and a few MiB for
# what else a channel change leaves.
KEPT_FOR_SPEED_KIB = 36 * 1024
SLACK_KIB = 4 * 1024


def test_a_slide_show_of_many_picture_sizes_keeps_no_more_than_its_bound(signage):
    """Twenty JPEGs of twenty sizes, 400x225 to 1920x1080, shown in turn on
    a full-screen slide-show for three passes, then the channel of a still
    picture again: the box's anonymous memory ends at most the memory kept
    for speed above its value on that channel before the show, and the
    passes after the first add nothing."""
    from test_page_memory import sanitized
    sizes = [(w, w * 9 // 16) for w in (400 + (1920 - 400) * i // 19 for i in range(20))]
    # Made side by side: each is a convert process of its own.
    with ThreadPoolExecutor(4) as pool:
        jpegs = list(pool.map(lambda n: photo_jpeg(*sizes[n], n), range(len(sizes))))
    files = {f"p/{n}.jpg": jpeg for n, jpeg in enumerate(jpegs)}
    signage.put("pictures/still.png", solid_png("magenta"))
    still = ('<imgframe coord="0,0,639,359" time="1">'
             '<img>file:///media/disk/pictures/still.png</img></imgframe>')
    show = ('<imgframe coord="0,0,1279,719" time="1">'
            + "".join(f"<img>p/{n}.jpg</img>" for n in range(len(sizes))) + "</imgframe>")
    nginx = serve(signage, files, channel_list(playlist_item("Still", still),
                                               playlist_item("Show", show, number=2)))
    run = signage.start()
    pid = run.proc.pid

    def still_shown():
        return colour_name(Shot(signage.box, 0, 0, 640, 360).pixel(319, 179)) == "magenta"

    assert wait_until(still_shown, 60)
    settled_anon(pid)
    before = status_kib(pid, "RssAnon")
    signage.box.sendkey(CHANNEL_UP)

    def shown():
        return [r[0] for r in nginx.requests() if r[0].startswith("GET /p/")]

    passes = []
    for n in range(1, 4):
        assert wait_until(lambda: len(shown()) >= n * len(sizes) + 1, 300), shown()[-3:]
        passes.append(status_kib(pid, "RssAnon"))
    signage.box.sendkey(CHANNEL_DOWN)
    assert wait_until(still_shown, 60)
    settled_anon(pid)
    after = status_kib(pid, "RssAnon")
    print(f"anonymous memory: {before} KiB before the show, {passes} after each pass, {after} after it "
          f"(+{(after - before) / 1024:.1f} MiB)")
    if sanitized():
        print("the test build is sanitized: its anonymous memory is the sanitizers'; the figures are checked on an "
              "optimised build")
    else:
        assert after - before <= KEPT_FOR_SPEED_KIB + SLACK_KIB, (before, passes, after)
        assert passes[-1] - passes[0] <= SLACK_KIB, passes
    signage.box.sendkey("POWER")
    assert run.finish(timeout=20) == 0
