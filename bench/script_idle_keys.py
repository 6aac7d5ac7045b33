#!/usr/bin/python3
"""What a page holding many script objects costs the box while nobody looks:
a page of a million objects (--objects) that touches 2,000 of them every
100 ms, beside an inline frame whose script ticks every 100 ms (--alone
leaves the frame out), opened in the browser of a headless qjnbox at
1280x720 as the signage player opens a page (message 20008), served by nginx
on 127.0.0.1.

It prints the box's CPU share over --seconds of the page idling (its
process's utime + stime from /proc against the wall clock), then the answer
time of --keys DOWN keys written one by one into the remote's FIFO at random
spacings of 150 to 450 ms (--spacing; over a second apart, each key comes
alone): from the write to the box's "onkey -KEY_DOWN" line
(printed as the page's view takes the key), read as it comes by a thread of
this script; median, 90th percentile and worst. The goal: under 10 % of a
core and every key within about 10 ms.

Built without sanitizers and optimised:

    JOBS=3 /work/old-build.sh . qjnbox sendkey fbshot    # or scripts/build.sh build-rel ...
    bench/script_idle_keys.py --build build-rel
    bench/script_idle_keys.py --build OTHER/build-rel    # the same page on another build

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

DOWN = "sym 0xF003"
ANSWER = "onkey -KEY_DOWN"


def top_page(objects, frame):
    return (f"<html><body><script>var objs = new Array({objects});\n"
            f"for (var i = 0; i < {objects}; i++) objs[i] = {{n: i}};\n"
            "var at = 0;\n"
            "function touch() {\n"
            f"  for (var j = 0; j < 2000; j++) {{ objs[at].n++; at = (at + 1) % {objects}; }}\n"
            "  setTimeout('touch()', 100);\n"
            "}\n"
            "touch();\n"
            "</script>\n"
            + ("<iframe src=tick.htm width=400 height=100></iframe><br>\n" if frame else "")
            + "".join(f"<a href=l{i}.htm>link {i}</a><br>\n" for i in range(400))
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
    """Time the first line from `start` on matching arrived, or None."""
    rx = re.compile(pattern)
    deadline = time.monotonic() + timeout
    with box.cond:
        while True:
            for i in range(start, len(box.lines)):
                if rx.search(box.lines[i][1]):
                    return box.lines[i][0], i
            left = deadline - time.monotonic()
            if left <= 0 or box.proc.poll() is not None:
                return None, len(box.lines)
            box.cond.wait(left)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=page_road.SOURCE / "build-rel",
                        help="build folder holding qjnbox and tools/ (default build-rel)")
    parser.add_argument("--objects", type=int, default=1000000, help="objects the page keeps")
    parser.add_argument("--alone", action="store_true", help="no ticking frame beside the page")
    parser.add_argument("--seconds", type=float, default=20, help="seconds of idling measured")
    parser.add_argument("--keys", type=int, default=100, help="keys pressed")
    parser.add_argument("--spacing", default="0.15,0.45", help="least and most seconds between two keys")
    parser.add_argument("--settle", type=float, default=5, help="seconds waited after the page is in")
    args = parser.parse_args()
    spacing = [float(v) for v in args.spacing.split(",")]
    conftest = page_road.system_tests(args.build)
    web = page_road.serve(conftest, types="text/html htm;")
    base = Path(tempfile.mkdtemp(prefix="qjn-idle-"))
    box = None
    try:
        web.put("p.htm", top_page(args.objects, not args.alone))
        web.put("tick.htm", TICK)
        print(f"{args.build}: {args.objects} objects, {'alone' if args.alone else 'beside a frame ticking'}; "
              "load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
        box = page_road.Box(conftest, base, [web.url("p.htm")], [])
        start, _ = wait_line(box, r"^trace pending 0$", 0, 120)
        if start is None:
            sys.exit("the page did not load:\n" + "\n".join(l for _, l in box.lines[-20:]))
        time.sleep(args.settle)
        stopped = [l for _, l in box.lines if l.startswith("script stopped")]
        if stopped:
            sys.exit(f"the page's script was stopped: {stopped[0]}")
        pid = box.proc.pid
        cpu0, wall0 = cpu_seconds(pid), time.monotonic()
        time.sleep(args.seconds)
        cpu1, wall1 = cpu_seconds(pid), time.monotonic()
        share = 100 * (cpu1 - cpu0) / (wall1 - wall0)
        print(f"idle: {(cpu1 - cpu0) * 1000:.0f} ms of CPU in {wall1 - wall0:.1f} s, {share:.1f} % of a core "
              f"({'under' if share < 10 else 'NOT under'} 10 %)")

        fifo_path = box.box.host("/dev/input/remote")
        fifo = os.open(fifo_path, os.O_WRONLY)
        waits = []
        rng = random.Random(84)
        try:
            for _ in range(args.keys):
                time.sleep(rng.uniform(*spacing))
                with box.cond:
                    cursor = len(box.lines)
                sent = time.monotonic()
                os.write(fifo, (DOWN + "\n").encode())
                at, _ = wait_line(box, "^" + re.escape(ANSWER) + "$", cursor, 10)
                if at is None:
                    sys.exit("a key got no answer within 10 s")
                waits.append((at - sent) * 1000)
        finally:
            os.close(fifo)
        waits.sort()
        p90 = waits[min(len(waits) - 1, int(len(waits) * 0.9))]
        over = sum(1 for w in waits if w > 10)
        print(f"keys: {len(waits)}, answered in median {statistics.median(waits):.1f} ms, 90th percentile "
              f"{p90:.1f} ms, worst {waits[-1]:.1f} ms; {over} over 10 ms")
        stopped = [l for _, l in box.lines if l.startswith("script stopped")]
        if stopped:
            print(f"the page's script was stopped: {stopped[0]}")
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        if box:
            box.end()
        shutil.rmtree(base, ignore_errors=True)
        web.remove()


if __name__ == "__main__":
    main()
