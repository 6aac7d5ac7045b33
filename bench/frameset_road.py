#!/usr/bin/python3
"""The frameset benchmark: a frameset of four frames (bench/page_road.py's
portal and article, each twice, in a 2x2 grid) served by nginx on 127.0.0.1
and opened in the browser of a headless qjnbox at 1280x720 by message 20008,
again and again.

For each round it takes the box's time from the 20008 to the last frame
painted (the last "trace <xct> blit" of the load, QJNBOX_TRACE=1; both ends
on the box's own clock, printed on its lines), beside the
same box loading the same five documents one after the other as plain pages
in the same run (the frameset document's bytes as text/plain, then the
portal, the article, the portal and the article, each from its 20008 to its
last blit; their sum). The goal is the frameset within 1.2 times that sum.
Headless chromium, warm, loading the frameset to its load event is printed
beside as a reference, not a goal. Then back to the frameset from another
page (F3): milliseconds from the key to the last frame painted and the GETs
it made (five: the frameset and its four frames).

Built without sanitizers and optimised (gcc, Release):

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQJN_BENCH=ON
    cmake --build build-rel --target qjnbox sendkey fbshot
    bench/frameset_road.py               # 6 rounds
    bench/frameset_road.py --rounds 11

Not run by CTest: its figures are read by people.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_road  # noqa: E402
from page_road import F1, Box, median, one_load  # noqa: E402

SOURCE = page_road.SOURCE
BACK = "sym 0xF103"
F7 = "sym 0xF027"
FRAMESET = ('<html><head><title>Frames</title></head><frameset rows="*,*"><frameset cols="*,*">'
            '<frame src="portal.htm" name="a"><frame src="article.htm" name="b"></frameset>'
            '<frameset cols="*,*"><frame src="portal.htm" name="c"><frame src="article.htm" name="d">'
            '</frameset></frameset></html>\n')
# (name, path, pictures): the frameset, then its five documents as plain pages.
FRAMESET_LOAD = ("frameset", "frames.htm", 6)
PLAIN = (("frameset as text", "frames.txt", 0), ("portal", "portal.htm", 6), ("article", "article.htm", 0),
         ("portal", "portal.htm", 6), ("article", "article.htm", 0))
OTHER = "other.htm"


def put_pages(web):
    web.put("portal.htm", page_road.portal_page())
    web.put("article.htm", page_road.article_page())
    web.put("frames.htm", FRAMESET)
    web.put("frames.txt", FRAMESET)
    web.put(OTHER, "<html><body><p>another page</p></body></html>\n")
    page_road.make_pictures(web.www)


def hand_back(box, cursor):
    box.box.sendkey(F1)
    box.find(r"^testapp 1 invoke msg 20005 ", cursor)


def leave_for_other(box, cursor):
    with box.cond:
        start = len(box.lines)
    box.box.sendkey(F7)
    fetch = box.find(r"^trace \d+ fetch \d+$", start)
    return box.settle(start, box.lines[fetch][1].split()[1], 0)


def back_to_frameset(box, web, cursor):
    """Milliseconds from F3 on another page to the frameset's last frame
    painted, and the GETs it made."""
    before = len(web.requests())
    with box.cond:
        start = len(box.lines)
    sent = time.monotonic()
    box.box.sendkey(BACK)
    fetch = box.find(r"^trace \d+ fetch \d+$", start)
    xct = box.lines[fetch][1].split()[1]
    end = box.settle(start, xct, FRAMESET_LOAD[2])
    # The box's steady clock is the monotonic clock this script reads.
    shown = [int(line.split()[3]) for _, line in box.lines[start:end] if line.startswith(f"trace {xct} shown ")]
    gets = [r[0] for r in web.requests()[before:] if r[0].startswith("GET ")]
    return (shown[-1] / 1e6 - sent) * 1e3, gets, end


def run_box(web, rounds, wrap):
    import conftest

    round_urls = [web.url(FRAMESET_LOAD[1])] + [web.url(rel) for _, rel, _ in PLAIN]
    urls = round_urls * rounds + [round_urls[0]]
    base = Path(tempfile.mkdtemp(prefix="qjn-frames-"))
    # F7 leaves the frameset for another page the way a user does (recorded
    # in the history, unlike the loads the invoking application asks for).
    box = Box(conftest, base, urls, wrap, browser_lines=f'f7="{web.url(OTHER)}"\n')
    framesets, plains = [], []
    cursor = 0
    try:
        for _ in range(rounds):
            total, _, cursor = one_load(box, round_urls[0], cursor, FRAMESET_LOAD[2])
            framesets.append(total)
            hand_back(box, cursor)
            each = []
            for url, (_, _, pictures) in zip(round_urls[1:], PLAIN):
                total, _, cursor = one_load(box, url, cursor, pictures)
                each.append(total)
                hand_back(box, cursor)
            plains.append(each)
        _, _, cursor = one_load(box, round_urls[0], cursor, FRAMESET_LOAD[2])
        cursor = leave_for_other(box, cursor)
        back_ms, back_gets, cursor = back_to_frameset(box, web, cursor)
    finally:
        box.end()
        shutil.rmtree(base, ignore_errors=True)
    return framesets, plains, back_ms, back_gets


def print_figures(framesets, plains, back_ms, back_gets, chromium):
    for n, (f, each) in enumerate(zip(framesets, plains)):
        print(f"round {n + 1}: frameset {f:.2f} ms; plain " + " + ".join(f"{t:.2f}" for t in each)
              + f" = {sum(each):.2f} ms")
    warm_f = framesets[1:] or framesets
    warm_p = [sum(each) for each in (plains[1:] or plains)]
    ours, plain = median(warm_f), median(warm_p)
    ratio = ours / plain
    print("\nframeset of four frames, warm (median of the rounds after the first), from 20008 to the last frame "
          "painted")
    print(f"frameset: {ours:.2f} ms (min {min(warm_f):.2f}, cold {framesets[0]:.2f})")
    print(f"the five documents one after the other as plain pages: {plain:.2f} ms (min {min(warm_p):.2f})")
    print(f"frameset / plain {ratio:.2f} (goal within 1.2: {'met' if ratio <= 1.2 else 'NOT met'})")
    if chromium is None:
        print("chromium not installed")
    elif chromium.get("frameset"):
        times = chromium["frameset"]
        warm_c = times[1:] or times
        print(f"chromium (reference) to its load event: {median(warm_c):.2f} ms (cold {times[0]:.2f}); "
              f"chromium / ours {median(warm_c) / ours:.2f}")
    else:
        print("chromium gave no figures")
    print(f"\nback to the frameset from another page: {back_ms:.2f} ms, {len(back_gets)} GETs: "
          + ", ".join(g.split()[1] for g in back_gets))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=SOURCE / "build-rel",
                        help="build folder holding qjnbox and tools/ (default build-rel)")
    parser.add_argument("--rounds", type=int, default=6, help="rounds of the frameset and its plain pages")
    parser.add_argument("--wrap", default="", help="words put before qjnbox, e.g. 'perf record -g -o frames.data'")
    args = parser.parse_args()
    if args.rounds < 2:
        sys.exit("at least 2 rounds: the first is cold")
    conftest = page_road.system_tests(args.build)

    web = page_road.serve(conftest, locations='add_header Cache-Control "no-store";',
                          types="text/html htm; text/plain txt; image/jpeg jpg; image/png png;")
    try:
        put_pages(web)
        print("load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
        framesets, plains, back_ms, back_gets = run_box(web, args.rounds, args.wrap.split())
        chromium = page_road.run_chromium(web, args.rounds, pages=(("frameset",) + FRAMESET_LOAD[1:2] + (None, 6),))
        print_figures(framesets, plains, back_ms, back_gets, chromium)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        web.remove()


if __name__ == "__main__":
    main()
