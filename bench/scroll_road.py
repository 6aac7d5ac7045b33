#!/usr/bin/python3
"""Key to screen while scrolling a long page: a page of about 180 KB (some
24,000 rows at 1280, too tall for a canvas of the whole page in its memory
bound), with a link every few paragraphs, served by nginx on 127.0.0.1 and
opened in a headless qjnbox at 1280x720 as the page road opens its pages;
then CURSOR_DOWN is pressed again and again, each key sent a pause (--pause,
0.15 s: a remote's key repeat, or a quick person) after the last one's
picture is on the screen. Every key moves the focus to a link below
the view, so the view scrolls and shows its new part.

For each key it takes the time from the key written into the remote's FIFO
(this script's monotonic clock) to the box's "trace <xct> shown <µs>" line
after it (the box's monotonic clock, the same clock on Linux), and prints
the median, the 90th percentile and the sum over the keys that scrolled
(a key whose link is already in view shows no new part), and how many of
the keys painted the page again ("trace <xct> paint" lines after the
first). A second row sends the same keys back to back, each written as soon
as the last was written, with no pause to hide a band's move behind: it
prints the time from the first key to the last "shown" line after the last
key was taken, per key, and how many keys painted the page. Several builds
may be named: they take turns, one box run each per
round, so a busy spell of the machine falls on all.

    bench/scroll_road.py --build build-rel --build /path/to/other/build-rel

Not run by CTest: its figures are read by people.
"""
import argparse
import contextlib
import os
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_road  # noqa: E402  (the page road's box, nginx and words)

KEYS = 41


def long_page():
    parts = ["<html><head><title>Long</title></head><body><h1>Long page</h1>"]
    for i in range(300):
        if i % 8 == 0:
            parts.append(f"<p><a href=part{i}.htm>part {i}</a></p>")
        parts.append(f"<p>{page_road.words(100, i)}</p>")
    return "".join(parts) + "</body></html>\n"


@contextlib.contextmanager
def long_page_shown(conftest, web):
    """A box with the long page shown and its load settled: the box, the
    load's transaction and the index of its last line."""
    base = Path(tempfile.mkdtemp(prefix="qjn-scroll-"))
    box = page_road.Box(conftest, base, [web.url("long.htm")], [])
    try:
        sent = box.find("^testapp 1 invoke sending ", 0)
        fetch = box.find(r"^trace \d+ fetch \d+$", sent)
        xct = box.lines[fetch][1].split()[1]
        yield box, xct, box.settle(sent, xct, 0)
    finally:
        box.end()
        shutil.rmtree(base, ignore_errors=True)


def one_run(conftest, web, keys, pause):
    """Key-to-screen milliseconds of each key, and how many keys painted."""
    with long_page_shown(conftest, web) as (box, xct, _):
        fifo = box.box.host("/dev/input/remote")
        times, painted = [], 0
        with open(fifo, "w") as remote:
            for _ in range(keys):
                time.sleep(pause)
                start = len(box.lines)
                at = time.monotonic()
                remote.write("CURSOR_DOWN\n")
                remote.flush()
                done = box.find("^quit onkey -KEY_DOWN$", start, timeout=30)
                shown = [l for _, l in box.lines[start:done] if l.startswith(f"trace {xct} shown ")]
                if not shown:
                    continue  # the focus moved within the view
                times.append(int(shown[-1].split()[3]) / 1e3 - at * 1e3)
                painted += any(l.startswith(f"trace {xct} paint ") for _, l in box.lines[start:done])
        return times, painted


def burst_run(conftest, web, keys):
    """Milliseconds from the first of `keys` keys sent back to back to the
    last picture shown after the last one was taken, and how many keys
    painted the page."""
    with long_page_shown(conftest, web) as (box, xct, start):
        fifo = box.box.host("/dev/input/remote")
        with open(fifo, "w") as remote:
            at = time.monotonic()
            for _ in range(keys):
                remote.write("CURSOR_DOWN\n")
                remote.flush()
        done = start
        for _ in range(keys):
            done = box.find("^quit onkey -KEY_DOWN$", done, timeout=60) + 1
        time.sleep(page_road.KEEP_TRACE_QUIET)
        with box.cond:
            seen = [l for _, l in box.lines[start:]]
        shown = [int(l.split()[3]) for l in seen if l.startswith(f"trace {xct} shown ")]
        painted = sum(l.startswith(f"trace {xct} paint ") for l in seen)
        return (shown[-1] / 1e3 - at * 1e3 if shown else 0.0), painted


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, action="append", help="build folder(s) holding qjnbox (default build-rel)")
    parser.add_argument("--rounds", type=int, default=3, help="box runs per build")
    parser.add_argument("--keys", type=int, default=KEYS, help="keys per run")
    parser.add_argument("--pause", type=float, default=0.15, help="seconds between a key's picture and the next key")
    args = parser.parse_args()
    builds = args.build or [page_road.SOURCE / "build-rel"]
    conftest = page_road.system_tests(builds[0])
    web = page_road.serve(conftest, types="text/html htm;")
    try:
        web.put("long.htm", long_page())
        print(f"long page: {(web.www / 'long.htm').stat().st_size} bytes; pause {args.pause} s; "
              "load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
        results = {b: ([], 0) for b in builds}
        bursts = {b: [] for b in builds}
        for _ in range(args.rounds):
            for build in builds:
                os.environ["QJN_BUILD_DIR"] = str(build.resolve())
                conftest.BUILD_DIR = build.resolve()
                conftest.QJNBOX = build.resolve() / "qjnbox"
                times, painted = one_run(conftest, web, args.keys, args.pause)
                all_times, all_painted = results[build]
                results[build] = (all_times + times, all_painted + painted)
                print(f"{build}: {len(times)} of {args.keys} keys scrolled, {sum(times) / 1e3:.2f} s,"
                      f" median {statistics.median(times):.1f} ms, painted {painted}")
                whole, burst_painted = burst_run(conftest, web, args.keys)
                bursts[build].append((whole, burst_painted))
                print(f"{build}: {args.keys} keys back to back shown in {whole:.1f} ms"
                      f" ({whole / args.keys:.1f} ms a key), painted {burst_painted}")
        for build, (times, painted) in results.items():
            q = statistics.quantiles(times, n=10)
            print(f"{build}: key to screen median {statistics.median(times):.1f} ms, 90th percentile {q[-1]:.1f} ms,"
                  f" the scrolling keys {sum(times) / 1e3 / args.rounds:.2f} s a run, {painted / args.rounds:.1f}"
                  " keys a run painted the page")
            wholes = [w for w, _ in bursts[build]]
            print(f"{build}: keys back to back, first key to the last one's picture median"
                  f" {statistics.median(wholes):.1f} ms ({statistics.median(wholes) / args.keys:.1f} ms a key),"
                  f" {sum(p for _, p in bursts[build]) / args.rounds:.1f} paints a run")
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        web.remove()


if __name__ == "__main__":
    main()
