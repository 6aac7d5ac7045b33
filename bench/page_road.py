#!/usr/bin/python3
"""The page road benchmark: three pages served by nginx on 127.0.0.1 (a
portal of tables, 100 links and 6 pictures; an article of about 100 KB of
paragraphs; a page of 30 pictures, 320x240, half JPEG, half PNG, made by
ImageMagick here) opened in the browser of a headless qjnbox at 1280x720, as
the signage player opens a page (message 20008), again and again.

For each page it prints the box's time from the 20008 to the last pixel (the
last "trace <xct> blit" of the load, or the last picture in, "trace <xct>
pictured", when that comes later: the peers decode every picture of the
page, also those below the view), both ends read from the box's own clock
on its lines, and its split by the trace lines
(QJNBOX_TRACE=1: fetch, parse, layout, paint, blit, images), beside the same
steps done by peers in one process on the same bytes from the same nginx
(build-rel/bench/page_road_bench: libcurl; litehtml's own parse and styling,
render and draw; libjpeg, libpng) and their whole time, from the first byte
asked for to the last blit. On the pages with pictures the two sides load
them differently, and the rows say so: the box fetches and decodes five at
a time on its loader's threads and paints each picture's box as it lands
(those that land together in one go), the peers fetch and decode them one
by one and paint the whole page once after the last. The box's rounds and the peers' take turns (a
round of the three pages in the box, then one by the peers), so a busy spell
of the machine falls on both; each side's whole time is printed as the min
and median of the rounds after the first, and the goal is ours no slower
(a ratio peers / ours of 1 or more). Headless chromium, warm, to its load
event, is printed beside as a reference, not a goal ("chromium not
installed" when it is absent). Then the box's peak resident memory and its
resident memory after the first round of the three pages and after ten
page changes more (goal: within 10 MB of the first).

Built without sanitizers and optimised (gcc, Release):

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQJN_BENCH=ON
    cmake --build build-rel --target qjnbox sendkey fbshot page_road_bench
    bench/page_road.py                  # 6 rounds of the three pages
    bench/page_road.py --rounds 11      # more rounds

Not run by CTest: its figures are read by people.
"""
import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
CONVERT = "/usr/bin/convert-im6.q16"
F1 = "sym 0xF012"
SETUP_KEY = "sym 0xF063"
PHASES = ("fetch", "parse", "layout", "paint", "blit", "images")
PEER_STEPS = ("fetch", "parse", "layout", "paint", "blit", "pictures", "decode")
KEEP_TRACE_QUIET = 0.4  # seconds without a line that end a load's trace


def words(n, seed):
    """The page benchmarks' generated words (bench/LayoutBenchKit.h)."""
    table = ("set", "top", "box", "channel", "signage", "remote", "picture", "a", "layout", "stream")
    return " ".join(table[(i * 7 + seed) % 10] for i in range(n))


def portal_page():
    h = ["<html><head><title>Portal</title></head><body>",
         "<table width=100% border=1 cellpadding=4 bgcolor=#203060><tr><td><font color=#ffffff>Portal</font>"
         "</td></tr></table>",
         "<table width=100% border=1 cellspacing=2><tr><td width=20% valign=top bgcolor=#e0e8ff>"]
    h += [f"<a href=menu{i}.htm>{words(2, i)}</a><br>" for i in range(50)]
    h.append("</td><td width=60% valign=top>")
    h += [f"<img src=p{i}.jpg width=120 height=90 hspace=4>{words(12, i)}<br>" for i in range(6)]
    h += [f"<p>{words(40, i)}</p>" for i in range(6)]
    h.append("</td><td width=20% valign=top bgcolor=#ffffe0>")
    h += [f"<a href=news{i}.htm>{words(4, i + 3)}</a> {words(8, i)}<br>" for i in range(50)]
    h.append(f"</td></tr></table><table width=100% border=1><tr><td align=center>{words(12, 1)}</td></tr></table>"
             "</body></html>\n")
    return "".join(h)


def article_page():
    return ("<html><head><title>Article</title></head><body><h1>Article</h1>"
            + "".join(f"<p>{words(100, i)}</p>" for i in range(170)) + "</body></html>\n")


def pictures_page():
    cells = "".join(f"<td><img src=g{i}.{'jpg' if i % 2 == 0 else 'png'} width=320 height=240><br>"
                    f"{words(3, i)}</td>" + ("</tr><tr>" if i % 4 == 3 else "") for i in range(30))
    return f"<html><head><title>Pictures</title></head><body><table><tr>{cells}</tr></table></body></html>\n"


PAGES = (("portal", "portal.htm", portal_page, 6), ("article", "article.htm", article_page, 0),
         ("pictures", "pictures.htm", pictures_page, 30))
# --setup: the sample box's setup menu and the pages it leads to, as the
# setup key opens them (from the box root's setup/ folder).
SETUP_PAGES = (("setup menu", "file://setup/QJNBox_setup_menu.htm", None, 0),
               ("server setup", "file://setup/QJNBox_server_setup_menu.htm", None, 0),
               ("setup portal", "file://setup/portal.htm", None, 4))


def make_pictures(www):
    jobs = [(f"p{i}.jpg", "120x90", i) for i in range(6)]
    jobs += [(f"g{i}.{'jpg' if i % 2 == 0 else 'png'}", "320x240", 100 + i) for i in range(30)]
    for name, size, seed in jobs:
        subprocess.run([CONVERT, "-size", size, "-seed", str(seed), "plasma:", str(www / name)], check=True,
                       timeout=60)


class Box:
    """qjnbox with the browser and the invoking test application; stdout
    lines kept with the time each arrived."""

    def __init__(self, conftest, base, urls, wrap, browser_lines=""):
        box = conftest.Box(base)
        box.prefix = wrap
        signage = conftest.SignageBox(box)
        signage.settings(boot_program="1")
        for name in ("pmconfig_path.ini", "netsetup.ini", "pmconfig.ini", "setup_value.ini"):
            shutil.copy(SOURCE / "box" / name, box.work / name)
        # The sample box's setup pages (file://setup/...).
        shutil.copytree(SOURCE / "box" / "setup", box.root / "setup", dirs_exist_ok=True)
        # Lines added to the browser's settings (function keys).
        if browser_lines:
            config = (box.work / "pmconfig.ini").read_text()
            (box.work / "pmconfig.ini").write_text(config.replace("[browser]\n", "[browser]\n" + browser_lines, 1))
        box.write("config.ini", conftest.SIGNAGE_SCREEN)
        env = box.env(QJNBOX_TEST_APPS="browser,invoke:" + " ".join(urls), QJNBOX_TRACE="1")
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "QJNBOX_CAPTURE_LIMIT"):
            env.pop(name, None)
        self.box = box
        self.lines = []
        self.cond = threading.Condition()
        self.proc = box.start(env=env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append((time.monotonic(), line.rstrip("\n")))
                self.cond.notify_all()

    def find(self, pattern, start, timeout=30):
        """Index of the first line from `start` on that matches."""
        deadline = time.monotonic() + timeout
        rx = re.compile(pattern)
        with self.cond:
            while True:
                for i in range(start, len(self.lines)):
                    if rx.search(self.lines[i][1]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    tail = "\n".join(l for _, l in self.lines[-30:])
                    sys.exit(f"no line {pattern!r} from the box:\n{tail}")
                self.cond.wait(left)

    def settle(self, start, xct, pictures, timeout=60):
        """Waits until the load of `xct` is drawn, its pending count is 0
        (and its pictures are in) and the box has been quiet a while; the
        index of the load's last line."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.cond:
                seen = self.lines[start:]
                quiet = time.monotonic() - (seen[-1][0] if seen else 0)
            texts = [l for _, l in seen]
            pending = [l for l in texts if l.startswith("trace pending ")]
            drawn = f"trace {xct} blit" in " ".join(texts)
            images = not pictures or any(l.startswith(f"trace {xct} images ") for l in texts)
            if drawn and images and pending and pending[-1] == "trace pending 0" and quiet > KEEP_TRACE_QUIET:
                return start + len(seen)
            time.sleep(0.05)
        sys.exit(f"the load {xct} did not end in {timeout} s")

    def memory(self):
        fields = {}
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmHWM", "VmRSS", "RssAnon"):
                    fields[key] = int(value.split()[0])
        # What the box keeps of freed canvases and pictures counts as
        # resident until the kernel takes it back.
        fields["LazyFree"] = 0
        try:
            with open(f"/proc/{self.proc.pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("LazyFree:"):
                        fields["LazyFree"] = int(line.split()[1])
        except OSError:
            pass
        return fields

    def end(self):
        try:
            self.box.sendkey("POWER")
            self.proc.wait(timeout=30)
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
            self.proc.kill()
            self.proc.wait()


def one_load(box, url, cursor, pictures):
    """The figures of one page opened by 20008: milliseconds from the send
    to the last blit, and each phase's microseconds (summed when a phase
    comes more than once, as paint and blit do on a repaint). Both ends are
    the box's own clock, printed on its lines ("invoke sending <url> at
    <µs>", "trace <xct> shown <µs>" after each blit): the lines reach this
    script late and in bursts on a busy machine."""
    sent = box.find("^" + re.escape(f"testapp 1 invoke sending {url} at ") + r"\d+$", cursor)
    sent_at = int(box.lines[sent][1].split()[-1])
    fetch = box.find(r"^trace \d+ fetch \d+$", sent)
    xct = box.lines[fetch][1].split()[1]
    end = box.settle(sent, xct, pictures)
    phases = dict.fromkeys(PHASES, 0)
    shown_at = None
    pictured_at = None
    for i in range(sent, end):
        parts = box.lines[i][1].split()
        if len(parts) == 4 and parts[0] == "trace" and parts[1] == xct:
            if parts[2] in phases:
                phases[parts[2]] += int(parts[3])
            elif parts[2] == "shown":
                shown_at = int(parts[3])
            elif parts[2] == "pictured":
                pictured_at = int(parts[3])
    if shown_at is None:
        sys.exit(f"no 'trace {xct} shown' line: the box in the build folder is older than this script")
    if pictures and pictured_at is None and phases["images"]:
        # A box older than this script: its last picture is known only by
        # the length of the images phase, from its view's load start, a
        # moment after the message was sent (so its time is a little short).
        pictured_at = sent_at + phases["images"]
    # The peers decode every picture of the page: so is ours timed to its
    # last picture, wherever on the page it lands.
    total_ms = (max(shown_at, pictured_at or 0) - sent_at) / 1e3
    return total_ms, phases, end


def setup_key_times(conftest, build, rounds):
    """The setup key as the viewer presses it: a prepared copy of the sample
    box runs as the run command starts it (the signage player on its
    screen), SETUP is written into the remote's FIFO and the player hands
    the screen to the browser, which opens the setup menu; F1 gives it back.
    Milliseconds from each write (this script's monotonic clock) to the
    menu's last blit ("trace <xct> shown <µs>", the box's monotonic clock),
    and of it the menu's load as its trace lines time it (fetch, parse,
    layout, paint and blit summed); the rest is the switch of applications
    and the waits between the steps."""
    os.environ["QJN_BUILD_DIR"] = str(build.resolve())
    conftest.BUILD_DIR = build.resolve()
    conftest.QJNBOX = conftest.BUILD_DIR / "qjnbox"
    import test_sample_box as sample  # the system tests' folder is on the path
    import test_sample_box_setup as sample_setup
    base = Path(tempfile.mkdtemp(prefix="qjn-setup-key-"))
    box = conftest.Box(base)
    run = None
    times = []
    try:
        sample.prepare(box)
        run = sample.SampleRun(box, QJNBOX_TRACE="1")
        sample.wait_until("the signage screen", lambda: sample_setup.signage_screen(box), timeout=60)
        fifo = os.open(box.host("/dev/input/remote"), os.O_WRONLY)
        try:
            for _ in range(rounds):
                time.sleep(1)
                with run.cond:
                    cursor = len(run.lines)
                at = time.monotonic()
                os.write(fifo, (SETUP_KEY + "\n").encode())
                opened = None
                deadline = at + 30
                count, changed = 0, at
                while time.monotonic() < deadline:
                    with run.cond:
                        seen = run.lines[cursor:]
                    if len(seen) != count:
                        count, changed = len(seen), time.monotonic()
                    quiet = time.monotonic() - changed
                    if opened is None:
                        opened = next((i for i, l in enumerate(seen)
                                       if re.match(r"^hyperLink file://setup/QJNBox_setup_menu\.htm$", l)), None)
                    if opened is not None:
                        xct = next((l.split()[1] for l in seen[opened:] if re.match(r"^trace \d+ fetch \d+$", l)), None)
                        shown = [int(l.split()[3]) for l in seen[opened:] if xct and l.startswith(f"trace {xct} shown ")]
                        pending = [l for l in seen[opened:] if l.startswith("trace pending ")]
                        if shown and pending and pending[-1] == "trace pending 0" and quiet > KEEP_TRACE_QUIET:
                            steps = [l.split() for l in seen[opened:] if xct and l.startswith(f"trace {xct} ")]
                            load = sum(int(s[3]) for s in steps if len(s) == 4 and s[2] in PHASES[:-1]) / 1e3
                            times.append((shown[-1] / 1e3 - at * 1e3, load))
                            break
                    time.sleep(0.05)
                else:
                    sys.exit("the setup key opened no setup menu within 30 s:\n" + "\n".join(run.lines[-30:]))
                os.write(fifo, (F1 + "\n").encode())
                sample.wait_until("the signage screen back", lambda: sample_setup.signage_screen(box), timeout=30)
        finally:
            os.close(fifo)
    finally:
        if run:
            box.sendkey("POWER")
            try:
                run.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                run.proc.kill()
                run.proc.wait()
        shutil.rmtree(base, ignore_errors=True)
    return times


def print_setup_key(builds, times):
    print("\nthe setup key from the signage screen (the application switch and the menu's load), ms from the"
          " key's write to the menu's last blit, min / median; of it the menu's load (its trace lines' fetch, parse,"
          " layout, paint and blit) and the rest (the switch of applications)")
    for build in builds:
        whole = [t for t, _ in times[build]]
        load = [l for _, l in times[build]]
        rest = [t - l for t, l in times[build]]
        print(f"{build}: {spread(whole)} ms; the load {spread(load)} ms, the rest {spread(rest)} ms"
              f" ({len(whole)} presses)")


def run_box(conftest, web, rounds, wrap, peers):
    """The box's loads, a round of the three pages at a time, each round
    followed by one of the peers' (while the box shows the last page)."""
    urls = [rel if "://" in rel else web.url(rel) for _, rel, _, _ in PAGES] * rounds
    base = Path(tempfile.mkdtemp(prefix="qjn-road-"))
    box = Box(conftest, base, urls, wrap)
    loads = {name: [] for name, _, _, _ in PAGES}
    memory = []
    cursor = 0
    try:
        for n, url in enumerate(urls):
            name, _, _, pictures = PAGES[n % len(PAGES)]
            total, phases, cursor = one_load(box, url, cursor, pictures)
            loads[name].append((total, phases))
            # The first round has made each page once; ten changes later
            # the same page is up again.
            if n in (len(PAGES) - 1, len(PAGES) - 1 + 10):
                memory.append(box.memory())
            if n % len(PAGES) == len(PAGES) - 1:
                peers.round()
            if n + 1 < len(urls):
                box.box.sendkey(F1)
                box.find(r"^testapp 1 invoke msg 20005 ", cursor)
        memory.append(box.memory())
    finally:
        box.end()
        shutil.rmtree(base, ignore_errors=True)
    return loads, memory


class Peers:
    """build-rel/bench/page_road_bench kept running: one round of the three
    pages per line it is sent; the figures of every round by page, each a
    dict of step to microseconds (with "whole")."""

    def __init__(self, build, web):
        self.rounds = {name: [] for name, _, _, _ in PAGES}
        self.proc = None
        if build is None:
            return
        program = build / "bench" / "page_road_bench"
        if not program.exists():
            print(f"no {program}: build the page_road_bench target for the peers' figures")
            return
        pages = " ".join(f"{name}={web.url(rel)}" for name, rel, _, _ in PAGES)
        self.proc = subprocess.Popen([str(program)], env=dict(os.environ, QJN_ROAD_PAGES=pages),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def round(self):
        if not self.proc:
            return
        self.proc.stdin.write("round\n")
        self.proc.stdin.flush()
        lines = []
        for line in self.proc.stdout:
            if line.startswith("round done"):
                break
            lines.append(line)
        else:
            self.proc = None
            print("the peers stopped:\n" + "".join(lines))
            return
        for line in lines:
            parts = line.split()
            if parts[:1] == ["peers"]:
                self.rounds[parts[1]].append({parts[i]: float(parts[i + 1]) for i in range(2, len(parts) - 1, 2)})
            else:
                print(line.rstrip())

    def end(self):
        if self.proc:
            self.proc.stdin.close()
            self.proc.wait(timeout=30)


CHROMIUM_RUNNER = """<html><body style="margin:0"><iframe id=f width=1280 height=720 style="border:0"></iframe>
<script>
var pages = [PAGES], rounds = ROUNDS, i = 0, t0 = 0, times = {};
var f = document.getElementById('f');
f.onload = function () {
  if (!t0) return;
  var page = pages[i % pages.length];
  (times[page] = times[page] || []).push(performance.now() - t0);
  i++;
  next();
};
function next() {
  if (i >= pages.length * rounds) {
    var q = Object.keys(times).map(function (k) { return k + '=' + times[k].map(function (x) { return x.toFixed(2); }).join('_'); });
    new Image().src = '/result?' + q.join('&');
    return;
  }
  t0 = performance.now();
  f.src = pages[i % pages.length] + '?round=' + i;
}
next();
</script></body></html>
"""


def run_chromium(web, rounds, pages=PAGES):
    """Milliseconds to each page's load event in headless chromium, per
    round; the pages are loaded one after the other in a 1280x720 frame
    of one page, so all but the first round are warm. Every other host
    than 127.0.0.1 is unresolvable and its proxy a closed loopback port:
    nothing leaves the machine."""
    chromium = shutil.which("chromium")
    if not chromium:
        return None
    names = ", ".join(f"'{rel}'" for _, rel, _, _ in pages)
    web.put("chromium.htm", CHROMIUM_RUNNER.replace("PAGES", names).replace("ROUNDS", str(rounds)))
    profile = Path(tempfile.mkdtemp(prefix="qjn-road-chromium-"))
    cmd = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--window-size=1280,720",
           f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--disable-default-apps", "--disable-extensions", "--disable-domain-reliability",
           "--metrics-recording-only", "--proxy-server=http://127.0.0.1:9",
           "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", web.url("chromium.htm")]
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    result = None
    try:
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and not result:
            result = next((r[0] for r in web.requests() if r[0].startswith("GET /result?")), None)
            time.sleep(0.2)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(profile, ignore_errors=True)
    if not result:
        return {}
    query = result.split()[1].split("?", 1)[1]
    times = {}
    for item in query.split("&"):
        rel, _, values = item.partition("=")
        times[rel] = [float(v) for v in values.split("_") if v]
    return {name: times.get(rel, []) for name, rel, _, _ in pages}


def serve(conftest, **settings):
    """nginx started on a free port at once, before the pages and pictures
    are made (a port taken meanwhile costs the system tests' start a try on
    another)."""
    web = conftest.Nginx(**settings)
    try:
        web.start()
    except AssertionError as error:
        web.remove()
        sys.exit(str(error))
    return web


def system_tests(build):
    """The system tests' box and nginx (tests/system/conftest.py), run from
    this build."""
    if not (build / "qjnbox").exists():
        sys.exit(f"no {build / 'qjnbox'}: build the qjnbox, sendkey and fbshot targets first")
    os.environ["QJN_BUILD_DIR"] = str(build.resolve())
    sys.path.insert(0, str(SOURCE / "tests" / "system"))
    import conftest
    return conftest


def median(values):
    return statistics.median(values) if values else 0.0


def print_loads(loads):
    for name, _, _, _ in PAGES:
        for n, (total, phases) in enumerate(loads[name]):
            print(f"{name} round {n + 1}: {total:.2f} ms; " + ", ".join(f"{p} {phases[p] / 1e3:.2f}" for p in PHASES))


def spread(values):
    """Min / median text of a list of milliseconds."""
    return f"{min(values):.2f} / {median(values):.2f}"


def print_figures(loads, peers, chromium):
    print("\npage road, warm (the rounds after the first, box and peers in turn); whole times min / median in ms,"
          " ours from 20008 to the last blit or picture, the peers' from the first byte asked for to the last blit")
    for name, _, _, pictures in PAGES:
        warm = loads[name][1:] or loads[name]
        ours = [t for t, _ in warm]
        split = {p: median([ph[p] for _, ph in warm]) / 1e3 for p in PHASES}
        print(f"{name}: ours {spread(ours)} ms (cold {loads[name][0][0]:.2f}); medians: "
              + ", ".join(f"{p} {split[p]:.2f}" for p in PHASES) + " ms")
        rounds = peers.rounds.get(name, [])
        warm_p = rounds[1:] or rounds
        if warm_p:
            theirs = [r["whole"] / 1e3 for r in warm_p]
            steps = ", ".join(f"{s} {median([r[s] for r in warm_p]) / 1e3:.2f}" for s in PEER_STEPS)
            ratio_min, ratio_median = min(theirs) / min(ours), median(theirs) / median(ours)
            print(f"  peers: {spread(theirs)} ms (cold {rounds[0]['whole'] / 1e3:.2f}); medians: {steps} ms;"
                  f" peers / ours {ratio_min:.2f} (min) / {ratio_median:.2f} (median)"
                  f" ({'goal met' if ratio_median >= 1 else 'goal NOT met: slower'})")
            if pictures:
                print(f"  (not like for like: ours fetches and decodes its {pictures} pictures five at a time on the"
                      " loader's threads and paints each one's box as it lands; the peers fetch and decode them one"
                      " by one and paint the whole page once after the last)")
        if chromium is None:
            pass
        elif chromium.get(name):
            warm_c = chromium[name][1:] or chromium[name]
            print(f"  chromium (reference) to its load event: {median(warm_c):.2f} ms "
                  f"(cold {chromium[name][0]:.2f}); chromium / ours {median(warm_c) / median(ours):.2f}")
    if chromium is None:
        print("chromium not installed")
    elif chromium and not any(chromium.values()):
        print("chromium gave no figures")


def print_memory(memory):
    first, tenth, last = memory
    grew = (tenth["VmRSS"] - first["VmRSS"]) / 1024
    print(f"\nmemory: peak resident (VmHWM) {last['VmHWM'] / 1024:.1f} MB; resident after the first round "
          f"{first['VmRSS'] / 1024:.1f} MB (anonymous {first['RssAnon'] / 1024:.1f}, of it freed lazily "
          f"{first['LazyFree'] / 1024:.1f}), after ten page changes {tenth['VmRSS'] / 1024:.1f} MB (anonymous "
          f"{tenth['RssAnon'] / 1024:.1f}, freed lazily {tenth['LazyFree'] / 1024:.1f}): "
          f"{grew:+.1f} MB (goal within 10 MB of the first: {'met' if grew <= 10 else 'NOT met'})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=SOURCE / "build-rel",
                        help="build folder holding qjnbox, tools/ and bench/ (default build-rel)")
    parser.add_argument("--rounds", type=int, default=6,
                        help="rounds of the three pages (at least 5: ten changes after the first round)")
    parser.add_argument("--wrap", default="",
                        help="words put before qjnbox, e.g. 'perf record -g -o road.data' (its memory is then "
                             "the wrapper's)")
    parser.add_argument("--loads", action="store_true", help="print the figures of every load")
    parser.add_argument("--setup", action="store_true",
                        help="the sample box's setup pages instead of the served ones (no peers, no chromium), "
                             "then the setup key pressed on the sample box's signage screen")
    parser.add_argument("--beside", type=Path, action="append", default=[],
                        help="with --setup: another build whose setup key is timed in turn with this one's")
    args = parser.parse_args()
    if args.setup:
        global PAGES
        PAGES = SETUP_PAGES
    if args.rounds < 5:
        sys.exit("at least 5 rounds: the memory figure wants ten page changes after the first round")
    conftest = system_tests(args.build)

    web = serve(conftest, locations='add_header Cache-Control "no-store";',
                types="text/html htm; image/jpeg jpg; image/png png;")
    try:
        if not args.setup:
            for _, rel, make, _ in PAGES:
                web.put(rel, make())
            make_pictures(web.www)
        for name, rel, _, pictures in PAGES:
            url, path = (rel, SOURCE / "box" / rel[len("file://"):]) if args.setup else (web.url(rel), web.www / rel)
            print(f"{name}: {url}, {path.stat().st_size} bytes, {pictures} pictures")
        # The box loads pictures on several threads: a busy machine slows it
        # more than the peers' one thread.
        print("load average before: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
        peers = Peers(None if args.setup else args.build, web)
        try:
            loads, memory = run_box(conftest, web, args.rounds, shlex.split(args.wrap), peers)
        finally:
            peers.end()
        chromium = {} if args.setup else run_chromium(web, args.rounds)
        if args.loads:
            print_loads(loads)
        print_figures(loads, peers, chromium)
        print_memory(memory)
        if args.setup:
            builds = [args.build] + args.beside
            times = {build: [] for build in builds}
            # The builds take turns, so a busy spell of the machine falls on
            # all of them.
            for _ in range(2):
                for build in builds:
                    times[build] += setup_key_times(conftest, build, args.rounds)
            print_setup_key(builds, times)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        web.remove()


if __name__ == "__main__":
    main()
