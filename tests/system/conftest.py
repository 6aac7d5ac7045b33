"""Shared fixtures of the system tests: a temporary box (working directory and
box root) and a runner for the real qjnbox process."""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("QJN_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("QJN_BUILD_DIR", SOURCE_DIR / "build-test"))
QJNBOX = BUILD_DIR / "qjnbox"


class Box:
    """A box made for one test: `work` is qjnbox's working directory (config.ini
    and friends), `root` its box root."""

    def __init__(self, base: Path):
        self.work = base / "work"
        self.root = base / "root"
        self.work.mkdir()
        self.root.mkdir()
        # A prepared box has the remote's protocol device; tests of its
        # absence remove it.
        self.protocol_device = self.host("/dev/input/protocol")
        self.protocol_device.parent.mkdir(parents=True)
        self.protocol_device.touch()
        # The player's OSD font: the media start ends the process without it.
        font = self.host("/opt/nxp/share/tvHostApp/font/decker.ttf")
        font.parent.mkdir(parents=True)
        font.symlink_to("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
        self.procs = []
        # Words put before the program, e.g. "ip netns exec NAME" to run the
        # box in a network namespace a test made.
        self.prefix = []

    def write(self, name, text):
        path = self.work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def host(self, box_path):
        """The file on this machine that a box path names."""
        return self.root / box_path.lstrip("/")

    def env(self, **extra):
        env = dict(os.environ)
        env["QJNBOX_ROOT"] = str(self.root)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def start(self, *args, env=None):
        proc = subprocess.Popen([*self.prefix, str(QJNBOX), *args], cwd=self.work, env=env or self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def kill_leftovers(self):
        """Ends what a failed test left running, so a hung box does not go on
        taking a core from the tests beside it."""
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def run(self, *args, timeout=30, env=None):
        proc = self.start(*args, env=env)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise AssertionError(f"qjnbox did not end in {timeout} s\n{out}\n{err}")
        return proc.returncode, out, err

    def sendkey(self, *events):
        """Presses remote keys on the running box (tools/sendkey)."""
        subprocess.run([str(BUILD_DIR / "tools" / "sendkey"), *events], env=self.env(),
                       check=True, timeout=10)

    def log(self, name):
        path = self.host(f"/var/log/{name}")
        return path.read_text().splitlines() if path.exists() else []

    def screenshot(self, rect=None):
        """The frame buffer (or the rectangle (x, y, w, h) of it) as tools/fbshot
        writes it, read back as (width, height, RGBA bytes)."""
        png = self.work.parent / "shot.png"
        args = [str(BUILD_DIR / "tools" / "fbshot")]
        if rect:
            args += ["-r", ",".join(str(v) for v in rect)]
        subprocess.run(args + [str(png)], env=self.env(), check=True, timeout=30)
        size = subprocess.run(["/usr/bin/identify-im6.q16", "-format", "%w %h", str(png)],
                              check=True, capture_output=True, text=True).stdout.split()
        rgba = subprocess.run(["/usr/bin/convert-im6.q16", str(png), "-depth", "8", "rgba:-"],
                              check=True, capture_output=True).stdout
        return int(size[0]), int(size[1]), rgba


VISIBLE = "[screen]\nvisible=1\nwidth=640\nheight=480\n"


class Running:
    """qjnbox running on a visible screen with test applications
    (QJNBOX_TEST_APPS); stdout lines are collected as they arrive."""

    def __init__(self, box, apps, config=VISIBLE, **env):
        box.write("config.ini", config)
        self.box = box
        self.proc = box.start(env=box.env(QJNBOX_TEST_APPS=apps, **env))
        self.lines = []
        self.err = []
        self.cond = threading.Condition()
        self.readers = [threading.Thread(target=self._read_out), threading.Thread(target=self._read_err)]
        for r in self.readers:
            r.start()

    def _read_out(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def _read_err(self):
        self.err.append(self.proc.stderr.read())

    def wait_for(self, pattern, count=1, timeout=15):
        deadline = time.monotonic() + timeout
        with self.cond:
            while len([l for l in self.lines if re.search(pattern, l)]) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {count} x {pattern!r}:\n" + "\n".join(self.lines))
                self.cond.wait(left)

    def finish(self, timeout=40):
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("qjnbox did not end:\n" + "\n".join(self.lines))
        for r in self.readers:
            r.join()
        err = "".join(self.err)
        assert "Sanitizer" not in err and "runtime error" not in err, err
        return rc

    def key_messages(self, index=0, kind="keys"):
        pat = re.compile(rf"testapp {index} {kind} msg (\d+) p1 (-?\d+) p2 0x([0-9a-f]+)$")
        return [(int(m[1]), int(m[2]), int(m[3], 16)) for m in map(pat.match, self.lines) if m]


@pytest.fixture
def box():
    base = Path(tempfile.mkdtemp(prefix="qjnbox-sys-"))
    made = Box(base)
    try:
        yield made
    finally:
        made.kill_leftovers()
        shutil.rmtree(base, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
