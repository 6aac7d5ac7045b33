"""Applications on their own threads, timers, worker threads and the orderly
shut-down of the real qjnbox. The test applications come from the start-up
stand-in, chosen with QJNBOX_TEST_APPS (see toolkit/standin)."""
import re
import subprocess
import threading
import time

HEADLESS = "[screen]\nvisible=0\nwidth=640\nheight=480\n"


def run_with_apps(box, apps, timeout):
    """Runs qjnbox headless with the test applications; returns the exit
    status, the stdout lines with the monotonic time each arrived, the end
    time and stderr."""
    box.write("config.ini", HEADLESS)
    proc = box.start(env=box.env(QJNBOX_TEST_APPS=apps))
    lines = []
    err = []
    reader_err = threading.Thread(target=lambda: err.append(proc.stderr.read()))
    reader_err.start()
    for line in proc.stdout:
        lines.append((time.monotonic(), line.rstrip("\n")))
    try:
        rc = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("qjnbox did not end:\n" + "\n".join(l for _, l in lines))
    end = time.monotonic()
    reader_err.join()
    return rc, lines, end, "".join(err)


def text(lines):
    return [l for _, l in lines]


def time_of(lines, pattern):
    for t, l in lines:
        if re.search(pattern, l):
            return t
    raise AssertionError(f"no line matches {pattern!r}:\n" + "\n".join(text(lines)))


def assert_clean(rc, lines, err):
    assert rc == 0, "\n".join(text(lines)) + err
    assert "Sanitizer" not in err and "runtime error" not in err, err


def test_three_applications_start_in_order_get_exit_and_the_box_ends(box):
    rc, lines, end, err = run_with_apps(box, "idle,worker,quit:1000", timeout=30)
    assert_clean(rc, lines, err)
    out = text(lines)

    # (Other layers may print a line without its line feed in front.)
    found = (re.search(r"(testapp \d+ \w+ starting|StartApp -> pthread_create 0x[0-9a-f]+)$", l) for l in out)
    starts = [m.group(1) for m in found if m]
    assert [re.sub(r"0x[0-9a-f]+", "0x", l) for l in starts] == [
        "testapp 0 idle starting", "StartApp -> pthread_create 0x",
        "testapp 1 worker starting", "StartApp -> pthread_create 0x",
        "testapp 2 quit starting", "StartApp -> pthread_create 0x",
    ]
    for index, kind in enumerate(["idle", "worker", "quit"]):
        assert f"testapp {index} {kind} registered id {index + 1}" in out
        assert f"testapp {index} {kind} got zelMSG_EXIT 1216" in out

    # The worker's end reaches its view with the thread's own handle.
    handle = re.search(r"testapp 1 worker created (0x[0-9a-f]+)", "\n".join(out)).group(1)
    assert f"testapp 1 worker threadend {handle} result 7 released" in out

    assert end - time_of(lines, r"testapp 2 quit calls zelShell_Exit") < 3.0


def test_timer_of_100ms_fires_about_30_times_in_3s_and_stops_when_released(box):
    rc, lines, _, err = run_with_apps(box, "timer:10,quit:4500", timeout=30)
    assert_clean(rc, lines, err)
    out = "\n".join(text(lines))
    fired = int(re.search(r"testapp 0 timer fired (\d+) in 3 s", out).group(1))
    assert 25 <= fired <= 31, out
    assert "testapp 0 timer fired 0 after release" in out


def test_application_that_ignores_exit_is_abandoned_after_20_seconds(box):
    rc, lines, end, err = run_with_apps(box, "deaf,quit:500", timeout=40)
    assert_clean(rc, lines, err)
    waited = end - time_of(lines, r"testapp 1 quit calls zelShell_Exit")
    assert 19.0 <= waited <= 25.0, waited
    assert "testapp 1 quit got zelMSG_EXIT 1216" in text(lines)
