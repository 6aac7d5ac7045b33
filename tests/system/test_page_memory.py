"""The memory pages take in the real qjnbox at 1280x720: the canvases the
views of one page paint into stay within the page's memory bound (inline
frames and frames of long pages are shown through canvases of their visible
parts), such pages peak under 330 MB, and seven documentation pages opened
one after the other fit a memory cgroup of 300 MB."""
import re
import shutil
import statistics
import subprocess
import time
from pathlib import Path
from urllib.parse import urlsplit

import pytest

from conftest import BUILD_DIR, SIGNAGE_SCREEN, Deadline, Nginx, Running, busy, wait_until
from test_page_road import browser_box, end, open_page, png, web_server
from test_page_scripts import box_shown, sent

F1 = "sym 0xF012"
DOCS = Path("/usr/share/doc/python3.11/html/library")
PAGE_BOUND = 160 << 20
SCREEN = 1280 * 720 * 4
TALL = "<html><body><div style='height:52000px'>tall</div></body></html>\n"
DOC_NAMES = ["stdtypes", "os", "functions", "re", "ctypes", "asyncio-eventloop", "pickle", "datetime"]


def sanitized():
    """The box runs under a sanitizer: the test tree's (address and undefined
    behaviour, also in a fuzzing tree) or one given by the compiler flags
    (a ThreadSanitizer tree)."""
    cache = BUILD_DIR / "CMakeCache.txt"
    if not cache.exists():
        return False
    lines = cache.read_text().splitlines()
    return any(line in ("QJN_SANITIZE:BOOL=ON", "QJN_FUZZ:BOOL=ON")
               or (line.startswith(("CMAKE_C_FLAGS", "CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS"))
                   and "-fsanitize=" in line) for line in lines)


def frames_page(sources):
    return "<html><body>" + "".join(f"<iframe src={s}></iframe>" for s in sources) + "</body></html>\n"


FRAMESET = ("<html><frameset rows='50%,50%'><frameset cols='50%,50%'><frame src=tall.htm?0><frame src=tall.htm?1>"
            "</frameset><frameset cols='50%,50%'><frame src=tall.htm?2><frame src=tall.htm?3></frameset>"
            "</frameset></html>\n")
PAGES = [
    # (name, {file: text}, views); the box opens p.htm
    ("eight inline frames of a tall page", {"p.htm": frames_page(f"tall.htm?{i}" for i in range(8)), "tall.htm": TALL},
     9),
    ("a frameset of four tall pages", {"p.htm": FRAMESET, "tall.htm": TALL}, 5),
    ("eight inline frames of documentation pages", {"p.htm": frames_page(f"{n}.htm" for n in DOC_NAMES)}, 9),
]


def serve(signage, files):
    web = web_server(signage)
    for name, text in files.items():
        web.put(name, text)
    for name in DOC_NAMES:
        # Served as .htm, which the test server gives as text/html.
        web.put(f"{name}.htm", (DOCS / f"{name}.html").read_bytes())
    web.start()
    return web


def settled(run, quiet=3.0, timeout=240):
    """Waits until the page's loads are done (the last count of pending loads
    is 0: the first 0 comes with the top page, before its frames are asked
    for) and no line came for `quiet` seconds."""
    run.wait_for(r"^trace pending 0$", timeout=timeout)
    seen = [len(run.lines), time.monotonic()]

    def still():
        if len(run.lines) != seen[0]:
            seen[:] = [len(run.lines), time.monotonic()]
        pending = [l for l in run.lines[:seen[0]] if l.startswith("trace pending ")]
        return pending[-1] == "trace pending 0" and time.monotonic() - seen[1] >= quiet
    assert wait_until(still, timeout, step=0.2), "the page's loads did not end:\n" + "\n".join(run.lines[-20:])


def need_docs():
    if not all((DOCS / f"{n}.html").exists() for n in DOC_NAMES):
        pytest.skip("no documentation pages: scripts/install-deps.sh --test installs python3.11-doc")


@pytest.mark.parametrize("name,files,views", PAGES, ids=[p[0] for p in PAGES])
def test_the_canvases_of_a_page_stay_within_its_bound(signage, name, files, views):
    need_docs()
    browser_box(signage)
    web = serve(signage, files)
    run = open_page(signage, web.url("p.htm"))
    settled(run)
    held = [int(l.split()[3]) for l in run.lines if re.match(r"^trace \d+ canvases \d+$", l)]
    assert held, name
    # Whole-page canvases within the page's bound; each view's canvas of its
    # visible part, at most a screen, made even when the bound is reached.
    assert max(held) <= PAGE_BOUND + views * SCREEN, (name, max(held))
    end(signage, run)


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(l.split()[1]) for l in status if l.startswith("VmHWM:"))


@pytest.mark.parametrize("name,files,views", PAGES, ids=[p[0] for p in PAGES])
def test_pages_of_many_frames_peak_under_330_mb(signage, name, files, views):
    if sanitized():
        pytest.skip("the test build is sanitized: its resident memory is the sanitizers'; run this with "
                    "QJN_BUILD_DIR naming an optimised build")
    need_docs()
    browser_box(signage)
    web = serve(signage, files)
    run = open_page(signage, web.url("p.htm"))
    settled(run)
    peak = peak_kib(run.proc.pid)
    print(f"{name}: peak resident {peak / 1024:.0f} MiB")
    assert peak * 1024 < 330e6, (name, peak)
    end(signage, run)


SEVEN = DOC_NAMES[:7]


def test_seven_documentation_pages_in_a_row_fit_300_mb(signage):
    need_docs()
    group = signage.box.in_memory_group(300 << 20)
    try:
        browser_box(signage)
        web = serve(signage, {"small.htm": "<html><body><p>small</p></body></html>\n"})
        urls = [web.url(f"{n}.htm") for n in SEVEN] + [web.url("small.htm")]
        signage.box.write("config.ini", SIGNAGE_SCREEN)
        run = Running(signage.box, "browser,invoke:" + " ".join(urls), config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
        for n, url in enumerate(urls):
            run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", timeout=60)
            settled(run, quiet=2.0)
            assert run.proc.poll() is None, f"the box ended at {url}"
            if n + 1 < len(urls):
                signage.box.sendkey(F1)
                run.wait_for(r"^testapp 1 invoke msg 20005 ", count=n + 1, timeout=60)
        peak = group.peak() or peak_kib(run.proc.pid) * 1024
        after = group.usage()
        print(f"seven documentation pages: peak {peak >> 20} MiB, after a small page {after >> 20} MiB")
        assert group.oom_kills() == 0
        if sanitized():
            # The sanitizers keep freed memory a while and add their own.
            print("the test build is sanitized: its peak and settled memory are measured on an optimised build")
        else:
            # What the build before kept blocks needed: at most 215 MB at
            # the peak (it fit 250 MB), about 92 MB after a small page.
            assert peak < 250 << 20
            assert after < 100 << 20
        end(signage, run)
    finally:
        signage.close()
        group.remove()


# One line of script that makes a string of 120 MB in one block (60 M
# characters of two bytes each; the engine takes an eighth more): what fits
# beside the box in its 300 MB.
ONE_LINE = "<script>var s = '\\u0100'.repeat(6e7); s.indexOf('x');</script>"
STRING_BYTES = 120 << 20
STRING_PAGES = [
    # (name, {file: text}); the box opens p.htm
    ("in the page", {"p.htm": f"<html><body><p>p</p>{ONE_LINE}</body></html>\n"}),
    ("in an inline frame", {"p.htm": "<html><body><p>p</p><iframe src=f.htm></iframe></body></html>\n",
                            "f.htm": f"<html><body>{ONE_LINE}</body></html>\n"}),
]


def memory_group(signage, limit, quarantine=False):
    """A memory cgroup of `limit` bytes for the box (made as root, where
    there is a memory controller); the box ends before the group goes."""
    group = signage.box.in_memory_group(limit, quarantine)
    try:
        yield group
    finally:
        signage.close()
        group.remove()


@pytest.fixture
def group_of_300_mb(signage):
    yield from memory_group(signage, 300 << 20)


# The group of a sanitized box with its quarantine: the 300 MB of the box,
# the quarantine's 256 MB and the sanitizers' shadow and red zones of both.
# Those cases peaked at 205 to 257 MiB in it.
GROUP_WITH_QUARANTINE = 1 << 30


@pytest.fixture
def group_of_frames(signage):
    """The group of the cases of frames that go, come and wait in message
    boxes, where a block used after it was freed is likeliest: 300 MB for a
    box without sanitizers, the bound it runs within. A sanitized box keeps
    the address sanitizer's quarantine there, which holds freed blocks back
    from reuse (up to 256 MB), so that a block used after it was freed is
    reported, not read from whatever took its place. Such a box holds the
    quarantine and the sanitizers' own memory beside the box's: its group is
    GROUP_WITH_QUARANTINE, a bound still (a page whose stop never came gets
    its box killed within seconds, not left to grow beside the other tests
    until the wait for its stop ends), but the 300 MB is checked on the box
    without sanitizers."""
    quarantine = sanitized()
    yield from memory_group(signage, GROUP_WITH_QUARANTINE if quarantine else 300 << 20, quarantine)


@pytest.mark.parametrize("name,files", STRING_PAGES, ids=[p[0] for p in STRING_PAGES])
def test_a_script_stopped_for_memory_gives_it_back(signage, group_of_300_mb, name, files):
    """The page's scripts end with their stop and what they held goes: the
    box is back near its size before the string within seconds, the page
    stays and POWER ends the box in its usual time."""
    def see(run, group, before):
        run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=120)
        peak = group.peak() or peak_kib(run.proc.pid) * 1024
        assert wait_until(lambda: group.usage() < peak - STRING_BYTES * 3 // 4, 10, step=0.2), \
            (name, peak >> 20, group.usage() >> 20)
        print(f"{name}: peak {peak >> 20} MiB, after the stop {group.usage() >> 20} MiB")
    in_memory_group(signage, group_of_300_mb, files, see)


# Code the engine holds far more of than its text: counted as the engine
# measured it. Each as the script of go(); the
# runaway pages test runs them too.
CODE_PAGES = [
    # (name, script)
    # A destructuring of 30,000 names: megabytes of bytecode from 60 KB of
    # text, six functions a tick.
    ("dense code", "var k = [], n = 0; function t() { for (var j = 0; j < 6; ++j, ++n)"
     " k.push(new Function('b', '[' + 'a,'.repeat(30000 + n) + ']=b')); setTimeout(t, 50); } t();"),
    # Functions of 1,000 statements called 105 times each: the engine
    # compiles them to machine code, with inline caches.
    ("hot code", "var k = [], n = 0, b = ''; for (var i = 0; i < 1000; ++i) b += 'x = (x * 31 + ' + i + ') | 0;';"
     " function t() { for (var j = 0; j < 4; ++j) { var f = new Function('var x = ' + (n++) + ';' + b + 'return x;');"
     " for (var i = 0; i < 105; ++i) f(); k.push(f); } setTimeout(t, 50); } t();"),
    # Regular expressions of 2,000 alternatives tried 12 times: about 230 KB
    # of machine code each from the eleventh run on, which the engine keeps
    # with the expression through collections.
    ("kept regular expressions", "var k = [], n = 0; function t() { for (var j = 0; j < 4; ++j, ++n) { var a = [];"
     " for (var i = 0; i < 2000; ++i) a.push('w' + n + 'x' + i + 'y'); var r = new RegExp(a.join('|'));"
     " for (var i = 0; i < 12; ++i) r.test('w' + n + 'x1999y'); k.push(r); } setTimeout(t, 50); } t();"),
]
# An eval with no script under it (a timer's bound function), and the
# functions of 512 KiB of text it makes: 100 MiB of text, of which the engine
# keeps a compressed copy (what it holds is measured: the page goes on to
# done.htm, unless its run's time ends first on a slow build).
BOUND_EVAL = ("c = '/*' + 'x'.repeat(1 << 19) + '*/'; setTimeout(eval.bind(window, 'k = [];"
              " for (var i = 0; i < 200; ++i) k.push(new Function(c + \\'return \\' + i));"
              " location.href = \\'done.htm\\';'), 20);")

# A page's scripts' bound, and what the box holds beside a page's count and
# is not the page's, measured on an optimised build as these pages stop:
# the engine's nursery (4 to 5 MiB), the allocator's free blocks (3 to 4,
# under its 4 MiB trim threshold), a compile's working memory (3 MB while a
# dense function is parsed) and the box's own growth beside the page (about
# 4): 10 to 15 MiB between a page's count at its stop and its peak.
SCRIPT_BOUND = 64 << 20
ALL_PAGES_BOUND = 128 << 20
BESIDE_THE_COUNT = 20 << 20



def code_page(script):
    return ("<html><head><script>\nfunction go() {\n" + script + "\n}\n</script></head>"
            "<body onload='go()'><p>code</p></body></html>\n")


def in_memory_group(signage, group, files, see):
    """Opens p.htm of files in a box inside the memory cgroup and calls
    see(run, group, before), before being what the group used as the page
    came; then the page is left with F1 and the box ended."""
    browser_box(signage)
    web = web_server(signage)
    for file, text in files.items():
        web.put(file, text)
    web.start()
    # Only the bounds under test are to end the page's runs: on a busy
    # machine under the sanitizers one run can take the default 10 s of
    # script time.
    run = open_page(signage, web.url("p.htm"), QJNBOX_SCRIPT_SECONDS="120")
    see(run, group, group.usage())
    assert group.oom_kills() == 0
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 ", timeout=30)
    end(signage, run)


CODE_ENDS = [(name, script, r"^script stopped: memory above 64 MiB$") for name, script in CODE_PAGES] + [
    ("an eval bound to the window", BOUND_EVAL, r"(?i)^(hyperLink .*/done\.htm|script stopped: .*)$")]


@pytest.mark.parametrize("name,script,ends", CODE_ENDS, ids=[p[0] for p in CODE_ENDS])
def test_code_a_page_compiles_stays_within_its_bound(signage, group_of_300_mb, name, script, ends):
    """The code a page compiled counts as the engine holds it: the page is
    stopped (or ends) before the box holds much more than its bound for
    it."""
    def see(run, group, before):
        run.wait_for(ends, timeout=240)
        peak = group.peak() or peak_kib(run.proc.pid) * 1024
        print(f"{name}: {before >> 20} MiB as the page came, peak {peak >> 20} MiB")
        if sanitized():
            print("the test build is sanitized: the peak is checked on an optimised build")
        else:
            # The page's bound: its machine code counts with it.
            assert peak - before < SCRIPT_BOUND + BESIDE_THE_COUNT, (name, before >> 20, peak >> 20)
    in_memory_group(signage, group_of_300_mb,
                    {"p.htm": code_page(script), "done.htm": "<html><body>done</body></html>\n"}, see)


# Pages stopped for what their code holds, each made of many blocks of the C
# heap (the texts of 50 KB of its functions, and what the engine made of
# them), not one big block: the freed heap goes back to the kernel.
MANY_BLOCKS = [
    # (name, script); text() is a comment of 50 KB that compresses little.
    ("kept functions of 50 KB texts", "k = []; function t() { for (var j = 0; j < 20; ++j)"
     " k.push(new Function(text() + 'return ' + k.length)); setTimeout(t, 20); } t();"),
    # Two functions of 2 MB texts a timer tick: the compiler's working
    # memory and each text's copies, given back with the engine's blocks.
    ("functions a timer makes of 2 MB texts", "var c = '/*'; while (c.length < 2e6) c += text().slice(2, -2);"
     " c += '*/ return k;'; k = []; function t() { k.push(new Function(c + k.length), new Function(c + ' ' + k.length));"
     " setTimeout(t, 100); } t();"),
]
TEXT = ("function text() { var a = []; for (var i = 0; i < 4500; ++i) a.push(Math.random().toString(36).slice(2, 13));"
        " return '/*' + a.join('') + '*/'; }\n")
# What the box may hold above its size before the page a few seconds after
# the stop: the engine's nursery and the heap's kept free blocks.
AFTER_A_STOP = 16 << 20


@pytest.mark.parametrize("name,script", MANY_BLOCKS, ids=[p[0] for p in MANY_BLOCKS])
def test_the_heap_a_page_stopped_for_memory_freed_goes_back(signage, group_of_300_mb, name, script):
    def see(run, group, before):
        run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=240)
        peak = group.peak() or peak_kib(run.proc.pid) * 1024
        if sanitized():
            # The sanitizers' allocator keeps what was freed in its own
            # caches, which the C heap's give-back does not reach.
            time.sleep(5)
            print(f"{name}: {before >> 20} MiB as the page came, peak {peak >> 20} MiB, after the stop "
                  f"{group.usage() >> 20} MiB; the test build is sanitized: the give-back is checked on an "
                  "optimised build")
            return
        came_back = wait_until(lambda: group.usage() < before + AFTER_A_STOP, 10, step=0.5)
        print(f"{name}: {before >> 20} MiB as the page came, peak {peak >> 20} MiB, "
              f"after the stop {group.usage() >> 20} MiB")
        assert came_back, (name, before >> 20, group.usage() >> 20)
    in_memory_group(signage, group_of_300_mb, {"p.htm": code_page(TEXT + script)}, see)


def test_two_frames_of_hot_code_never_get_the_box_killed(signage, group_of_300_mb):
    hot = dict(CODE_PAGES)["hot code"]

    def see(run, group, before):
        run.wait_for(r"^script stopped: memory above 64 MiB$", count=2, timeout=240)
        peak = group.peak() or peak_kib(run.proc.pid) * 1024
        print(f"two frames of hot code: {before >> 20} MiB as the page came, peak {peak >> 20} MiB")
        if not sanitized():
            # Within the bound of all pages, their machine code counted, and
            # what is beside each frame's count.
            assert peak - before < ALL_PAGES_BOUND + 2 * BESIDE_THE_COUNT, (before >> 20, peak >> 20)
    frames = "<html><body><iframe src=f.htm?1></iframe><iframe src=f.htm?2></iframe></body></html>\n"
    in_memory_group(signage, group_of_300_mb, {"p.htm": frames, "f.htm": code_page(hot)}, see)


# A WebAssembly module of one function whose body is `calls` times `call 0`
# (two bytes each), made by the page's script.
WASM_MODULE = """function wasmModule(calls) {
  function leb(n) { var b = []; do { var x = n % 128; n = Math.floor(n / 128); b.push(n ? x + 128 : x); } while (n);
    return b; }
  var size = 2 + 2 * calls;
  var head = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 4, 1, 0x60, 0, 0, 3, 2, 1, 0, 10]
      .concat(leb(1 + leb(size).length + size), [1], leb(size), [0]);
  var m = new Uint8Array(head.length + size - 1);
  m.set(head);
  for (var i = head.length; i < m.length - 1; i += 2) { m[i] = 0x10; m[i + 1] = 0; }
  m[m.length - 1] = 0x0b;
  return m;
}
"""
# Compiles and keeps eight modules of a 1 MB code section each, and sends
# what it found as a picture's address.
WASM_PAGE = ("<html><body><img id=r src=none.png><script>" + WASM_MODULE
             + "var kept = [], found = typeof WebAssembly, why = 'none';"
             " try { for (var i = 0; i < 8; ++i) kept.push(new WebAssembly.Module(wasmModule(1 << 19))); }"
             " catch (e) { why = e.name; }"
             " document.getElementById('r').src = 'SENT?found=' + found + '&made=' + kept.length + '&why=' + why;"
             "</script>BODY</body></html>\n")


def test_no_page_or_frame_makes_webassembly(signage, group_of_300_mb):
    """The modules' machine code would lie outside every count of the page:
    neither the page nor its inline frame finds WebAssembly, the box stays
    within its 300 MB and POWER ends it in its usual time."""
    browser_box(signage)
    web = web_server(signage)
    web.put("wasm.htm", WASM_PAGE.replace("SENT", "sent.png")
            .replace("BODY", "<iframe src=frame.htm width=200 height=80></iframe>"))
    web.put("frame.htm", WASM_PAGE.replace("SENT", "framesent.png").replace("BODY", ""))
    web.start()
    run = open_page(signage, web.url("wasm.htm"))
    assert wait_until(lambda: sent(web, "/sent.png") and sent(web, "/framesent.png"), 120, step=0.3), \
        (group_of_300_mb.oom_kills(), run.proc.poll(), sent(web, "/sent.png"))
    for path in ("/sent.png", "/framesent.png"):
        assert sent(web, path) == [{"found": "undefined", "made": "0", "why": "ReferenceError"}], path
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# Five inline frames fill 50 MB each, one after the other, and then open a
# message box; beside them the top page holds 16 MB and ticks on.
FILLING_FRAMES = 5
FILL_THEN_ALERT = ("setTimeout(function () { k = []; for (var j = 0; j < 50; ++j) k.push(new Uint8Array(1e6).fill(1));"
                   " document.getElementById('r').src = 'filled.png?N'; alert('frame N'); }, 4000 + 2500 * N);")
TICKING_TOP = ("var held = new Float64Array(2e6).fill(1), n = 0;"
               " function tick() { if (++n == 100) location.href = 'next.htm'; else setTimeout(tick, 250); } tick();")
TOTAL_LINE = "script stopped: the pages' script memory above 128 MiB"


def test_frames_that_fill_memory_and_wait_in_message_boxes_stop_the_frames_after_them(signage, group_of_frames):
    """The memory of a page whose run waits in a message box cannot go before
    the box closes, and it counts with the pages' bound: the two frames
    that filled first wait in their boxes, the three after them are stopped
    as they pass the bound of all pages, the top page ticks on, and the box
    stays within its group (group_of_frames)."""
    browser_box(signage)
    web = web_server(signage)
    frames = "".join(f"<iframe src=f{i}.htm width=100 height=40></iframe>" for i in range(FILLING_FRAMES))
    web.put("top.htm", f"<html><body><script>{TICKING_TOP}</script>{frames}</body></html>\n")
    for i in range(FILLING_FRAMES):
        web.put(f"f{i}.htm", "<html><body><img id=r src=none.png width=4 height=4><script>"
                + FILL_THEN_ALERT.replace("N", str(i)) + "</script></body></html>\n")
    web.put("next.htm", "<html><body>next</body></html>\n")
    web.start()
    run = open_page(signage, web.url("top.htm"))
    run.wait_for("^" + re.escape(TOTAL_LINE) + "$", count=FILLING_FRAMES - 2, timeout=180)
    assert group_of_frames.oom_kills() == 0
    for _ in range(2):
        assert wait_until(lambda: box_shown(signage), 30, step=0.3)
        signage.box.sendkey("OK")
    assert wait_until(lambda: web.gets("/next.htm"), 120, step=0.3)
    filled = sorted(int(q) for q in (urlsplit(r[0].split()[1]).query for r in web.requests()
                                     if r[0].startswith("GET /filled.png?")))
    assert filled == [0, 1]
    assert len([l for l in run.lines if l.startswith("script stopped")]) == FILLING_FRAMES - 2
    print(f"peak {group_of_frames.peak() >> 20} MiB of {group_of_frames.limit >> 20}")
    assert group_of_frames.oom_kills() == 0
    end(signage, run)


# A page that makes `count` property names of `size` characters each tick
# (every `every` ms) and keeps them (names live in the engine's zone shared
# by all pages), sending how many it made as a picture's address after each.
def names_page(count, size, every, first=0, before=""):
    return ("<html><body><img id=r src=none.png width=4 height=4>FRAMES<script>"
            "var o = {}, n = 0; function grow() { " + before + " for (var i = 0; i < " + str(count) + "; ++i) {"
            " o[(n++) + 'a'.repeat(" + str(size) + ")] = n; document.getElementById('r').src = 'names.png?' + n; }"
            " setTimeout(grow, " + str(every) + "); } setTimeout(grow, " + str(first) + ");</script></body></html>\n")


def last_sent(web, path):
    """The highest number sent as the query of path (0 when none)."""
    found = [urlsplit(r[0].split()[1]).query for r in web.requests()
             if urlsplit(r[0].split()[1]).path == path]
    return max([int(q) for q in found if q.isdigit()], default=0)


# A frame's page that loads itself again every second, with a script of one
# line.
REFRESHING = "<html><head><meta http-equiv=refresh content=1></head><body><script>var x = 1;</script></body></html>\n"
# A frame's page keeping 1.2 million small objects (about 46 MB, under its
# own bound): a walk of the engine's heap takes some 50 ms beside it, so the
# meter's walks (a twentieth of the time) come about as seldom as a
# self-refreshing frame goes.
MANY_OBJECTS = ("<html><body><script>for (var h = null, i = 0; i < 1200000; ++i) h = {n: h};</script>"
                "</body></html>\n")
# A frame's page whose script only gives it a global.
SCRIPTED = "<html><body><script>var x = 1;</script></body></html>\n"
# Frames whose scripts wait in a message box or go: the first opens a
# message box, which stays open while the top page removes the second and
# its timer makes its names.
ALERTING = ("<html><body><script>setTimeout(function () { alert('waiting'); }, 1000);</script>"
            "</body></html>\n")
REMOVE_SECOND = "<script>setTimeout(function () { document.getElementById('gone').innerHTML = ''; }, 2000);</script>"
# 30 frames in blocks of their own, one removed at the start of each tick
# that makes names.
THIRTY = "".join(f"<div id=d{i}><iframe src=f.htm?{i} width=20 height=20></iframe></div>" for i in range(30))
REMOVE_ONE = "if (n < 240) document.getElementById('d' + n / 8).innerHTML = '';"
NAMES_BESIDE_FRAMES = [
    # (name, {file: text}, MB of one name); the box opens p.htm
    ("a self-refreshing frame", {"p.htm": names_page(1, 2e6, 100).replace(
        "FRAMES", "<iframe src=f.htm width=100 height=40></iframe>"), "f.htm": REFRESHING}, 2),
    ("a self-refreshing frame beside a frame of many objects", {"p.htm": names_page(1, 2e6, 100).replace(
        "FRAMES", "<iframe src=o.htm width=100 height=40></iframe><iframe src=f.htm width=100 height=40></iframe>"),
        "o.htm": MANY_OBJECTS, "f.htm": REFRESHING}, 2),
    ("a frame removed in each run", {"p.htm": names_page(8, 4e6, 700, 700, REMOVE_ONE).replace("FRAMES", THIRTY),
                                     "f.htm": SCRIPTED}, 4),
    ("a frame removed, then another in a message box", {"p.htm": names_page(1, 4e6, 100, 2500).replace(
        "FRAMES", "<iframe src=a.htm width=100 height=40></iframe><div id=gone><iframe src=f.htm width=100 height=40>"
        "</iframe></div>" + REMOVE_SECOND), "a.htm": ALERTING, "f.htm": SCRIPTED}, 4),
]
# What a page's count may pass its bound by before its check stops it: the
# names made between two checks, and what the engine holds beside them.
NAMES_MARGIN = 24 << 20


@pytest.mark.parametrize("name,files,mb", NAMES_BESIDE_FRAMES, ids=[p[0] for p in NAMES_BESIDE_FRAMES])
def test_names_made_beside_frames_that_go_stop_their_page_at_its_bound(signage, group_of_frames, name, files, mb):
    """What a page's scripts make counts while its frames go, come and wait
    in message boxes: the page making names is stopped at its bound, and the
    box in its group (group_of_frames) is never killed."""
    browser_box(signage)
    web = web_server(signage)
    for file, text in files.items():
        web.put(file, text)
    web.start()
    run = open_page(signage, web.url("p.htm"), QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=120)
    made = last_sent(web, "/names.png")
    print(f"{name}: stopped at {made} names of {mb} MB; {group_of_frames.usage() >> 20} MiB after the stop, peak "
          f"{group_of_frames.peak() >> 20} MiB of {group_of_frames.limit >> 20}")
    assert (SCRIPT_BOUND - NAMES_MARGIN) // (mb * 1e6) <= made <= (SCRIPT_BOUND + NAMES_MARGIN) // (mb * 1e6), made
    assert group_of_frames.oom_kills() == 0
    if "message box" in name:
        assert wait_until(lambda: box_shown(signage), 30, step=0.3)
        signage.box.sendkey("OK")
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1
    end(signage, run)


# A frame's page replacing 2,000 of its million objects every 100 ms, as a
# page updating its data does: its zone's counters move a megabyte a second
# and more, and a walk of the engine's heap beside it takes tens of ms.
REPLACING = ("<html><body><script>var k = []; for (var i = 0; i < 1000000; ++i) k.push({v: i, w: i & 255});"
             " var at = 0; function tick() { for (var j = 0; j < 2000; ++j) { var o = k[at];"
             " k[at] = {v: o.v + 1, w: o.w}; at = (at + 1) % k.length; } setTimeout(tick, 100); } tick();"
             "</script></body></html>\n")
# A page keeping an array of 2 MB (250,000 numbers) every 100 ms in its own
# zone, sending how many it kept as a picture's address after each.
ARRAYS_PAGE = ("<html><body><img id=r src=none.png width=4 height=4>FRAMES<script>"
               "var k = [], n = 0; function grow() { k.push(new Array(250000).fill(n++));"
               " document.getElementById('r').src = 'names.png?' + n; setTimeout(grow, 100); }"
               " setTimeout(grow, 0);</script></body></html>\n")
BESIDE_REPLACING = "<iframe src=o.htm width=100 height=40></iframe>"
GROWING_WHILE_KEYS_COME = [
    # (name, page)
    ("names", names_page(1, 2e6, 100).replace("FRAMES", BESIDE_REPLACING)),
    ("arrays in its zone", ARRAYS_PAGE.replace("FRAMES", BESIDE_REPLACING)),
]


@pytest.mark.parametrize("name,page", GROWING_WHILE_KEYS_COME, ids=[p[0] for p in GROWING_WHILE_KEYS_COME])
def test_a_page_growing_while_keys_come_is_stopped_at_its_bound(signage, name, page):
    """Walks wait while the viewer presses keys, but no bound does: a page
    keeping 2 MB names or arrays every 100 ms beside a frame that replaces
    its objects, while a key comes every 200 ms, is stopped at its bound
    (its names and its zone count at once), and the box runs on."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", page)
    web.put("o.htm", REPLACING)
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    remote = open(signage.box.host("/dev/input/remote"), "w")
    try:
        deadline = Deadline(180)
        while not [l for l in list(run.lines) if l.startswith("script stopped")]:
            assert deadline.left() > 0, f"the growing page was not stopped in {deadline.waited():.0f} s"
            assert run.proc.poll() is None, "the box ended"
            remote.write("sym 0xF003\n" if len(run.lines) % 2 else "sym 0xF002\n")
            remote.flush()
            time.sleep(0.2)
    finally:
        remote.close()
    run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=10)
    made = last_sent(web, "/names.png")
    print(f"{name}: stopped at {made} of 2 MB")
    assert (SCRIPT_BOUND - NAMES_MARGIN) // 2e6 <= made <= (SCRIPT_BOUND + NAMES_MARGIN) // 2e6, made
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1
    end(signage, run)


# 1 MiB of text that does not compress, in `c`.
RANDOM_MIB = "var c = '/*'; while (c.length < (1 << 20)) c += Math.random().toString(36).slice(2); c += '*/';"
# Six functions of 1 MiB compiled every 100 ms and none kept; the count of
# compiles sent after each tick.
CHURNING = ("<html><body><img id=r src=none.png width=4 height=4><script>" + RANDOM_MIB
            + "var n = 0; function t() { for (var j = 0; j < 6; ++j) new Function(c + 'return ' + (n++));"
            " document.getElementById('r').src = 'compiled.png?' + n; setTimeout(t, 100); } t();"
            "</script></body></html>\n")


def test_a_frame_that_compiles_and_drops_code_ticks_on_beside_a_page_stopped_for_its_names(signage, group_of_300_mb):
    """The code the frame compiles and drops is its own to give back: the
    page keeping 8 MB of names a second is stopped at its bound (not past
    it, for the frame's code given back), the frame compiles on."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", names_page(1, 2e6, 250).replace("FRAMES", "<iframe src=f.htm width=100 height=40></iframe>"))
    web.put("f.htm", CHURNING)
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=180)
    made = last_sent(web, "/names.png")
    compiled = last_sent(web, "/compiled.png")
    print(f"the page stopped at {made} names of 2 MB; the frame had compiled {compiled} functions of 1 MiB")
    assert made <= (SCRIPT_BOUND + NAMES_MARGIN) // 2e6, made
    # The frame compiles on: 120 more functions (20 ticks: on a loaded
    # machine the sanitized box takes seconds for each).
    assert wait_until(lambda: last_sent(web, "/compiled.png") >= compiled + 120, 180, step=0.5), \
        last_sent(web, "/compiled.png")
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# Frames that each keep six property names of 4 MB, wave after wave (a
# frame's page goes on to its next wave's, or a page of no script, 4 s after
# it came); the top page keeps the same names as keys of its own object,
# each wave's 2.5 s after its frames came (a name that exists costs no
# growth), then, once the last wave's frames went (settle ms more where a
# busy machine makes them come and go late), makes a 4 MB name of its own
# every 200 ms, sending how many it made. counts: the frames of each wave.
def wave_name(w, i):
    return f"'{w}_{i}_' + j + base"


def waves_files(counts, settle=0):
    files = {"blank.htm": "<html><body>blank</body></html>\n"}
    for w, count in enumerate(counts):
        for i in range(count):
            after = f"w{w + 1}_{i}.htm" if w + 1 < len(counts) and i < counts[w + 1] else "blank.htm"
            files[f"w{w}_{i}.htm"] = (
                "<html><body><script>var base = 'a'.repeat(4e6), o = {};"
                f" for (var j = 0; j < 6; ++j) o[{wave_name(w, i)}] = j;"
                f" setTimeout(function () {{ location.href = '{after}'; }}, 4000);</script></body></html>\n")
    takes = "".join(
        f" setTimeout(function () {{ take({w}, {i}); }}, {4000 * w + 2500 + 100 * i});"
        for w, count in enumerate(counts) for i in range(count))
    files["p.htm"] = (
        "<html><body><img id=r src=none.png width=4 height=4>"
        + "".join(f"<iframe src=w0_{i}.htm width=20 height=20></iframe>" for i in range(counts[0]))
        + "<script>var base = 'a'.repeat(4e6), mine = {}, n = 0;"
        " function take(w, i) { for (var j = 0; j < 6; ++j) mine[w + '_' + i + '_' + j + base] = 1; }"
        " function grow() { mine[(n++) + 'own' + base] = n; document.getElementById('r').src = 'names.png?' + n;"
        " setTimeout(grow, 200); }" + takes
        + f" setTimeout(grow, {4000 * len(counts) + 2500 + settle});</script></body></html>\n")
    return files


NAMES_LEFT_BY_FRAMES = [
    # (name, frames of each wave): 120 MB of names handed over either way
    ("one wave", [5]),
    ("two waves", [3, 2]),
]


@pytest.mark.parametrize("name,counts", NAMES_LEFT_BY_FRAMES, ids=[p[0] for p in NAMES_LEFT_BY_FRAMES])
def test_names_frames_left_count_for_the_page_keeping_them(signage, group_of_300_mb, name, counts):
    """Names the frames made stay held by the page using them as keys after
    the frames went: the page adding names of its own beside them is stopped
    before what the pages' scripts hold passes the bound of all pages, and
    the box is never killed."""
    browser_box(signage)
    web = web_server(signage)
    # A frame still there when the page grows makes its names as the page
    # passes the bound of all pages, and is rightly stopped for them too.
    for file, text in waves_files(counts, settle=int((busy() - 1) * 4000)).items():
        web.put(file, text)
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for(r"^script stopped: ", timeout=120)
    # The page stopped gives the names back (its run stopped may have sent
    # one more name first).
    assert wait_until(lambda: group_of_300_mb.usage() < (group_of_300_mb.peak() or 0) - (64 << 20), 30, step=0.3), \
        group_of_300_mb.usage() >> 20
    own = last_sent(web, "/names.png")
    left = 24e6 * sum(counts)
    print(f"{name}: stopped after {own} names of its own beside {left / 1e6:.0f} MB the frames left;"
          f" the group's peak {(group_of_300_mb.peak() or 0) >> 20} MiB")
    assert left + own * 4e6 <= ALL_PAGES_BOUND + NAMES_MARGIN, own
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# A top page that keeps twelve names of 4 MB for 1.5 s and drops them (or makes
# none), and its frame that keeps a 4 MB name every 300 ms from 2.5 s on,
# sending how many it made.
GROWING_FRAME = ("<html><body><img id=r src=none.png width=4 height=4><script>var base = 'a'.repeat(4e6), k = {},"
                 " n = 0; function grow() { k[(n++) + 'f' + base] = n;"
                 " document.getElementById('r').src = 'kept.png?' + n; setTimeout(grow, 300); }"
                 " setTimeout(grow, 2500);</script></body></html>\n")
NEIGHBOURS_DROPPING = [
    # (name, the top page's script)
    ("a page dropping its names", "var base = 'a'.repeat(4e6), o = {};"
     " for (var j = 0; j < 12; ++j) o['t' + j + base] = j; setTimeout(function () { o = null; }, 1500);"),
    ("a page making no names", "var o = 1;"),
]
# What a 4 MB name past the bound is, and a check's names.
ONE_CHECK = 12 << 20


@pytest.mark.parametrize("name,script", NEIGHBOURS_DROPPING, ids=[p[0] for p in NEIGHBOURS_DROPPING])
def test_a_frame_keeping_names_is_stopped_at_its_bound_beside_a_page_dropping_its_own(signage, group_of_300_mb,
                                                                                     name, script):
    """What the collection at the frame's bound gives back of the top page's
    dropped names lowers the top page's charge, not the frame's: the frame
    is stopped at its bound, as beside a page that makes no names."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", f"<html><body><iframe src=f.htm width=20 height=20></iframe><script>{script}</script>"
            "</body></html>\n")
    web.put("f.htm", GROWING_FRAME)
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for(r"^script stopped: memory above 64 MiB$", timeout=120)
    made = last_sent(web, "/kept.png")
    print(f"{name}: the frame stopped at {made} names of 4 MB")
    assert made <= (SCRIPT_BOUND + ONE_CHECK) // 4e6, made
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# A page that evaluates 60 functions, each a destructuring of 30,000 names
# the engine compiles only at the function's first call (megabytes of
# bytecode each), and calls one every 200 ms, keeping all, sending how many
# it called; beside it an inline frame whose clock is a timer of text,
# sending its ticks.
LAZY_DENSE = ("<html><body><img id=r src=none.png width=4 height=4>"
              "<iframe src=clock.htm width=40 height=20></iframe><script>var t = '', f = [];"
              " for (var i = 0; i < 60; ++i) t += 'f.push(function (b) { [' + 'a,'.repeat(30000 + i) + '] = b; });';"
              " eval(t); t = null; var n = 0; function call() { f[n]([]);"
              " document.getElementById('r').src = 'called.png?' + (++n); if (n < 60) setTimeout(call, 200); }"
              " setTimeout(call, 500);</script></body></html>\n")
TEXT_CLOCK = ("<html><body><img id=c src=none.png width=4 height=4><script>var t = 0;"
              " function tick() { document.getElementById('c').src = 'tick.png?' + (++t);"
              " setTimeout(\"tick()\", 100); } tick();</script></body></html>\n")


def test_code_compiled_at_first_calls_stops_its_page_not_a_clock_beside_it(signage, group_of_300_mb):
    """Code the engine compiles as a function is first called is the calling
    page's: it is stopped, and the clock frame beside it ticks on."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", LAZY_DENSE)
    web.put("clock.htm", TEXT_CLOCK)
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    def ended():
        return any(l.startswith("script stopped: ") for l in run.lines) or last_sent(web, "/called.png") >= 60
    assert wait_until(ended, 240, step=0.3), (last_sent(web, "/called.png"), last_sent(web, "/tick.png"))
    called, ticks = last_sent(web, "/called.png"), last_sent(web, "/tick.png")
    print(f"stopped after {called} calls, {ticks} ticks; the group's peak {(group_of_300_mb.peak() or 0) >> 20} MiB")
    assert called < 60
    assert wait_until(lambda: last_sent(web, "/tick.png") >= ticks + 20, 60, step=0.3), last_sent(web, "/tick.png")
    assert last_sent(web, "/called.png") == called
    assert len([l for l in run.lines if l.startswith("script stopped")]) == 1
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# Six functions of 1,000 statements made every `every` ms, each called 105
# times (the engine compiles them to machine code), the six before them
# dropped: `made` functions, then done.htm.
def six_hot_at_a_time(made, every):
    return ("var b = ''; for (var i = 0; i < 1000; ++i) b += 'x = (x * 31 + ' + i + ') | 0;';"
            " var k = [], n = 0; function t() { k = []; for (var j = 0; j < 6; ++j) {"
            " var f = new Function('var x = ' + (n++) + ';' + b + 'return x;');"
            " for (var i = 0; i < 105; ++i) f(); k.push(f); }"
            " document.getElementById('r').src = 'hot.png?' + n;"
            f" if (n >= {made}) location.href = 'done.htm'; else setTimeout(t, {every}); }} t();")


SIX_HOT_AT_A_TIME = six_hot_at_a_time(900, 100)


def test_hot_code_dropped_as_it_goes_runs_unstopped(signage, group_of_300_mb):
    """The machine code of the functions a page dropped is given back by the
    collections at its bound: a page keeping six hot functions at a time is
    never stopped."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", code_page(SIX_HOT_AT_A_TIME).replace("<p>code</p>", "<img id=r src=none.png width=4 height=4>"))
    web.put("done.htm", "<html><body>done</body></html>\n")
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    run.wait_for(r"(?i)^(hyperLink .*/done\.htm|script stopped: .*)$", timeout=300)
    print(f"six hot functions at a time: {last_sent(web, '/hot.png')} made; peak {group_of_300_mb.peak() >> 20} MiB")
    assert not [l for l in run.lines if l.startswith("script stopped")], last_sent(web, "/hot.png")
    assert group_of_300_mb.oom_kills() == 0
    end(signage, run)


# A page that every `every` ms makes what a page rebuilding its matching and
# its formulas makes: a regular expression naming the round, run 50 times
# (the engine compiles it to machine code), and a function of 200
# statements, called 120 times; it keeps only the last 40 expressions and
# 20 functions. The round is sent after each; `rounds` rounds, then
# done.htm.
def rounds_page(rounds, every, patterns=True, functions=True):
    script = ("var b = ''; for (var i = 0; i < 200; ++i) b += 'x = (x * 31 + ' + i + ') | 0;';"
              " var kept = [], made = [], n = 0; function t() { ++n;")
    if patterns:
        script += (" var r = new RegExp('round' + n + '-([0-9]+)-(a|b)+c'); for (var i = 0; i < 50; ++i)"
                   " r.test('round' + n + '-' + i + '-abac'); kept.push(r); if (kept.length > 40) kept.shift();")
    if functions:
        script += (" var f = new Function('var x = ' + n + ';' + b + 'return x;'); for (var i = 0; i < 120; ++i) f();"
                   " made.push(f); if (made.length > 20) made.shift();")
    script += (" document.getElementById('r').src = 'round.png?' + n;"
               f" if (n >= {rounds}) location.href = 'done.htm'; else setTimeout(t, {every}); }} t();")
    return code_page(script).replace("<p>code</p>", "<img id=r src=none.png width=4 height=4>")


def rounds_in_memory_group(signage, group, page, sent_as, timeout):
    """Opens the page in a box inside the memory cgroup and follows it until
    it goes on to done.htm or its scripts are stopped: the line that ended
    it (None at the time-out) and samples of (round sent, anonymous MiB of
    the box, MiB of the group) twice a second."""
    browser_box(signage)
    web = web_server(signage)
    web.put("p.htm", page)
    web.put("done.htm", "<html><body>done</body></html>\n")
    web.start()
    run = open_page(signage, web.url("p.htm"), ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0",
                    QJNBOX_SCRIPT_SECONDS="120")
    ends = re.compile(r"(?i)^(hyperLink .*/done\.htm|script stopped: .*)$")
    samples, seen, ended = [], 0, None
    deadline = Deadline(timeout)
    while ended is None and deadline.left() > 0 and run.proc.poll() is None:
        lines = run.lines[seen:]
        seen += len(lines)
        ended = next((l for l in lines if ends.match(l)), None)
        if ended is None:
            samples.append((last_sent(web, sent_as), anonymous_mib(run.proc.pid), group.usage() / 2**20))
            time.sleep(0.5)
    curve = ", ".join(f"{s[0]}: {s[1]:.0f}" for s in samples[::max(1, len(samples) // 8)] + samples[-1:])
    print(f"ended by {ended!r} at round {samples[-1][0]}; anonymous MiB by round: {curve};"
          f" peak {max(s[1] for s in samples):.0f}; the group's peak {(group.peak() or 0) >> 20} MiB")
    assert run.proc.poll() is None, signage.box.ended(run.proc)
    assert group.oom_kills() == 0
    return run, ended, samples


def typical(samples, rounds):
    """The median of the anonymous memory seen between two rounds: the
    middle of the sawtooth of the collections, not its teeth."""
    return statistics.median(mib for made, mib, _ in samples if rounds[0] <= made <= rounds[1])


# What the box's memory may rise by between the second and the last quarter
# of a page that keeps as much as it drops: the engine's garbage between
# its collections and the heap's free blocks.
FLAT_MIB = 16
ROUNDS_OF_MINUTES = [
    # (name, page, rounds, sent as); a round every 10 ms: the same code made
    # and dropped as at the page's own pace, sooner. 3,600 rounds of
    # expressions and functions are 12 minutes at a round every 200 ms; six
    # hot functions every 100 ms make 3,600 in a minute.
    ("regular expressions and functions", rounds_page(3600, 10), 3600, "/round.png"),
    ("six hot functions at a time", code_page(six_hot_at_a_time(3600, 10)).replace(
        "<p>code</p>", "<img id=r src=none.png width=4 height=4>"), 3600, "/hot.png"),
]


@pytest.mark.parametrize("name,page,rounds,sent_as", ROUNDS_OF_MINUTES, ids=[p[0] for p in ROUNDS_OF_MINUTES])
def test_code_made_and_dropped_for_minutes_runs_unstopped_at_a_steady_size(signage, group_of_300_mb, name, page,
                                                                          rounds, sent_as):
    """A page that drops what it made runs on at a steady size: what its
    regular expressions and functions held goes with them, and its bound
    never stops it."""
    run, ended, samples = rounds_in_memory_group(signage, group_of_300_mb, page, sent_as, 400)
    assert ended and "hyperLink" in ended, (name, ended, samples[-1][0])
    early = typical(samples, (rounds // 4, rounds // 2))
    late = typical(samples, (rounds * 3 // 4, rounds))
    print(f"{name}: median {early:.0f} MiB in the second quarter of the rounds, {late:.0f} MiB in the last")
    assert late - early < FLAT_MIB, (name, early, late)
    end(signage, run)


def anonymous_mib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        return next(int(l.split()[1]) for l in rollup if l.startswith("Anonymous:")) / 1024


# The documentation pages with their style sheets and scripts (jQuery and
# the others of their _static folder), as the box would fetch them.
DOC_TREE = Path("/usr/share/doc/python3.11/html")
FRAME_DOCS = ["os", "stdtypes", "functions", "re", "ctypes", "pickle", "string", "datetime"]
# A top page with a form and a short timer chain of its own beside the
# frames.
DOC_FRAMES = ("<html><body><form><input name=q value=x></form><p id=t>0</p><script>"
              "var n = 0; function tick() { document.getElementById('t').innerHTML = ++n;"
              " if (n < 8) setTimeout(tick, 200); } tick();</script>"
              + "".join(f"<iframe src=doc/library/{n}.html width=600 height=150></iframe>" for n in FRAME_DOCS)
              + "</body></html>\n")


def test_visits_of_a_page_of_documentation_frames_leave_nothing_behind(signage):
    """Each page's script globals go with the page: the box back on a small
    page holds what it held before the frames came, visit after visit."""
    if not all((DOC_TREE / "library" / f"{n}.html").exists() for n in FRAME_DOCS):
        pytest.skip("no documentation pages: scripts/install-deps.sh --test installs python3.11-doc")
    browser_box(signage)
    web = Nginx(locations=f"location /doc/ {{ alias {DOC_TREE}/; }}",
                types="text/html htm html; application/javascript js; text/css css; image/png png;")
    signage.servers.append(web)
    web.put("frames.htm", DOC_FRAMES)
    web.put("small.htm", "<html><body><p>small</p></body></html>\n")
    web.start()
    visits = 6
    urls = [web.url("small.htm")] + [web.url("frames.htm"), web.url("small.htm")] * visits
    run = Running(signage.box, "browser,invoke:" + " ".join(urls), config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    small = []
    for n, url in enumerate(urls):
        run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", count=urls[:n + 1].count(url), timeout=60)
        settled(run, quiet=2.0)
        assert run.proc.poll() is None, f"the box ended at {url}"
        if url.endswith("small.htm"):
            small.append(anonymous_mib(run.proc.pid))
        if n + 1 < len(urls):
            signage.box.sendkey(F1)
            run.wait_for(r"^testapp 1 invoke msg 20005 ", count=n + 1, timeout=60)
    assert any(re.match(r"^trace \d+ paint \d+$", l) for l in run.lines)
    print("anonymous memory after each small page: " + ", ".join(f"{m:.0f}" for m in small) + " MiB")
    if sanitized():
        print("the test build is sanitized: its anonymous memory is the sanitizers'; the figures are checked on an "
              "optimised build")
    else:
        # The first visit fills the box's caches (fonts, the picture cache);
        # the visits after it leave no more than a few MB behind together.
        assert small[-1] - small[1] < 6, small
        assert small[-1] - small[0] < 14, small
    end(signage, run)


def road_pages(web):
    """The page road's kinds of small pages: a portal of links, tables and
    pictures, an article of about 100 KB, a page of thirty pictures."""
    for i in range(30):
        web.put(f"g{i}.png", png(64, 48, (i * 8, 255 - i * 8, 90), noise=True))
    portal = ("<html><body><table width=100% border=1><tr><td width=20%>"
              + "".join(f"<a href=m{i}.htm>menu {i}</a><br>" for i in range(50)) + "</td><td>"
              + "".join(f"<img src=g{i}.png width=120 height=90> news {i}<br>" for i in range(6))
              + "</td></tr></table></body></html>\n")
    article = ("<html><body>" + "".join(f"<p>{'signage remote channel ' * 40} {i}</p>" for i in range(100))
               + "</body></html>\n")
    pictures = ("<html><body>" + "".join(f"<img src=g{i}.png width=320 height=240>" for i in range(30))
                + "</body></html>\n")
    for name, text in (("portal.htm", portal), ("article.htm", article), ("pictures.htm", pictures)):
        web.put(name, text)
    return ["portal.htm", "article.htm", "pictures.htm"]


def test_the_heap_a_left_page_freed_goes_back_only_past_a_few_mb(signage):
    """Giving the heap's free pages back costs system calls and faults in a
    virtual machine (every page change of the page road paid it, as much as
    the page took to open): the small pages of the road, one after another,
    leave too little to give back; a big page left for a small one gives
    back what it held."""
    browser_box(signage)
    web = web_server(signage)
    road = road_pages(web)
    # About 1.9 MB of paragraphs: tens of MB of elements and lines.
    web.put("big.htm", "<html><body>" + "<p>set top box signage remote picture layout</p>" * 40000
            + "</body></html>\n")
    web.start()
    # The big page twice: the second time it takes the blocks given back
    # before, and frees them again.
    urls = [web.url(n) for n in road * 3 + ["big.htm", "portal.htm"] * 2]
    run = Running(signage.box, "browser,invoke:" + " ".join(urls), config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    given = []
    memory = []
    for n, url in enumerate(urls):
        run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$", count=urls[:n + 1].count(url), timeout=120)
        settled(run, quiet=1.0)
        assert run.proc.poll() is None, f"the box ended at {url}"
        given.append(len([l for l in run.lines if l == "trace heap given back"]))
        memory.append(anonymous_mib(run.proc.pid))
        if n + 1 < len(urls):
            signage.box.sendkey(F1)
            run.wait_for(r"^testapp 1 invoke msg 20005 ", count=n + 1, timeout=60)
    print("heap given back, counted after each page: " + ", ".join(map(str, given)))
    print("anonymous memory after each page: " + ", ".join(f"{m:.0f}" for m in memory) + " MiB")
    # Nine small pages and F1's empty page between each two: no change gave
    # anything back.
    assert given[len(road) * 3 - 1] == 0, given
    if sanitized():
        print("the test build is sanitized: its heap is the sanitizers'; what a big page gives back is checked on an "
              "optimised build")
    else:
        small = len(road) * 3 - 1
        for left in (small + 2, small + 4):
            assert given[left] > given[left - 1], given
            # Back on a small page the big page's tens of MB are gone, but
            # for the few the heap keeps.
            assert memory[left] - memory[small] < 8, memory
    end(signage, run)


# The most the pixel store keeps resident of the blocks of big pictures and
# canvases a page left, for the next ones (the README's figure).
PIXELS_KEPT_FOR_SPEED_MIB = 24


def photo(path, seed):
    subprocess.run(["/usr/bin/convert-im6.q16", "-seed", str(seed), "-size", "1024x768", "plasma:", str(path)],
                   check=True, timeout=60)


def test_a_page_the_viewer_left_goes_while_the_signage_shows(signage):
    """F1 hands the screen back to the invoking application: the page of
    twenty photos goes with its pictures, and the next page asked for comes
    as before."""
    browser_box(signage)
    web = web_server(signage)
    photo(web.www / "p.jpg", 1)
    web.put("photos.htm", "<html><body>" + "".join(f"<img src=p.jpg?{i} width=200 height=150>" for i in range(20))
            + "</body></html>\n")
    web.put("small.htm", "<html><body><p>small</p></body></html>\n")
    web.start()
    urls = [web.url("small.htm"), web.url("photos.htm")]
    run = Running(signage.box, "browser,invoke:" + " ".join(urls), config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    run.wait_for("(?i)^" + re.escape(f"hyperLink {urls[0]}") + "$", timeout=60)
    settled(run, quiet=2.0)
    small = anonymous_mib(run.proc.pid)
    signage.box.sendkey(F1)
    run.wait_for("(?i)^" + re.escape(f"hyperLink {urls[1]}") + "$", timeout=60)
    settled(run, quiet=2.0)
    assert len([r for r in web.requests() if r[0].startswith("GET /p.jpg?")]) == 20
    photos = anonymous_mib(run.proc.pid)
    signage.box.sendkey(F1)
    run.wait_for(r"^testapp 1 invoke msg 20005 ", count=2, timeout=60)
    settled(run, quiet=2.0)
    left = anonymous_mib(run.proc.pid)
    print(f"anonymous memory: small page {small:.0f} MiB, photos {photos:.0f} MiB, after F1 {left:.0f} MiB")
    if sanitized():
        print("the test build is sanitized: its anonymous memory is the sanitizers'; the figures are checked on an "
              "optimised build")
    else:
        assert photos - small > 40, (small, photos)
        # The pixel store keeps the newest blocks of the photos it freed for
        # the next pictures of their size: memory held for speed, at most
        # PIXELS_KEPT_FOR_SPEED_MIB, not the page's.
        assert left - small < 8 + PIXELS_KEPT_FOR_SPEED_MIB, (small, photos, left)
    end(signage, run)
