"""The system tests' shared helpers (conftest.py): a box that dies during a
wait fails the wait at once with how it ended, the OOM killer of its memory
cgroup named, instead of after the wait's whole time; and a server started
on a port that was taken meanwhile starts on another, the test talking to
it and not to whatever held the port."""
import os
import signal
import socket
import threading
import time
import urllib.request

import pytest

from conftest import BoxEnded, Nginx, Running, scaled, wait_until

# Far longer than a report of the box's end takes.
LONG = 120
SOON = 30


def killed_later(run, delay=1.0):
    """Kills the box from outside the test, as the kernel's OOM killer does."""
    timer = threading.Timer(delay, os.kill, (run.proc.pid, signal.SIGKILL))
    timer.start()
    return timer


WAITS = [
    # (name, a wait that the box's end cuts short)
    ("a line", lambda run: run.wait_for(r"^never printed$", timeout=LONG)),
    ("quiet lines", lambda run: run.wait_quiet(r".", quiet=LONG, timeout=LONG * 2)),
    ("a condition", lambda run: wait_until(lambda: False, LONG)),
    ("a key", lambda run: (time.sleep(3), run.box.sendkey("OK"))),
]


@pytest.mark.parametrize("name,wait", WAITS, ids=[w[0] for w in WAITS])
def test_a_box_killed_during_a_wait_fails_it_at_once_with_its_status(box, name, wait):
    run = Running(box, "idle")
    run.wait_for(r"^testapp 0 idle registered ", timeout=60)
    killed_later(run)
    began = time.monotonic()
    with pytest.raises(BoxEnded) as ended:
        wait(run)
    assert time.monotonic() - began < SOON, name
    assert "qjnbox was killed by SIGKILL" in str(ended.value), (name, str(ended.value))


def test_a_box_that_ends_with_a_status_fails_a_wait_for_a_line_at_once(box):
    run = Running(box, "quit:500")
    began = time.monotonic()
    with pytest.raises(BoxEnded) as ended:
        run.wait_for(r"^never printed$", timeout=LONG)
    assert time.monotonic() - began < SOON
    assert "qjnbox ended with status 0" in str(ended.value)
    # Its last lines came before the report.
    assert "testapp 0 quit ended" in str(ended.value)


def test_a_box_the_signal_of_its_test_ends_leaves_the_waits_to_the_test(box):
    run = Running(box, "idle")
    run.wait_for(r"^testapp 0 idle registered ", timeout=60)
    run.proc.kill()
    run.proc.wait()
    assert not wait_until(lambda: False, 1)


def test_a_box_the_oom_killer_of_its_memory_cgroup_ends_is_told_so(box):
    """The group is too small for the box to start in."""
    box.in_memory_group(8 << 20)
    run = Running(box, "idle")
    began = time.monotonic()
    with pytest.raises(BoxEnded) as ended:
        run.wait_for(r"^testapp 0 idle registered ", timeout=LONG)
    assert time.monotonic() - began < SOON
    assert "killed by SIGKILL (the OOM killer of its memory cgroup of 8 MiB" in str(ended.value), str(ended.value)


def fetch(url):
    with urllib.request.urlopen(url, timeout=scaled(10)) as answer:
        return answer.read()


class Holder:
    """Holds a loopback port: listening, or as the source port of a
    connection."""

    def __init__(self, how):
        self.socks = []
        if how == "listening":
            held = socket.create_server(("127.0.0.1", 0))
            self.socks.append(held)
        else:
            peer = socket.create_server(("127.0.0.1", 0))
            held = socket.socket()
            held.bind(("127.0.0.1", 0))
            held.connect(peer.getsockname())
            self.socks += [peer, held, peer.accept()[0]]
        self.port = held.getsockname()[1]

    def close(self):
        for s in self.socks:
            s.close()


@pytest.mark.parametrize("how", ["listening", "a connection's source port"])
def test_a_port_taken_before_nginx_binds_it_costs_a_try_on_another(how):
    holder = Holder(how)
    web = Nginx()
    try:
        web._port = holder.port
        web.put("a.txt", "ours")
        web.start()
        assert web.port != holder.port
        assert fetch(web.url("a.txt")) == b"ours"
    finally:
        web.remove()
        holder.close()


def test_a_box_that_dies_of_a_signal_fails_its_end_with_its_last_lines(box):
    """A crash at the end (no test sent the signal) is not a status to
    compare: the test fails with what the box said last."""
    run = Running(box, "idle")
    run.wait_for(r"^testapp 0 idle registered ", timeout=60)
    os.kill(run.proc.pid, signal.SIGABRT)
    with pytest.raises(BoxEnded) as ended:
        run.finish()
    assert "SIGABRT" in str(ended.value) and "testapp 0 idle registered" in str(ended.value), ended.value
