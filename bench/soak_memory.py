#!/usr/bin/python3
"""Soak benchmark: plays the sample box (channel 1, "Lobby": a picture, two
clips, two slide-shows and a running text, over and over) and prints how
fast its resident anonymous memory grows after a warm-up, in kB per hour.

A box runs for months, so the goal is a flat line. The box is a copy of box/
prepared by scripts/prepare-box.sh in a temporary folder, run from a build
without sanitizers (RelWithDebInfo measures what a box would see):

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \\
        -DQJN_TESTS=OFF -DQJN_BENCH=OFF && cmake --build build-rel --target qjnbox sendkey
    bench/soak_memory.py                 # 10 minutes, 3 of them warm-up
    bench/soak_memory.py --minutes 60    # the hour
    bench/soak_memory.py --qjnbox /tmp/qjnbox-before   # another build of it

Not run by CTest: it takes minutes and its figure is read by people.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent


def rss_anon_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    raise RuntimeError("no RssAnon line")


def slope_per_hour(samples):
    """Least-squares slope of (seconds, kB) samples, in kB per hour."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return 0.0
    cov = sum((t - mean_t) * (v - mean_v) for t, v in samples)
    return cov / var * 3600


def default_build():
    for name in ("build-rel", "build"):
        if (SOURCE / name / "qjnbox").exists():
            return SOURCE / name
    return SOURCE / "build-rel"


def prepare(work):
    shutil.copytree(SOURCE / "box", work, symlinks=True, ignore=shutil.ignore_patterns("root"))
    subprocess.run(["bash", str(SOURCE / "scripts" / "prepare-box.sh"), str(work)], check=True, timeout=300)


def sendkey(build, env, key):
    subprocess.run([str(build / "tools" / "sendkey"), key], env=env, timeout=30, check=False)


def wait_for(check, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(step)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=default_build(), help="build folder holding qjnbox and tools/")
    parser.add_argument("--qjnbox", type=Path, default=None,
                        help="the program to run (default: BUILD/qjnbox), e.g. a copy built before a change")
    parser.add_argument("--minutes", type=float, default=10, help="how long the box plays (default 10; 60 for the hour)")
    parser.add_argument("--warmup", type=float, default=None,
                        help="minutes left out of the slope (default: 3, or a fifth of the run when that is more)")
    parser.add_argument("--interval", type=float, default=5, help="seconds between samples")
    parser.add_argument("--channel", default="1", help="channel key pressed once the box runs (default 1)")
    args = parser.parse_args()
    qjnbox = args.qjnbox or args.build / "qjnbox"
    if not qjnbox.exists():
        sys.exit(f"no {qjnbox}: build the qjnbox and sendkey targets first")
    warmup = args.warmup if args.warmup is not None else max(3.0, args.minutes / 5)
    if warmup >= args.minutes:
        sys.exit("the warm-up must be shorter than the run")

    with tempfile.TemporaryDirectory(prefix="qjn-soak-") as tmp:
        work = Path(tmp) / "box"
        prepare(work)
        env = dict(os.environ, QJNBOX_ROOT=str(work / "root"))
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS"):
            env.pop(name, None)
        log = open(Path(tmp) / "qjnbox.log", "wb")
        box = subprocess.Popen([str(qjnbox)], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            if not wait_for(lambda: (work / "root" / "dev" / "input" / "remote").exists(), 60):
                sys.exit("the box did not open its remote")
            if args.channel != "1":
                sendkey(args.build, env, args.channel)
            start = time.monotonic()
            samples = []
            while True:
                t = time.monotonic() - start
                if t > args.minutes * 60:
                    break
                if box.poll() is not None:
                    sys.exit(f"the box ended after {t:.0f} s (rc {box.returncode})")
                kb = rss_anon_kb(box.pid)
                samples.append((t, kb))
                if len(samples) % max(1, int(60 / args.interval)) == 1:
                    print(f"{t / 60:6.1f} min  RssAnon {kb} kB", flush=True)
                time.sleep(args.interval)
        finally:
            sendkey(args.build, env, "POWER")
            try:
                box.wait(timeout=30)
            except subprocess.TimeoutExpired:
                box.send_signal(signal.SIGKILL)
                box.wait()
            log.close()

    steady = [(t, v) for t, v in samples if t >= warmup * 60]
    print(f"samples: {len(samples)} over {args.minutes:g} min, warm-up {warmup:g} min")
    print(f"RssAnon: {samples[0][1]} kB at start, {steady[0][1]} kB after warm-up, {samples[-1][1]} kB at the end")
    print(f"RssAnon slope after warm-up: {slope_per_hour(steady):.0f} kB/hour")
    print(f"RssAnon slope over the whole run: {slope_per_hour(samples):.0f} kB/hour")


if __name__ == "__main__":
    main()
