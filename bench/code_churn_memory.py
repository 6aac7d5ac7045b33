#!/usr/bin/python3
"""Code churn benchmark: a page that makes and drops code for many rounds,
in the browser of a qjnbox inside a memory cgroup of 300 MB (as root), and
the box's anonymous memory by round. A page that drops what it made is to
run for days at a steady size, never stopped for its scripts' memory.

The pages are the system tests' (tests/system/test_page_memory.py), each
round after `--every` ms:
  both       a regular expression naming the round, run 50 times, and a
             function of 200 statements, called 120 times; the last 40
             expressions and 20 functions kept (3,600 rounds: 12 minutes at
             a round every 200 ms)
  patterns   the expressions alone
  functions  the functions alone
  hot        six functions of 1,000 statements, each called 105 times, the
             six before them dropped (rounds count functions: 3,600 are a
             minute at a tick every 100 ms)

Run from an optimised build without sanitizers (what a box would see):

    JOBS=3 scripts/build.sh build-rel -DCMAKE_BUILD_TYPE=RelWithDebInfo   # or its qjnbox, sendkey, fbshot
    sudo bench/code_churn_memory.py                          # both, 3,600 rounds, one every 10 ms
    sudo bench/code_churn_memory.py --page patterns --rounds 30000
    sudo bench/code_churn_memory.py --build /tmp/old/build-rel --every 200   # another build, the page's own pace

It prints the memory at ten points and the median of the second and of the
last quarter of the rounds (goal: the same within a few MB), how the page
ended (on to done.htm; stopped; the box killed) and the group's peak.
Not run by CTest: it takes minutes and its figures are read by people.
"""
import argparse
import shutil
import sys
import tempfile
from pathlib import Path

import box_build

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    box_build.add_build_argument(parser)
    parser.add_argument("--page", choices=("both", "patterns", "functions", "hot"), default="both")
    parser.add_argument("--rounds", type=int, default=3600)
    parser.add_argument("--every", type=int, default=10, help="ms between two rounds (the page's own: 200)")
    parser.add_argument("--minutes", type=float, default=60, help="the most the page may run")
    args = parser.parse_args()
    box_build.use_build(args.build)
    import conftest
    import test_page_memory as pages
    from test_page_road import end

    if args.page == "hot":
        page = pages.code_page(pages.six_hot_at_a_time(args.rounds, args.every)).replace(
            "<p>code</p>", "<img id=r src=none.png width=4 height=4>")
    else:
        page = pages.rounds_page(args.rounds, args.every, patterns=args.page != "functions",
                                 functions=args.page != "patterns")
    base = Path(tempfile.mkdtemp(prefix="qjn-churn-"))
    box = conftest.Box(base)
    signage = conftest.SignageBox(box)
    group = box.in_memory_group(300 << 20)
    try:
        try:
            run, ended, samples = pages.rounds_in_memory_group(
                signage, group, page, "/hot.png" if args.page == "hot" else "/round.png", args.minutes * 60)
        except AssertionError as error:
            sys.exit(f"the box ended: {error}")
        print(f"{args.page}, a round every {args.every} ms: {ended or 'still running'} at round {samples[-1][0]}")
        for n in range(10):
            made, mib, _ = samples[min(len(samples) - 1, n * len(samples) // 9)]
            print(f"  round {made:6d}: {mib:6.1f} MiB anonymous")
        quarters = [(args.rounds * q // 4, args.rounds * (q + 1) // 4) for q in (1, 3)]
        medians = [f"{pages.typical(samples, q):.1f} MiB" if any(q[0] <= s[0] <= q[1] for s in samples)
                   else "not reached" for q in quarters]
        print(f"median of the second quarter {medians[0]}, of the last {medians[1]};"
              f" peak {max(s[1] for s in samples):.1f} MiB; the group's peak {(group.peak() or 0) >> 20} MiB")
        if ended and "hyperLink" in ended:
            end(signage, run)
    finally:
        signage.close()
        group.remove()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
