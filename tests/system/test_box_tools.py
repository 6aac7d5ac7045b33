"""The run command and the tools as a person meets them: the run command with
a box root given relative to where it is typed, the one line that says the box
is up, fbshot on a running and on a stopped box, and sendkey's key list."""
import os
import queue
import re
import shutil
import subprocess
import threading
import time

from conftest import BUILD_DIR, Deadline, SOURCE_DIR, scaled

TOOLS = BUILD_DIR / "tools"


def lines_of(proc):
    """A queue that receives the process's output lines as they come."""
    q = queue.Queue()

    def pump():
        for line in proc.stdout:
            q.put(line.rstrip("\n"))
        q.put(None)

    threading.Thread(target=pump, daemon=True).start()
    return q


def read_until(q, pattern, seen, timeout):
    deadline = Deadline(timeout)
    while True:
        left = deadline.left()
        assert left > 0, f"no line matching {pattern!r}:\n" + "\n".join(seen[-40:])
        try:
            line = q.get(timeout=left)
        except queue.Empty:
            continue
        assert line is not None, f"the box ended before {pattern!r}:\n" + "\n".join(seen[-40:])
        seen.append(line)
        if re.search(pattern, line):
            return line


def test_sendkey_alone_lists_the_keys():
    out = subprocess.run([str(TOOLS / "sendkey")], capture_output=True, text=True, timeout=scaled(10))
    assert out.returncode == 2
    words = out.stdout.split()
    for name in ("VOLUME_UP", "VOLUME_DOWN", "OK", "POWER", "MENU"):
        assert name in words, out.stdout
    assert "sym 0xF00F" in out.stdout and "release NAME" in out.stdout


def test_run_command_with_a_relative_root_is_up_once_and_fbshot_knows_when_it_stopped(tmp_path):
    # The run command and the sample box, copied, so the repository's own box
    # is left as it is; the test's build stands in for the command's own.
    shutil.copytree(SOURCE_DIR / "scripts", tmp_path / "scripts")
    shutil.copytree(SOURCE_DIR / "box", tmp_path / "box",
                    ignore=shutil.ignore_patterns("root", "arial.ttf", "*_new"))
    root = tmp_path / "box" / "root"
    env = dict(os.environ, QJNBOX_ROOT="box/root", QJN_BUILD_DIR=str(BUILD_DIR), QJNBOX_CAPTURE_LIMIT="0")
    proc = subprocess.Popen(["bash", "scripts/run-box.sh"], cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seen = []
    try:
        q = lines_of(proc)
        up = read_until(q, r"^qjnbox is up", seen, timeout=180)
        assert f"1280x720 screen, box root {root}." in up
        assert f"QJNBOX_ROOT={root} {TOOLS}/fbshot shot.png" in up
        assert f"{TOOLS}/sendkey POWER" in up
        assert not (tmp_path / "box" / "box").exists()

        tool_env = dict(os.environ, QJNBOX_ROOT=str(root))
        shot = subprocess.run([str(TOOLS / "fbshot"), str(tmp_path / "live.png")], env=tool_env,
                              capture_output=True, text=True, timeout=scaled(30))
        assert shot.returncode == 0, shot.stderr

        subprocess.run([str(TOOLS / "sendkey"), "POWER"], env=tool_env, check=True, timeout=scaled(10))
        proc.wait(timeout=scaled(60))
        while (line := q.get(timeout=scaled(10))) is not None:
            seen.append(line)
        assert len([l for l in seen if l.startswith("qjnbox is up")]) == 1

        stale = subprocess.run([str(TOOLS / "fbshot"), str(tmp_path / "stale.png")], env=tool_env,
                               capture_output=True, text=True, timeout=scaled(30))
        assert stale.returncode == 3
        assert "the box is not running" in stale.stderr
        assert (tmp_path / "stale.png").stat().st_size > 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def test_the_tools_load_only_the_libraries_they_use():
    """sendkey and fbshot start in a moment on a busy machine: they load
    neither the box's decoders nor DirectFB (some 140 shared libraries,
    seconds of start-up under load, where a key seemed not to be sent)."""
    for tool in ("sendkey", "fbshot"):
        libraries = subprocess.run(["ldd", str(TOOLS / tool)], check=True, capture_output=True, text=True,
                                   timeout=scaled(30)).stdout
        for heavy in ("libavcodec", "libavformat", "libdirectfb", "libfreetype"):
            assert heavy not in libraries, f"{tool} loads {heavy}"


# A band of the screen that a writer redraws whole, a step about every
# millisecond (a running text moves every 3 ms), from its first row to its
# last; the red of every pixel is the step's number (mod 200).
BAND_WRITER = """
import mmap, sys, time
path, top, rows, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
with open(path, "r+b") as f:
    screen = mmap.mmap(f.fileno(), 0)
    start, size = top * 1280 * 4, rows * 1280 * 4
    step, end = 0, time.monotonic() + seconds
    print("writing", flush=True)
    while time.monotonic() < end:
        step += 1
        screen[start:start + size] = bytes((40, 40, step % 200, 255)) * (size // 4)
        time.sleep(0.001)
"""


def steps_read_older_later(rgba):
    """Where a picture of the band holds a pixel of an older step after one
    of a newer step, reading its pixels in the order the writer writes them:
    rows read across one of its redraws. A writer held up midway leaves the
    newer step above the older one, as the screen then shows it."""
    steps = rgba[0::4]
    return [i for i in range(1, len(steps)) if 0 < (steps[i] - steps[i - 1]) % 200 < 100]


def test_fbshot_takes_the_rows_of_one_moment_while_the_screen_changes(tmp_path):
    """Pictures of a band redrawn about every millisecond never hold rows
    of an older step read before rows of a newer one. Before, fbshot read
    the band a row at a time, and a read that crossed a redraw gave its
    upper rows from the older step (a running text's letters then stood
    slanted, their upper rows at the text's older place)."""
    fb = tmp_path / "fb0"
    fb.write_bytes(bytes(1280 * 720 * 4))
    writer = subprocess.Popen(["/usr/bin/python3", "-c", BAND_WRITER, str(fb), "665", "50", str(scaled(60))],
                              stdout=subprocess.PIPE, text=True)
    try:
        assert writer.stdout.readline().strip() == "writing"
        mixed = []
        for i in range(150):
            png = tmp_path / "band.png"
            subprocess.run([str(TOOLS / "fbshot"), "-s", "1280x720", "-r", "0,665,1280,50", "-f", str(fb), str(png)],
                           check=True, timeout=scaled(30))
            rgba = subprocess.run(["/usr/bin/convert-im6.q16", str(png), "-depth", "8", "rgba:-"], check=True,
                                  capture_output=True, timeout=scaled(30)).stdout
            assert len(rgba) == 1280 * 50 * 4
            later = steps_read_older_later(rgba)
            if later:
                mixed.append((i, later[0] // 1280))
        assert not mixed, mixed
    finally:
        writer.kill()
        writer.wait()
