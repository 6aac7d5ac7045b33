#!/usr/bin/python3
"""The media benchmark, in a headless qjnbox at 1280x720 with its own box
root and nginx on 127.0.0.1:

1. Media link to player start: a trusted page of the box's /setup/ folder
   links a 2-s local clip (file:///media/disk/videos/clip1.ts), an http page
   links the same clip served by nginx (v.mpg); OK on the link, F3 once the
   player has started, again and again, each time after the page is back. The box prints, with
   QJNBOX_TRACE=1, "trace media start <us>" when the player's start message
   (10001, a = 3) reaches the full-screen player, timed from the link's
   activation; the script prints the min and median in ms, and beside them
   the time from the OK key sent (tools/sendkey) to that line.
2. Feed ticker CPU share: the process's CPU time (utime + stime of
   /proc/<pid>/stat) over 5 s with a plain page shown (the floor of an idle
   box), then with a feed ticker page shown (goal: under 20 % of a core),
   then with the browser hidden by F1 (goal: under 2 %).

Built without sanitizers and optimised (gcc, Release):

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQJN_BENCH=ON
    cmake --build build-rel --target qjnbox sendkey fbshot
    bench/media_road.py                 # 10 activations of each link
    bench/media_road.py --rounds 20

Not run by CTest: its figures are read by people.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_road  # noqa: E402

SOURCE = Path(__file__).resolve().parent.parent
F1 = "sym 0xF012"
RIGHT = "sym 0xF001"
F3 = "sym 0xF103"
CLIP = "/media/disk/videos/clip1.ts"
PAGE = '<html><body bgcolor="#00A000">{body}</body></html>\n'
FEED = ('<?xml version="1.0"?><rss version="2.0"><channel><title>News of the day</title>'
        + "".join(f"<item><title>Headline {i} of the ticker runs along here</title>"
                  f"<description>story {i}</description></item>" for i in range(12))
        + "</channel></rss>\n")
CPU_SECONDS = 5
GOALS = {"ticker shown": 20.0, "browser hidden": 2.0}


class Box(page_road.Box):
    """qjnbox with the browser and the invoking test application, started
    apart from its making; stdout lines kept with the time each arrived
    (read and searched as the page road's box does)."""

    def __init__(self, conftest, base, urls):
        box = conftest.Box(base)
        signage = conftest.SignageBox(box)
        signage.settings(boot_program="1")
        for name in ("pmconfig_path.ini", "netsetup.ini", "pmconfig.ini"):
            shutil.copy(SOURCE / "box" / name, box.work / name)
        box.write("config.ini", conftest.SIGNAGE_SCREEN)
        self.box = box
        self.urls = urls
        self.lines = []
        self.cond = threading.Condition()
        self.proc = None

    def start(self):
        env = self.box.env(QJNBOX_TEST_APPS="browser,invoke:" + " ".join(self.urls), QJNBOX_TRACE="1")
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "QJNBOX_CAPTURE_LIMIT"):
            env.pop(name, None)
        self.proc = self.box.start(env=env)
        threading.Thread(target=self._read, daemon=True).start()
        # A full stderr pipe would stall the box.
        threading.Thread(target=self.proc.stderr.read, daemon=True).start()

    def cursor(self):
        with self.cond:
            return len(self.lines)

    def cpu_seconds(self):
        """utime + stime of the whole process, in seconds."""
        with open(f"/proc/{self.proc.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_share(self, seconds):
        """CPU seconds the box used over about `seconds`, and the time."""
        used, began = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return self.cpu_seconds() - used, time.monotonic() - began


def link_rounds(box, link, rounds):
    """Follows the page's only link `rounds` times: the box's own figure
    (activation to start message) and the key's (OK sent to that line), ms."""
    inside, from_key = [], []
    time.sleep(0.5)
    box.box.sendkey(RIGHT)
    for _ in range(rounds):
        at = box.cursor()
        sent = time.monotonic()
        box.box.sendkey("OK")
        box.find("(?i)^" + re.escape(f"hyperLink {link}") + "$", at)
        start = box.find(r"^trace media start \d+$", at)
        inside.append(int(box.lines[start][1].split()[3]) / 1000)
        from_key.append((box.lines[start][0] - sent) * 1000)
        # F3 ends full screen (well within the 2-s clip) and the page is back.
        box.box.sendkey(F3)
        box.find(r"^open browser window$", start)
        # Lets the page's repaint end before the next key.
        time.sleep(0.3)
    return inside, from_key


def print_link(name, inside, from_key):
    print(f"{name}: activation to start message min {min(inside):.2f} ms, median {statistics.median(inside):.2f} ms; "
          f"OK key sent to start message min {min(from_key):.2f} ms, median {statistics.median(from_key):.2f} ms "
          f"({len(inside)} activations)")


def print_share(name, used):
    cpu, elapsed = used
    share = 100.0 * cpu / elapsed
    goal = GOALS.get(name)
    verdict = "" if goal is None else f" (goal under {goal:.0f} %: {'met' if share < goal else 'NOT met'})"
    print(f"{name}: {cpu * 1000:.0f} ms of CPU in {elapsed:.2f} s, {share:.2f} % of a core{verdict} "
          f"(clock tick {1000 / os.sysconf('SC_CLK_TCK'):.0f} ms)")


def ticker_shot(box, web, timeout=30):
    """The ticker's strip once the feed is fetched and drawn."""
    deadline = time.monotonic() + timeout
    blank = box.screenshot(rect=(0, 0, 1000, 120), osd=False)[2]
    while time.monotonic() < deadline:
        shot = box.screenshot(rect=(0, 0, 1000, 120), osd=False)[2]
        if web.gets("/feed.xml") and shot != blank:
            return shot
        blank = shot
        time.sleep(0.3)
    sys.exit("no ticker within %d s" % timeout)


class OpenPage:
    """A box of its own showing `url` (the test application invokes the
    browser with it once); the box and its root go at the end."""

    def __init__(self, conftest, url, clip=None):
        self.base = Path(tempfile.mkdtemp(prefix="qjn-media-"))
        self.box = Box(conftest, self.base, [url])
        self.url = url
        if url.startswith("file:///setup/"):
            path = self.box.box.host(url[len("file://"):])
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(PAGE.format(body=f'<a href="file://{CLIP}">media</a>'))
        if clip:
            self.box.box.host(CLIP).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(clip, self.box.box.host(CLIP))

    def __enter__(self):
        self.box.start()
        shown = self.box.find("(?i)^" + re.escape(f"hyperLink {self.url}") + "$", 0)
        self.cursor = self.box.find(r"^trace \d+ blit \d+$", shown)
        return self

    def __exit__(self, *_):
        self.box.end()
        shutil.rmtree(self.base, ignore_errors=True)


def run(conftest, web, rounds):
    clip = web.www / "v.mpg"
    with OpenPage(conftest, "file:///setup/media_road.htm", clip) as page:
        print_link("local clip link", *link_rounds(page.box, "file://" + CLIP, rounds))
    with OpenPage(conftest, web.url("links.htm")) as page:
        print_link("http clip link", *link_rounds(page.box, web.url("v.mpg"), rounds))
    with OpenPage(conftest, web.url("plain.htm")) as page:
        time.sleep(1)
        print_share("plain page shown", page.box.cpu_share(CPU_SECONDS))
    with OpenPage(conftest, web.url("ticker.htm")) as page:
        ticker = ticker_shot(page.box.box, web)
        print_share("ticker shown", page.box.cpu_share(CPU_SECONDS))
        # The ticker moved meanwhile (shots outside the measured time).
        if ticker_shot(page.box.box, web) == ticker:
            sys.exit("the ticker did not move: no figure")
        page.box.box.sendkey(F1)
        page.box.find(r"^testapp 1 invoke msg 20005 ", page.cursor)
        time.sleep(1)
        print_share("browser hidden", page.box.cpu_share(CPU_SECONDS))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=SOURCE / "build-rel",
                        help="build folder holding qjnbox and tools/ (default build-rel)")
    parser.add_argument("--rounds", type=int, default=10, help="activations of each link")
    args = parser.parse_args()
    conftest = page_road.system_tests(args.build)
    from test_player_jobs import make_clip

    web = conftest.Nginx(locations='add_header Cache-Control "no-store";'
                                   "location = /feed.xml { types {} default_type application/xml; }",
                         types="text/html htm; video/mpeg mpg;")
    try:
        clip = make_clip(Path(tempfile.mkdtemp(prefix="qjn-clip-")) / "v.mpg")
        web.put("v.mpg", clip.read_bytes())
        shutil.rmtree(clip.parent, ignore_errors=True)
        web.put("links.htm", PAGE.format(body='<a href="v.mpg">media</a>'))
        web.put("plain.htm", PAGE.format(body="<p>A plain page</p>"))
        web.put("feed.xml", FEED)
        web.put("ticker.htm", PAGE.format(body='<embed type="application/rss+xml" marquee src="feed.xml" '
                                               'width=800 height=60>'))
        web.start()
        print("load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
        run(conftest, web, args.rounds)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        web.remove()


if __name__ == "__main__":
    main()
