"""Applications on their own threads, timers, worker threads and the orderly
shut-down of the real qjnbox. The applications are test applications,
chosen with QJNBOX_TEST_APPS (see app/testapps)."""
import os
import re
import signal
import subprocess
import threading
import time
from pathlib import Path

from conftest import QJNBOX, scaled

HEADLESS = "[screen]\nvisible=0\nwidth=640\nheight=480\n"


def run_with_apps(box, apps, timeout):
    """Runs qjnbox headless with the test applications, as the leader of a
    process group of its own; returns the exit status, the stdout lines with
    the monotonic time each arrived, the time its end was seen, stderr and
    its pid."""
    box.write("config.ini", HEADLESS)
    proc = subprocess.Popen([str(QJNBOX)], cwd=box.work, env=box.env(QJNBOX_TEST_APPS=apps),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    lines = []
    err = []

    def read_out():
        for line in proc.stdout:
            lines.append((time.monotonic(), line.rstrip("\n")))

    def read_err():
        err.append(proc.stderr.read())

    readers = [threading.Thread(target=read_out), threading.Thread(target=read_err)]
    for r in readers:
        r.start()
    # Waiting on the process, not on its output, keeps the timeout in force
    # when it hangs, and takes the end when the process ends.
    try:
        rc = proc.wait(timeout=scaled(timeout))
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        rc = None
    end = time.monotonic()
    # A leftover child holding the pipes open must not stall the test: the
    # check for leftovers reports it.
    for r in readers:
        r.join(timeout=scaled(10))
    if rc is None:
        raise AssertionError("qjnbox did not end:\n" + "\n".join(l for _, l in lines))
    return rc, lines, end, "".join(err), proc.pid


def processes_of(box, pid):
    """Running processes that belong to the box run as `pid`: members of its
    process group, and any process that carries its box root in the
    environment (which a child keeps even when it leaves the group)."""
    entry_of_root = b"\0QJNBOX_ROOT=" + os.fsencode(str(box.root)) + b"\0"
    found = []
    for proc_dir in Path("/proc").iterdir():
        if not proc_dir.name.isdigit():
            continue
        try:
            stat = (proc_dir / "stat").read_text()
        except OSError:
            continue  # gone meanwhile
        try:
            environ = (proc_dir / "environ").read_bytes()
        except OSError:
            environ = b""  # not ours to read, or gone
        # The fields after the command name, which may hold spaces.
        state, _, pgrp = stat[stat.rindex(")") + 2:].split()[:3]
        if state == "Z":
            continue  # ended; only the reaping is left
        if int(pgrp) == pid or entry_of_root in b"\0" + environ:
            found.append(stat.strip())
    return found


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
    rc, lines, end, err, pid = run_with_apps(box, "idle,worker,quit:1000", timeout=30)
    assert_clean(rc, lines, err)
    out = text(lines)
    assert processes_of(box, pid) == []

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
        # Every application's entry returned before the process ended.
        assert f"testapp {index} {kind} ended" in out
        got_exit = out.index(f"testapp {index} {kind} got zelMSG_EXIT 1216")
        assert got_exit < out.index(f"testapp {index} {kind} ended")

    # The worker's end reaches its view with the thread's own handle.
    handle = re.search(r"testapp 1 worker created (0x[0-9a-f]+)", "\n".join(out)).group(1)
    assert f"testapp 1 worker threadend {handle} result 7 released" in out

    # Counted from the application's own call, so the sanitizers' start-up
    # is not part of it.
    assert end - time_of(lines, r"testapp 2 quit calls zelShell_Exit") < 3.0


def test_timer_of_100ms_fires_about_30_times_in_3s_and_stops_when_released(box):
    rc, lines, _, err, _ = run_with_apps(box, "timer:10,quit:4500", timeout=30)
    assert_clean(rc, lines, err)
    out = "\n".join(text(lines))
    fired = int(re.search(r"testapp 0 timer fired (\d+) in 3 s", out).group(1))
    assert 25 <= fired <= 31, out
    assert "testapp 0 timer fired 0 after release" in out


def test_application_that_ignores_exit_is_abandoned_after_20_seconds(box):
    rc, lines, end, err, pid = run_with_apps(box, "deaf,quit:500", timeout=40)
    assert_clean(rc, lines, err)
    assert processes_of(box, pid) == []
    waited = end - time_of(lines, r"testapp 1 quit calls zelShell_Exit")
    assert 19.0 <= waited <= 25.0, waited
    assert "testapp 1 quit got zelMSG_EXIT 1216" in text(lines)
