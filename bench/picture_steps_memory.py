#!/usr/bin/python3
"""Picture steps benchmark: a page that shows a new 640x480 picture every
300 ms (markup a timer writes again, or a source it sets; each picture
served at once or a second late), in the browser of a qjnbox from an
optimised build inside a memory cgroup of 300 MB (as root), for a minute.
A page that shows one picture at a time is to run for days holding a few.

The pages are the system tests' (tests/system/test_page_pictures.py). For
each of the four it prints the box's resident memory (VmRSS) and the page's
counted memory (its last "trace <xct> pagememory" line) at ten points, the
most resources its page image set held, how many pictures were left out
("page memory bound reached, not shown") and the group's peak.

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build-rel --target qjnbox sendkey fbshot
    sudo bench/picture_steps_memory.py                       # 200 steps, all four pages
    sudo bench/picture_steps_memory.py --build /tmp/old/build-rel --steps 100

Not run by CTest: it takes minutes and its figures are read by people.
"""
import argparse
import shutil
import tempfile
import time
from pathlib import Path

import box_build

def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(l.split()[1]) for l in status if l.startswith("VmRSS:")) / 1024


def one_page(conftest, pictures, road, way, delay, steps):
    from test_page_road import end
    base = Path(tempfile.mkdtemp(prefix="qjn-pictures-"))
    box = conftest.Box(base)
    signage = conftest.SignageBox(box)
    group = box.in_memory_group(300 << 20)
    try:
        road.browser_box(signage)
        web = pictures.serve(signage, delay)
        web.put("/page.htm", pictures.stepping_page(way, steps, 300))
        run = road.open_page(signage, web.url("/page.htm"))
        samples = []
        deadline = time.monotonic() + steps * 0.3 + 120
        while not web.count(f"/pic/{steps}.png") and time.monotonic() < deadline and run.proc.poll() is None:
            counted = pictures.traced(run, "pagememory")
            samples.append((rss_mib(run.proc.pid), counted[-1] / 2**20 if counted else 0.0))
            time.sleep(0.5)
        time.sleep(2 + delay)
        held = pictures.traced(run, "pictureset")
        left_out = [l for l in run.lines if pictures.BOUND_LINE.search(l)]
        points = [samples[min(len(samples) - 1, n * len(samples) // 9)] for n in range(10)] if samples else []
        print(f"{way}, served {delay:.0f} s late, {steps} steps: RSS / counted MiB "
              + ", ".join(f"{r:.0f}/{c:.0f}" for r, c in points))
        print(f"  at most {max(held, default=0)} resources in the page set; {len(left_out)} pictures left out;"
              f" the group's peak {(group.peak() or 0) >> 20} MiB")
        if run.proc.poll() is None:
            end(signage, run)
    finally:
        signage.close()
        group.remove()
        shutil.rmtree(base, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    box_build.add_build_argument(parser)
    parser.add_argument("--steps", type=int, default=200, help="pictures, one every 300 ms (200: a minute)")
    args = parser.parse_args()
    box_build.use_build(args.build)
    import conftest
    import test_page_pictures as pictures
    import test_page_road as road
    for way in pictures.WAYS:
        for delay in (0.0, 1.0):
            one_page(conftest, pictures, road, way, delay, args.steps)


if __name__ == "__main__":
    main()
