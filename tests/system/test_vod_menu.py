"""The VOD menu on a visible 1280x720 box of the box's own applications: the
menu with its selection frame, pictures and logo, further pages with the back
key, the purchase dialog against a fake QJTCP server, the seek bar of a VOD
stream, and the sample box's "Movies" menu."""
import re
import shutil
import socket
import subprocess
import threading
import time
from pathlib import Path

import pytest

from conftest import SOURCE_DIR, scaled
from conftest import Nginx as BoxNginx
from conftest import wait_until as box_wait_until
from osd_screen import Shot
from test_player_jobs import captures, make_clip
from test_sample_box import text_width

CONVERT = "/usr/bin/convert-im6.q16"
AGENT = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)"
UP, DOWN, LEFT, RIGHT, BACK = "sym 0xF002", "sym 0xF003", "sym 0xF000", "sym 0xF001", "sym 0xF103"
SEEK_FORWARD, STOP = "sym 0xF049", "sym 0xF052"


def wait_until(done, timeout, step=0.1):
    """The fixture's wait, polling less often: many of these looks take a
    screen shot."""
    return box_wait_until(done, timeout, step)


def shot_when(vod, ready, timeout=15):
    """The screen once ready(shot) has held on two shots in a row (a screen
    caught half drawn holds it on one at most), else the last shot taken:
    the checks after it say what is wrong."""
    shots = []

    def settled():
        shots.append(vod.shot())
        return len(shots) > 1 and ready(shots[-2]) and ready(shots[-1])
    wait_until(settled, timeout, step=0.2)
    return shots[-1]


def png(colour, w=141, h=180, noisy=False):
    """A solid picture; a noisy one is nearly solid but does not compress, so
    that it comes slowly behind a rate limit."""
    noise = ["-attenuate", "0.2", "+noise", "Uniform"] if noisy else []
    return subprocess.run([CONVERT, "-size", f"{w}x{h}", f"xc:{colour}", *noise, "png:-"],
                          check=True, capture_output=True).stdout


def pixel(shot, x, y):
    w, _, rgba = shot
    i = (y * w + x) * 4
    return tuple(rgba[i:i + 3])


class Nginx(BoxNginx):
    """nginx on a free port, started at once, logging
    request|host|agent|accept|referer|status, with the menu's folders: a PNG
    served as application/octet-stream, a slow one, a 302 and a 301."""

    def __init__(self, locations=""):
        super().__init__(
            "    location /octet/ { types { } default_type application/octet-stream; }\n"
            "    location /slow/ { limit_rate 2k; }\n"
            "    location /redir/ { rewrite ^/redir/(.*)$ /$1 redirect; }\n"
            "    location /moved/ { rewrite ^/moved/(.*)$ /img/$1 permanent; }\n" + locations,
            log_fields=("$request", "$http_host", "$http_user_agent", "$http_accept", "$http_referer", "$status"),
            types="image/png png; text/xml xml;")
        self.start()

    def close(self):
        self.remove()


class FakeQjtcp:
    """A QJTCP server on 127.0.0.1: answers each handshake line by its
    VIDEONAME from `answers` ("{port}" is the data port; None: silence), takes
    the viewer's word on the data connection and then sends `data`."""

    def __init__(self, answers, data=b""):
        self.answers = answers
        self.data = data
        self.lines = []
        self.greetings = []
        self.connections = 0  # control connections accepted
        self.stop = False
        self.control = socket.create_server(("127.0.0.1", 0))
        self.datasock = socket.create_server(("127.0.0.1", 0))
        self.port = self.control.getsockname()[1]
        self.data_port = self.datasock.getsockname()[1]
        for sock in (self.control, self.datasock):
            sock.settimeout(0.1)
        self.threads = [threading.Thread(target=self._control_loop), threading.Thread(target=self._data_loop)]
        for t in self.threads:
            t.start()

    def _accept(self, sock):
        try:
            conn, _ = sock.accept()
            conn.settimeout(0.2)
            return conn
        except OSError:
            return None

    def _control_loop(self):
        while not self.stop:
            conn = self._accept(self.control)
            if not conn:
                continue
            self.connections += 1
            with conn:
                while not self.stop:
                    try:
                        got = conn.recv(1024)
                    except socket.timeout:
                        continue
                    if not got:
                        break
                    text = got.decode(errors="replace")
                    self.lines.append(text)
                    name = text.split("VIDEONAME=", 1)[1] if "VIDEONAME=" in text else None
                    if name is None:
                        conn.sendall(b"OK")
                        continue
                    answer = self.answers.get(name, "qjtcp_error=-6")
                    if answer is not None:
                        conn.sendall(answer.replace("{port}", str(self.data_port)).encode())

    def _data_loop(self):
        while not self.stop:
            conn = self._accept(self.datasock)
            if not conn:
                continue
            with conn:
                word = b""
                while not self.stop and len(word) < 17:
                    try:
                        part = conn.recv(64)
                    except socket.timeout:
                        continue
                    if not part:
                        break
                    word += part
                self.greetings.append(word.decode(errors="replace"))
                if word == b"user_confirmation":
                    try:
                        conn.sendall(self.data)
                    except OSError:
                        pass

    def close(self):
        self.stop = True
        for t in self.threads:
            t.join()
        self.control.close()
        self.datasock.close()


class VodBox:
    """The shared signage box with the screenshot the checks read."""

    def __init__(self, signage):
        self.signage = signage
        self.box = signage.box

    def settings(self, **rows):
        self.signage.settings(**rows)

    def put(self, rel, data):
        """A file of the media mirror, named by its box URL."""
        self.signage.put(rel, data)
        return f"file:///media/disk/{rel}"

    def start(self):
        return self.signage.start()

    def shot(self):
        return self.box.screenshot()


@pytest.fixture
def vod(signage):
    return VodBox(signage)


COLOURS = {"red": (255, 0, 0), "green": (0, 128, 0), "blue": (0, 0, 255), "cyan": (0, 255, 255),
           "magenta": (255, 0, 255), "orange": (255, 165, 0)}


def menu_list(vod_xml, extra=""):
    return f'<?xml version="1.0"?>\n<ylm>{extra}<item><channel>1 - Movies</channel>{vod_xml}</item></ylm>\n'


def rows_vod(rows, base):
    """rows: lists of (picture path, link path)."""
    out = "<vod>"
    for row in rows:
        out += '<frame title="row">' + "".join(
            f'<icon src="{base}{src}" href="{base}{href}">{href}</icon>' for src, href in row) + "</frame>"
    return out + "</vod>"


def test_menu_frame_pictures_logo_and_wrapping_keys(vod):
    nginx = Nginx()
    try:
        for name in COLOURS:
            nginx.put(f"img/{name}.png", png(name))
        nginx.put("logo.png", png("yellow", 40, 30))
        names = list(COLOURS)
        rows = [[(f"img/{names[c % 6]}.png", f"v0_{c}.ts") for c in range(12)],
                [(f"img/{names[(c + 1) % 6]}.png", f"v1_{c}.ts") for c in range(11)] + [("img/none.png", "v1_11.ts")],
                [("img/red.png", "v2_0.ts"), ("img/green.png", "v2_1.ts")]]
        nginx.put("list.ylm", menu_list(rows_vod(rows, nginx.url("")), f'<logo src="{nginx.url("logo.png")}" '
                                                                           'x="20" y="10"></logo>'))
        vod.settings(epgurl=nginx.url("list.ylm"))
        vod.start()
        assert wait_until(lambda: len(nginx.gets("/img/orange.png")) > 0, 30)

        def first_screen(shot):
            return (pixel(shot, 561, 268)[:2] == (255, 255) == pixel(shot, 718, 452)[:2]
                    and pixel(shot, 574, 275) == COLOURS[names[4]] == pixel(shot, 704, 444)
                    and pixel(shot, 25, 15) == (255, 255, 0))
        shot = shot_when(vod, first_screen)
        assert pixel(shot, 561, 268)[:2] == (255, 255) and pixel(shot, 718, 452)[:2] == (255, 255)
        # Row 1 selects its icon 3 (of the middle 7): picture colour names[4].
        assert pixel(shot, 574, 275) == COLOURS[names[4]] == pixel(shot, 704, 444)
        assert pixel(shot, 25, 15) == (255, 255, 0)  # the logo
        for _ in range(4):
            vod.box.sendkey(LEFT)
        shot = shot_when(vod, lambda shot: pixel(shot, 600, 300) == (0, 0, 0))
        # Left from the first icon selects the last: the 404 picture's placeholder.
        assert pixel(shot, 600, 300) == (0, 0, 0)
        vod.box.sendkey(DOWN)
        shot = shot_when(vod, lambda shot: pixel(shot, 840, 360) == (0, 0, 0) == pixel(shot, 200, 360))
        # The 2-icon row: slots it does not fill are black, with no sides.
        assert pixel(shot, 840, 360) == (0, 0, 0) and pixel(shot, 200, 360) == (0, 0, 0)
        vod.box.sendkey(DOWN)  # from the last row to the first
        shot = shot_when(vod, lambda shot: pixel(shot, 600, 300) == COLOURS[names[3]])
        assert pixel(shot, 600, 300) == COLOURS[names[3]]
    finally:
        nginx.close()


def page_xml(nginx, pictures, logo=""):
    icons = "".join(f'<icon src="{src}" href="{href}">{href}</icon>' for src, href in pictures)
    return f'<ylm>{logo}<vod><frame title="page">{icons}</frame></vod></ylm>'


def test_pages_load_with_headers_and_back_key(vod):
    nginx = Nginx()
    try:
        for name in COLOURS:
            nginx.put(f"img/{name}.png", png(name))
        nginx.put("logo.png", png("yellow", 40, 30))
        nginx.put("octet/cyan.png", png("cyan"))
        nginx.put("slow/big.png", png("magenta", 400, 400, noisy=True))
        # A loaded page selects its middle icon: of two the second, of three the second.
        nginx.put("page2.xml", page_xml(nginx, [("img/red.png", "page3.xml"), ("slow/big.png", "x.ts")]))
        nginx.put("page3.xml", page_xml(nginx, [("octet/cyan.png", "a.ts"), ("moved/blue.png", "page404.xml"),
                                                 ("img/green.png", "redir/page2.xml")]))
        logo = f'<logo src="{nginx.url("logo.png")}" x="20" y="10"></logo>'
        nginx.put("list.ylm", menu_list(rows_vod([[("img/orange.png", "page2.xml")]], nginx.url("")), logo))
        vod.settings(epgurl=nginx.url("list.ylm"))
        vod.start()

        def centre_is(colour, x=600, y=300):
            return wait_until(lambda: pixel(vod.shot(), x, y) == COLOURS[colour], 15, step=0.3)

        assert centre_is("orange")
        vod.box.sendkey("OK")
        assert wait_until(lambda: nginx.gets("/img/red.png"), 20)
        page = nginx.gets("/page2.xml")[0]
        assert page[1] == f"127.0.0.1:{nginx.port}" and page[2] == AGENT
        red = nginx.gets("/img/red.png")[0]
        assert red[1] == f"127.0.0.1:{nginx.port}" and red[2] == AGENT and red[3] == "image/gif, image/jpeg"
        assert centre_is("red", 440, 360)  # the first icon, left of the selected one
        vod.box.sendkey(LEFT, "OK")  # page3, while page2's slow picture may still come
        assert centre_is("blue")
        moved = nginx.gets("/img/blue.png")[0]
        assert moved[3] == "image/gif, image/jpeg, image/png" and moved[4].endswith("/moved/blue.png")
        assert centre_is("cyan", 440, 360)  # served as application/octet-stream
        # Page2's slow picture, still coming, is never drawn on page3.
        time.sleep(scaled(2))
        shot = vod.shot()
        seen = [pixel(shot, x, y) for x in range(60, 1220, 20) for y in (100, 360, 600)]
        assert not [p for p in seen if p[0] > 200 and p[1] < 60 and p[2] > 200]
        assert pixel(shot, 25, 15) == (255, 255, 0)  # a page without a logo keeps the shown one
        vod.box.sendkey("OK")  # a page answering 404: nothing changes
        assert wait_until(lambda: [g for g in nginx.gets("/page404.xml") if g[-1] == "404"], 10)
        time.sleep(scaled(1))  # room for what the box might wrongly do with the answer
        shot = vod.shot()
        assert pixel(shot, 600, 300) == COLOURS["blue"] and pixel(shot, 440, 360) == COLOURS["cyan"]
        for colour, x, y in (("red", 440, 360), ("orange", 600, 300)):  # page2, then the home page
            vod.box.sendkey(BACK)
            assert centre_is(colour, x, y)
        vod.box.sendkey(BACK)  # on the home page: no change
        time.sleep(scaled(1))
        shot = vod.shot()
        assert pixel(shot, 600, 300) == COLOURS["orange"] and pixel(shot, 440, 360) == (0, 0, 0)
        # A page behind a 302 loads: page3's last icon links to page2 through a redirect.
        vod.box.sendkey("OK")
        assert centre_is("red", 440, 360)
        vod.box.sendkey(LEFT, "OK")
        assert centre_is("cyan", 440, 360)
        vod.box.sendkey(RIGHT)
        assert centre_is("green")
        vod.box.sendkey("OK")
        assert wait_until(lambda: [g for g in nginx.gets("/redir/page2.xml") if g[-1] == "302"], 10)
        assert centre_is("red", 440, 360)
    finally:
        nginx.close()


def test_purchase_dialog_table(vod):
    server = FakeQjtcp({
        "drama1.ts": "tcp_port={port} sec=60 x user_point=10 movie_point=5",
        "poor.ts": "tcp_port={port} sec=60 x user_point=3 movie_point=5",
        "free.ts": "tcp_port={port} sec=60",
        "badlogin.ts": "qjtcp_error=-4",
        "silent.ts": None,
    }, data=(b"\x47" + b"\x00" * 187) * 2000)
    try:
        host = f"QJTCP://127.0.0.1:{server.port}/"
        # Six icons: the middle one, gone.ts (answered -6), is selected first.
        names = ("drama1.ts", "poor.ts", "free.ts", "gone.ts", "badlogin.ts", "silent.ts")
        vod_xml = "<vod><frame>" + "".join(f'<icon href="{host}{n}">T</icon>' for n in names) + "</frame></vod>"
        vod.settings(epgurl=vod.put("ylm/list.ylm", menu_list(vod_xml)), playername="viewer",
                     local_path="/media/disk/")
        vod.start()

        def yellow(x, y):
            return pixel(vod.shot(), x, y)[:2] == (255, 255)

        def menu_back():
            return wait_until(lambda: yellow(561, 268) and not yellow(540, 465) and not yellow(540, 575), 15,
                              step=0.3)

        assert wait_until(lambda: yellow(561, 268), 15, step=0.3)
        vod.box.sendkey("OK")  # gone.ts: "Movie not exist" with Cancel alone
        assert wait_until(lambda: yellow(540, 465), 10, step=0.3)
        assert server.greetings == []
        vod.box.sendkey("OK")
        assert menu_back()
        vod.box.sendkey(LEFT, LEFT, LEFT, "OK")  # drama1.ts: 10 and 5 points
        assert wait_until(lambda: len(server.greetings) == 1, 10)
        assert re.fullmatch(r"MACID=[0-9A-Fa-f]{12} USERNAME=viewer PASSWORD=\S+ VIDEONAME=drama1\.ts",
                            server.lines[-1])
        assert server.greetings[0] == "user_cancellation"
        assert wait_until(lambda: yellow(795, 578), 10, step=0.3)  # OK selected
        vod.box.sendkey(LEFT)
        assert wait_until(lambda: yellow(475, 578) and not yellow(795, 578), 10, step=0.3)
        vod.box.sendkey("OK")  # Cancel: the menu back as it was
        assert menu_back()
        vod.box.sendkey(RIGHT, "OK")  # poor.ts: 3 of 5 points, Cancel alone
        assert wait_until(lambda: yellow(540, 575), 10, step=0.3)
        assert not yellow(795, 578) and server.greetings[-1] == "user_cancellation"
        vod.box.sendkey("OK")
        assert menu_back()
        vod.box.sendkey(RIGHT, "OK")  # free.ts: no point fields, played at once
        assert wait_until(lambda: "user_confirmation" in server.greetings, 10)
        assert [l for l in server.lines if l.endswith("VIDEONAME=free.ts")]
    finally:
        server.close()


# The purchase dialog's texts, read off the screen: the words of a line are
# told apart by the blank columns between them and matched, word by word,
# against their widths in the box's system font at the dialog's glyph size.
DIALOG_TEXTS = ("Connection error", "No MACID Filed", "Userid and password error",
                "Time Expired. Please pay fee asap.", "press any key to setup", "Movie not exist",
                "No User Billing Information", "No Video Billing Informaiton", "Current points", "Movie points")
WHITE, GREEN, RED = (255, 255, 255), (0, 255, 0), (255, 0, 0)
TEXT_X, FIRST_LINE, SECOND_LINE, NUMBER_X = 472, 215, 325, 822


def line_ink(box, colour, x, y):
    """The columns holding pixels of exactly `colour` in the line of 50-px
    text drawn at (x, y), and the top row of that ink."""
    shot = Shot(box, (x, y, 1280 - x, 80))
    columns, top = [], None
    for cx in range(shot.width):
        rows = [cy for cy in range(shot.height) if shot.rgb(cx, cy) == colour]
        if rows:
            columns.append(x + cx)
            top = min(rows) + y if top is None else min(top, min(rows) + y)
    return columns, top


def words(columns, gap=9):
    """The widths of the runs of columns parted by at least `gap` blank ones."""
    runs = []
    for c in columns:
        if runs and c - runs[-1][1] <= gap:
            runs[-1][1] = c
        else:
            runs.append([c, c])
    return [last + 1 - first for first, last in runs]


class DialogReader:
    """Reads the dialog's lines off the box's screen."""

    def __init__(self, box):
        self.box = box
        self.widths = {}

    def width(self, text):
        if text not in self.widths:
            self.widths[text] = text_width(self.box, text, 50)
        return self.widths[text]

    def read(self, colour, x, y, texts=DIALOG_TEXTS):
        """Which of `texts` is drawn in `colour` at (x, y); otherwise what
        was found there, for the failure message."""
        columns, top = line_ink(self.box, colour, x, y)
        if not columns:
            return None
        if not (x <= columns[0] <= x + 8 and y <= top <= y + 20):
            return f"ink from ({columns[0]},{top})"
        seen = words(columns)
        found = [t for t in texts if len(t.split()) == len(seen)
                 and all(abs(w - self.width(word)) <= 3 for w, word in zip(seen, t.split()))]
        return found[0] if len(found) == 1 else f"words of {seen} px: {found}"


def menu_shown(vod):
    """The menu's selection frame is back and no dialog button is left."""
    def back():
        shot = vod.shot()
        return (pixel(shot, 561, 268)[:2] == (255, 255) and pixel(shot, 540, 465)[:2] != (255, 255)
                and pixel(shot, 540, 575)[:2] != (255, 255))
    return wait_until(back, 20, step=0.3)


class Selector:
    """Moves the selection along a one-row menu, which starts on its middle
    icon."""

    def __init__(self, vod, count):
        self.vod = vod
        self.at = count // 2

    def ok_on(self, index):
        keys = [RIGHT if index > self.at else LEFT] * abs(index - self.at)
        self.vod.box.sendkey(*keys, "OK")
        self.at = index


# video name, the fake's answer (None: silence), whether the server is asked,
# the lines under the title, the box's line after the handshake (None:
# none), whether a key then opens the setup page
MESSAGE_ROWS = [
    ("badlogin.ts", "qjtcp_error=-4", True, ("Userid and password error", "press any key to setup"),
     "get port is -4", True),
    ("gone.ts", "qjtcp_error=-6", True, ("Movie not exist",), "get port is -6", False),
    ("silent.ts", None, True, ("Connection error",), None, False),
    # The name would split the handshake line: the server is never asked.
    ("my film.ts", "tcp_port={port} sec=60", False, ("Connection error",), None, False),
]
SETUP_PAGE = "QTW get BROWSER_LINK_NOTIFY message file://setup/QJNBox_setup_menu.htm "


def test_purchase_dialog_messages_table(vod):
    server = FakeQjtcp({name: answer for name, answer, *_ in MESSAGE_ROWS})
    try:
        host = f"QJTCP://127.0.0.1:{server.port}/"
        vod_xml = "<vod><frame>" + "".join(f'<icon href="{host}{row[0]}">T</icon>' for row in MESSAGE_ROWS) + \
            "</frame></vod>"
        vod.settings(epgurl=vod.put("ylm/list.ylm", menu_list(vod_xml)), local_path="/media/disk/")
        run = vod.start()
        reader = DialogReader(vod.box)
        select = Selector(vod, len(MESSAGE_ROWS))
        assert menu_shown(vod)
        for index, (name, _, asked, texts, _, setup) in enumerate(MESSAGE_ROWS):
            connections, heard = server.connections, len(server.lines)
            select.ok_on(index)
            # A silent server is given up after its three waits for a reply.
            assert wait_until(lambda: pixel(vod.shot(), 540, 465)[:2] == (255, 255), 40, step=0.3), name
            assert reader.read(WHITE, TEXT_X, FIRST_LINE) == texts[0], name
            second = reader.read(WHITE, TEXT_X, SECOND_LINE)
            assert second == (texts[1] if len(texts) > 1 else None), name
            if asked:
                assert server.lines[heard:] == [server.lines[-1]] and server.lines[-1].endswith(f"VIDEONAME={name}")
            else:
                assert server.connections == connections and len(server.lines) == heard, server.lines
            if setup:
                setup_pages = run.lines.count(SETUP_PAGE)
                vod.box.sendkey("OK")
                run.wait_for("^" + re.escape(SETUP_PAGE) + "$", count=setup_pages + 1)
                vod.box.sendkey("sym 0xF012")  # F1 leaves the browser: back to the menu
            else:
                vod.box.sendkey("OK")  # the dialog's Cancel
            assert menu_shown(vod), name
        assert server.greetings == []
        vod.box.sendkey("POWER")
        assert run.finish(timeout=30) == 0
        # What the box printed of each handshake, up to the next one: the
        # server's error, nothing for silence, and no handshake at all for
        # the name with a blank. Nothing was played.
        out = run.lines
        starts = [i for i, l in enumerate(out) if "VIDEONAME=" in l] + [len(out)]
        printed = [[l for l in out[a:b] if l.startswith("get port is")] for a, b in zip(starts, starts[1:])]
        asked_rows = [row for row in MESSAGE_ROWS if row[2]]
        assert [out[i].split("VIDEONAME=")[1] for i in starts[:-1]] == [row[0] for row in asked_rows]
        assert printed == [[row[4]] if row[4] else [] for row in asked_rows]
        assert not [l for l in out if l.startswith("./tvHostApp_qjnbox")]
    finally:
        server.close()


def wait_growing(box, before, timeout=60):
    """The capture the new job made, once it has grown between two looks
    (bounded generously: a loaded machine may take long to start a job)."""
    def new_capture():
        made = [c for c in captures(box) if c.name.endswith("dvr0") and c not in before]
        return made[-1] if made and made[-1].stat().st_size > 0 else None
    capture = wait_until(new_capture, timeout, step=0.2)
    assert capture, "no capture"
    size = capture.stat().st_size
    assert wait_until(lambda: capture.stat().st_size > size, timeout, step=0.2), "the capture does not grow"
    return capture


def test_purchase_dialog_ok_plays_and_an_http_link_plays_without_asking(vod, tmp_path):
    clip = make_clip(tmp_path / "movie.ts", seconds=30).read_bytes()
    server = FakeQjtcp({"drama1.ts": "tcp_port={port} sec=60 x user_point=10 movie_point=5"}, data=clip)
    nginx = Nginx()
    try:
        nginx.put("clip.ts", clip)
        rows = [  # link, the player's command line, whether the QJTCP server is asked
            (f"QJTCP://127.0.0.1:{server.port}/drama1.ts",
             f"./tvHostApp_qjnbox -filename drama1.ts -rtp_tcp_url 127.0.0.1 -port {server.port} ", True),
            (nginx.url("clip.ts"), f"./tvHostApp_qjnbox -filename clip.ts -http_url 127.0.0.1 -port {nginx.port} ",
             False),
        ]
        vod_xml = "<vod><frame>" + "".join(f'<icon href="{link}">T</icon>' for link, *_ in rows) + "</frame></vod>"
        vod.settings(epgurl=vod.put("ylm/list.ylm", menu_list(vod_xml)), playername="viewer",
                     local_path="/media/disk/")
        run = vod.start()
        reader = DialogReader(vod.box)
        select = Selector(vod, len(rows))
        assert menu_shown(vod)
        for index, (link, command, asked) in enumerate(rows):
            connections, before = server.connections, captures(vod.box)
            select.ok_on(index)
            if asked:
                assert wait_until(lambda: pixel(vod.shot(), 795, 578)[:2] == (255, 255), 15, step=0.3)
                assert reader.read(WHITE, TEXT_X, FIRST_LINE) == "Current points"
                assert reader.read(WHITE, TEXT_X, SECOND_LINE) == "Movie points"
                assert reader.read(GREEN, NUMBER_X, FIRST_LINE, ("10", "5")) == "10"
                assert reader.read(RED, NUMBER_X, SECOND_LINE, ("10", "5")) == "5"
                assert wait_until(lambda: server.greetings == ["user_cancellation"], 10), server.greetings
                vod.box.sendkey("OK")  # buy
            run.wait_for("^" + re.escape(command))
            capture = wait_growing(vod.box, before)
            played = capture.read_bytes()
            assert played == clip[:len(played)], link
            assert server.greetings == ["user_cancellation", "user_confirmation"]
            if not asked:
                assert server.connections == connections
            vod.box.sendkey(STOP)  # the job ends: the menu comes back
            assert menu_shown(vod), link
        assert len([l for l in server.lines if l.endswith("VIDEONAME=drama1.ts")]) == 2
    finally:
        server.close()
        nginx.close()


def test_seek_bar_on_a_stream(vod, tmp_path):
    # A stream the player can take apart, long enough to outlast the test.
    clip = make_clip(tmp_path / "movie.ts", seconds=60).read_bytes()
    server = FakeQjtcp({"movie.ts": "tcp_port={port} sec=3600"}, data=clip)
    try:
        vod_xml = f'<vod><frame><icon href="QJTCP://127.0.0.1:{server.port}/movie.ts">M</icon></frame></vod>'
        vod.settings(epgurl=vod.put("ylm/list.ylm", menu_list(vod_xml)), local_path="/media/disk/")
        vod.start()
        assert menu_shown(vod)
        before = captures(vod.box)
        vod.box.sendkey("OK")
        assert wait_until(lambda: server.greetings, 10)
        # The keys go to the player once it plays.
        wait_growing(vod.box, before)

        def bar_shown():
            shot = vod.shot()
            return pixel(shot, 210, 560) == (170, 170, 170) and pixel(shot, 1119, 564) == (170, 170, 170)

        def seeks():
            return [l for l in server.lines if l.startswith("SEEKTO")]

        vod.box.sendkey(SEEK_FORWARD)
        assert wait_until(bar_shown, 5, step=0.2)
        before = captures(vod.box)
        vod.box.sendkey("OK")  # seek there
        assert wait_until(lambda: len(seeks()) == 1, 5)
        assert wait_until(lambda: not bar_shown(), 5, step=0.2)
        # The stream goes on from there on a new data connection.
        assert wait_until(lambda: server.greetings.count("user_confirmation") == 2, 10)
        wait_growing(vod.box, before)  # played on from there
        vod.box.sendkey(SEEK_FORWARD)
        assert wait_until(bar_shown, 5, step=0.2)
        vod.box.sendkey(STOP)  # cancel: back to where the bar started
        assert wait_until(lambda: len(seeks()) == 2, 5)
        assert wait_until(lambda: not bar_shown(), 5, step=0.2)
        assert wait_until(lambda: server.greetings.count("user_confirmation") == 3, 10)
        assert vod.signage.run.proc.poll() is None
    finally:
        server.close()


def test_no_seek_bar_on_a_stream_without_total_time(vod, tmp_path):
    clip = make_clip(tmp_path / "movie.ts", seconds=60).read_bytes()
    server = FakeQjtcp({"movie.ts": "tcp_port={port} sec=0"}, data=clip)
    try:
        vod_xml = f'<vod><frame><icon href="QJTCP://127.0.0.1:{server.port}/movie.ts">M</icon></frame></vod>'
        vod.settings(epgurl=vod.put("ylm/list.ylm", menu_list(vod_xml)), local_path="/media/disk/")
        run = vod.start()
        assert menu_shown(vod)
        before = captures(vod.box)
        vod.box.sendkey("OK")
        assert wait_until(lambda: "user_confirmation" in server.greetings, 10)
        wait_growing(vod.box, before)  # the keys go to the player once it plays
        vod.box.sendkey(SEEK_FORWARD)
        # The bar asks for the stream's total time and, without one, is
        # not drawn.
        run.wait_for(r"^total length is 0 seconds$")
        shot = vod.shot()
        assert pixel(shot, 210, 560) != (170, 170, 170) and pixel(shot, 1119, 564) != (170, 170, 170)
        assert vod.signage.run.proc.poll() is None
        assert not [l for l in server.lines if l.startswith("SEEKTO") or l.startswith("BEFORE_SEEK")]
    finally:
        server.close()


def test_sample_box_movies_menu(vod, tmp_path):
    target = tmp_path / "sample"
    # The source box may hold a box root left by a run of the sample box.
    shutil.copytree(SOURCE_DIR / "box", target, symlinks=True, ignore=shutil.ignore_patterns("root"))
    subprocess.run(["bash", str(SOURCE_DIR / "scripts" / "prepare-box.sh"), str(target)], check=True, timeout=300)
    shutil.copytree(target / "root" / "media", vod.box.root / "media", dirs_exist_ok=True)
    vod.settings()
    run = vod.start()
    # The channel keys are taken once the first channel plays.
    run.wait_for(r"^\./tvHostApp_qjnbox .*-filename ", timeout=30)
    vod.box.sendkey("3")
    assert wait_until(lambda: pixel(vod.shot(), 561, 268)[:2] == (255, 255), 20, step=0.3)
