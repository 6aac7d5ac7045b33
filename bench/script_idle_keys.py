#!/usr/bin/python3
"""What a page holding many script objects costs the box while nobody looks,
and how fast its screen answers the remote: a page of a million objects
(--objects) that changes 2,000 of them every 100 ms, beside an inline frame
whose script ticks every 100 ms (--alone leaves the frame out), opened in
the browser of a headless qjnbox at 1280x720 as the signage player opens a
page (message 20008), served by nginx on 127.0.0.1. Two pages (--page):
"touch" increments a field of each object in place (its heap stays as it
is); "replace" puts a new object in place of each (`keep[j] = {v: o.v + 1,
w: o.w}`), as a page updating its data does, so its heap keeps moving.

For each build (--build, more than one to set them side by side) and page it
prints the box's CPU share over --seconds of the page idling (its process's
utime + stime from /proc against the wall clock), then the time of --keys
keys (DOWN and UP in turn, each scrolling the page's text a step) written
one by one into the remote's FIFO, at random spacings of 150 to 450 ms and
then of 1 to 2 s (--spacing; keys over a second apart come alone): from the
write (this script's monotonic clock) to the box's first "trace <xct> shown
<µs>" line after it, the blit of the scrolled page (the box's monotonic
clock, the same clock on Linux): median, 90th percentile and worst, and how
many took over 10 ms. The goal: under 10 % of a core idling and every key
within about 10 ms. The builds and pages take turns (--rounds rounds of
each build on each page), so a busy spell of the machine falls on all.

Built without sanitizers and optimised:

    scripts/build.sh build-rel qjnbox sendkey fbshot
    bench/script_idle_keys.py --build build-rel
    bench/script_idle_keys.py --build OLD/build-rel --build build-rel --rounds 2

Not run by CTest: its figures are read by people.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_road  # noqa: E402  (the page road's box and nginx)

KEYS = ("sym 0xF003", "sym 0xF002")  # DOWN, UP: the page scrolls down a step and back
PAGES = ("touch", "replace")

CHANGES = {
    # The same object, a field incremented in place: the heap never moves.
    "touch": "objs[at].n++;",
    # A new object in the old one's place: the old one is garbage.
    "replace": "var o = objs[at]; objs[at] = {n: o.n + 1, w: o.w};",
}


def top_page(kind, objects, frame):
    return (f"<html><body><script>var objs = new Array({objects});\n"
            f"for (var i = 0; i < {objects}; i++) objs[i] = {{n: i, w: i & 255}};\n"
            "var at = 0;\n"
            "function change() {\n"
            f"  for (var j = 0; j < 2000; j++) {{ {CHANGES[kind]} at = (at + 1) % {objects}; }}\n"
            "  setTimeout('change()', 100);\n"
            "}\n"
            "change();\n"
            "</script>\n"
            + ("<iframe src=tick.htm width=400 height=100></iframe><br>\n" if frame else "")
            # Text without links: each key scrolls the page and draws it.
            + "".join(f"line {i} of the page's text, which the keys scroll<br>\n" for i in range(150))
            + "</body></html>\n")


TICK = ("<html><body><script>var n = 0;\n"
        "function tick() { n++; var t = 'tick ' + n; setTimeout('tick()', 100); }\n"
        "tick();\n"
        "</script>ticking</body></html>\n")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_line(box, pattern, start, timeout):
    """The index of the first line from `start` on matching, or None."""
    rx = re.compile(pattern)
    deadline = time.monotonic() + timeout
    with box.cond:
        while True:
            for i in range(start, len(box.lines)):
                if rx.search(box.lines[i][1]):
                    return i
            left = deadline - time.monotonic()
            if left <= 0 or box.proc.poll() is not None:
                return None
            box.cond.wait(left)


def stopped(box):
    return [l for _, l in box.lines if l.startswith("script stopped")]


def press(box, xct, count, spacing, rng):
    """Milliseconds from each key's write to its page's blit on the screen."""
    fifo = os.open(box.box.host("/dev/input/remote"), os.O_WRONLY)
    waits = []
    try:
        for n in range(count):
            time.sleep(rng.uniform(*spacing))
            with box.cond:
                cursor = len(box.lines)
            sent = time.monotonic()
            os.write(fifo, (KEYS[n % 2] + "\n").encode())
            at = wait_line(box, rf"^trace {xct} shown \d+$", cursor, 10)
            if at is None:
                sys.exit("a key drew nothing within 10 s:\n" + "\n".join(l for _, l in box.lines[-20:]))
            waits.append(int(box.lines[at][1].split()[3]) / 1e3 - sent * 1e3)
    finally:
        os.close(fifo)
    return waits


def one_run(conftest, web, build, kind, args, rng):
    """Idle CPU share and each spacing's key times of one box on one page."""
    os.environ["QJN_BUILD_DIR"] = str(build.resolve())
    conftest.BUILD_DIR = build.resolve()
    conftest.QJNBOX = conftest.BUILD_DIR / "qjnbox"
    web.put(f"{kind}.htm", top_page(kind, args.objects, not args.alone))
    base = Path(tempfile.mkdtemp(prefix="qjn-idle-"))
    box = None
    try:
        box = page_road.Box(conftest, base, [web.url(f"{kind}.htm")], [])
        sent = box.find("^testapp 1 invoke sending ", 0, timeout=60)
        xct = box.lines[box.find(r"^trace \d+ fetch \d+$", sent, timeout=60)][1].split()[1]
        if wait_line(box, r"^trace pending 0$", sent, 120) is None:
            sys.exit("the page did not load:\n" + "\n".join(l for _, l in box.lines[-20:]))
        time.sleep(args.settle)
        if stopped(box):
            sys.exit(f"{build}: the page's script was stopped: {stopped(box)[0]}")
        pid = box.proc.pid
        cpu0, wall0 = cpu_seconds(pid), time.monotonic()
        time.sleep(args.seconds)
        cpu1, wall1 = cpu_seconds(pid), time.monotonic()
        share = 100 * (cpu1 - cpu0) / (wall1 - wall0)
        keys = [press(box, xct, args.keys, spacing, rng) for spacing in args.spacing]
        return share, keys, stopped(box)
    finally:
        if box:
            box.end()
        shutil.rmtree(base, ignore_errors=True)


def key_line(waits):
    waits = sorted(waits)
    p90 = waits[min(len(waits) - 1, int(len(waits) * 0.9))]
    over = sum(1 for w in waits if w > 10)
    return (f"median {statistics.median(waits):.1f} ms, 90th percentile {p90:.1f} ms, worst {waits[-1]:.1f} ms;"
            f" {over} of {len(waits)} over 10 ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, action="append",
                        help="build folder holding qjnbox and tools/ (default build-rel); again for more builds")
    parser.add_argument("--page", choices=PAGES, action="append", help="the page (default both)")
    parser.add_argument("--objects", type=int, default=1000000, help="objects the page keeps")
    parser.add_argument("--alone", action="store_true", help="no ticking frame beside the page")
    parser.add_argument("--seconds", type=float, default=20, help="seconds of idling measured")
    parser.add_argument("--keys", type=int, default=60, help="keys pressed at each spacing")
    parser.add_argument("--spacing", action="append",
                        help="least and most seconds between two keys, e.g. 0.15,0.45 (default 0.15,0.45 and 1,2)")
    parser.add_argument("--settle", type=float, default=5, help="seconds waited after the page is in")
    parser.add_argument("--rounds", type=int, default=1, help="runs of each build on each page, in turn")
    args = parser.parse_args()
    builds = args.build or [page_road.SOURCE / "build-rel"]
    pages = args.page or list(PAGES)
    args.spacing = [[float(v) for v in s.split(",")] for s in (args.spacing or ["0.15,0.45", "1,2"])]
    conftest = page_road.system_tests(builds[0])
    for build in builds:
        if not (build / "qjnbox").exists():
            sys.exit(f"no {build / 'qjnbox'}")
    web = page_road.serve(conftest, types="text/html htm;")
    rng = random.Random(84)
    results = {}
    try:
        web.put("tick.htm", TICK)
        print(f"{args.objects} objects, {'alone' if args.alone else 'beside a frame ticking'}; "
              "load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()), flush=True)
        for n in range(args.rounds):
            for kind in pages:
                for build in builds:
                    share, keys, halted = one_run(conftest, web, build, kind, args, rng)
                    results.setdefault((kind, build), []).append((share, keys))
                    print(f"round {n + 1}, {kind}, {build}: idle {share:.1f} % of a core", flush=True)
                    for spacing, waits in zip(args.spacing, keys):
                        print(f"  keys {spacing[0]:g}-{spacing[1]:g} s apart to the screen: {key_line(waits)}",
                              flush=True)
                    if halted:
                        print(f"  the page's script was stopped: {halted[0]}", flush=True)
        print("\nall rounds:")
        for kind in pages:
            for build in builds:
                runs = results[(kind, build)]
                shares = [s for s, _ in runs]
                print(f"{kind}, {build}: idle {', '.join(f'{s:.1f}' for s in shares)} % of a core "
                      f"(goal under 10 %: {'met' if max(shares) < 10 else 'NOT met'})")
                for i, spacing in enumerate(args.spacing):
                    waits = [w for _, keys in runs for w in keys[i]]
                    print(f"  keys {spacing[0]:g}-{spacing[1]:g} s apart: {key_line(waits)}"
                          f" (goal every key within 10 ms: {'met' if max(waits) <= 10 else 'NOT met'})")
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        web.remove()


if __name__ == "__main__":
    main()
