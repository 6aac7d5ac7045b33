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


def pytest_collection_modifyitems(config, items):
    """QJN_SHARD="i/n" keeps every n-th test from the i-th: CTest runs the
    longest files as n entries side by side (tests/system/CMakeLists.txt)."""
    shard = os.environ.get("QJN_SHARD")
    if not shard:
        return
    index, count = (int(part) for part in shard.split("/"))
    kept = items[index::count]
    config.hook.pytest_deselected(items=[item for item in items if item not in kept])
    items[:] = kept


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
        # Tests compare whole captures: keep every one unless a test bounds them.
        env.setdefault("QJNBOX_CAPTURE_LIMIT", "0")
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
        # Bounded generously: a tool started on a busy machine may wait
        # seconds for a core; killed early, its keys would never be sent.
        subprocess.run([str(BUILD_DIR / "tools" / "sendkey"), *events], env=self.env(),
                       check=True, timeout=60)

    def log(self, name):
        path = self.host(f"/var/log/{name}")
        return path.read_text().splitlines() if path.exists() else []

    def screenshot(self, rect=None, osd=True):
        """The frame buffer (or the rectangle (x, y, w, h) of it) as tools/fbshot
        writes it, read back as (width, height, RGBA bytes): the OSD alone,
        or with osd=False what a viewer sees (the OSD over the video)."""
        png = self.work.parent / "shot.png"
        args = [str(BUILD_DIR / "tools" / "fbshot")] + (["--osd"] if osd else [])
        if rect:
            args += ["-r", ",".join(str(v) for v in rect)]
        shot = subprocess.run(args + [str(png)], env=self.env(), capture_output=True, text=True, timeout=30)
        # Status 3: the box has stopped and this is the last frame it drew,
        # which is what a test that ran a box to its end looks at.
        if shot.returncode not in (0, 3):
            raise AssertionError(f"fbshot failed ({shot.returncode}): {shot.stderr}")
        size = subprocess.run(["/usr/bin/identify-im6.q16", "-format", "%w %h", str(png)],
                              check=True, capture_output=True, text=True).stdout.split()
        rgba = subprocess.run(["/usr/bin/convert-im6.q16", str(png), "-depth", "8", "rgba:-"],
                              check=True, capture_output=True).stdout
        return int(size[0]), int(size[1]), rgba


VISIBLE = "[screen]\nvisible=1\nwidth=640\nheight=480\n"
# The lines of a page's first paints and of the input focus moving between
# the view and the page's first control (Running.wait_quiet).
SETTLING = r"FOCUS|^trace \d+ blit "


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

    def wait_quiet(self, pattern, quiet=1.0, timeout=30):
        """Waits until no line matching the pattern has come for `quiet`
        seconds: a page's first paints move the input focus between the view
        and its first control, and a key pressed meanwhile may reach the
        view instead of the control."""
        deadline = time.monotonic() + timeout
        with self.cond:
            seen = len([l for l in self.lines if re.search(pattern, l)])
            since = time.monotonic()
            while time.monotonic() - since < quiet:
                if time.monotonic() > deadline:
                    raise AssertionError(f"{pattern!r} never held still:\n" + "\n".join(self.lines))
                self.cond.wait(quiet - (time.monotonic() - since))
                now = len([l for l in self.lines if re.search(pattern, l)])
                if now != seen:
                    seen, since = now, time.monotonic()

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


# The signage applications' box: a visible 1280x720 screen, the settings file
# of the sample box with the rows a test gives, the media mirror under the
# box root, and nginx on a free port when a test wants one.
SIGNAGE_SCREEN = ("[screen]\nvisible=1\nwidth=1280\nheight=720\n"
                  "[system]\nflash=\"0\"\nsetup_file=\"setup_value.ini\"\n"
                  "[font]\noutline=\"arial.ttf\"\nw_size=16\nh_size=16\n")
TEXT_FONTS = ("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")
TEXT_FONT = next((p for p in TEXT_FONTS if Path(p).exists()), TEXT_FONTS[0])


def wait_until(done, timeout, step=0.05):
    """Polls done() until it holds or `timeout` seconds have passed; its
    last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = done()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


class Nginx:
    """nginx serving `www` on 127.0.0.1 at a free port. Each access-log line
    holds `log_fields` joined by "|" (by default request|host|user
    agent|status). `locations` adds server lines (redirects, rate limits),
    `types` the body of a types block (else every file is
    application/octet-stream)."""

    def __init__(self, locations="", log_fields=("$request", "$http_host", "$http_user_agent", "$status"),
                 types=""):
        self.dir = Path(tempfile.mkdtemp(prefix="qjn-nginx-"))
        self.www = self.dir / "www"
        self.www.mkdir()
        self.port = free_port()
        self.locations = locations
        self.log_format = "|".join(log_fields)
        self.types = f"  types {{ {types} }}\n" if types else ""
        self.proc = None

    def put(self, rel, data):
        path = self.www / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())

    def url(self, rel):
        return f"http://127.0.0.1:{self.port}/{rel}"

    def start(self):
        d = self.dir
        (d / "nginx.conf").write_text(
            "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            f"pid {d}/nginx.pid;\nerror_log {d}/error.log;\n"
            "events { worker_connections 256; }\n"
            f"http {{\n  log_format box '{self.log_format}';\n"
            f"  access_log {d}/access.log box;\n"
            f"  client_body_temp_path {d}/body;\n  proxy_temp_path {d}/proxy;\n"
            f"  fastcgi_temp_path {d}/fcgi;\n  uwsgi_temp_path {d}/uwsgi;\n  scgi_temp_path {d}/scgi;\n"
            f"{self.types}  default_type application/octet-stream;\n"
            f"  server {{\n    listen 127.0.0.1:{self.port};\n    root {self.www};\n"
            f"{self.locations}\n  }}\n}}\n")
        self.proc = subprocess.Popen(["/usr/sbin/nginx", "-p", str(d), "-c", str(d / "nginx.conf")],
                                     stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def up():
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                return False
        assert wait_until(up, 10), "nginx did not start"

    def requests(self):
        """The access log as (request, host, user agent, status) tuples."""
        path = self.dir / "access.log"
        if not path.exists():
            return []
        return [tuple(line.split("|")) for line in path.read_text().splitlines()]

    def gets(self, path):
        return [r for r in self.requests() if r[0].startswith(f"GET {path} ")]

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)

    def remove(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class SignageBox:
    """A box running the box's own applications (QJNBOX_TEST_APPS "box", with
    test applications beside it when asked)."""

    def __init__(self, box):
        self.box = box
        (box.work / "arial.ttf").symlink_to(TEXT_FONT)
        self.mirror = box.host("/media/disk")
        self.mirror.mkdir(parents=True)
        self.servers = []
        self.run = None

    def browser_files(self, names=("pmconfig_path.ini", "netsetup.ini", "pmconfig.ini")):
        """The sample box's browser configuration files in this box."""
        for name in names:
            shutil.copy(SOURCE_DIR / "box" / name, self.box.work / name)

    def settings(self, **rows):
        """The sample box's settings file with these rows replaced (a key
        SECTION__NAME names the row of that section: ftp__password); the
        control server is a closed loopback port unless a test gives one."""
        rows.setdefault("magm_server", "127.0.0.1")
        rows.setdefault("magm_server_port", str(free_port()))
        lines = (SOURCE_DIR / "box" / "setup_value.ini").read_text().splitlines(keepends=True)
        out = []
        section = ""
        for line in lines:
            if line.startswith("["):
                section = line.strip()[1:-1]
            key = line.split("=", 1)[0]
            for name in (f"{section}__{key}", key):
                if name in rows:
                    line = f'{key}="{rows.pop(name)}"\n'
                    break
            out.append(line)
        assert not rows, f"no such rows in the sample settings: {rows}"
        self.box.write("setup_value.ini", "".join(out))

    def put(self, rel, data):
        """A file of the media mirror."""
        path = self.mirror / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path

    def nginx(self, locations=""):
        server = Nginx(locations)
        self.servers.append(server)
        return server

    def start(self, apps="box", **env):
        # A fresh screen: a frame buffer left by an earlier run in this box
        # would show that run's pictures until the new box clears it.
        self.box.host("/dev/fb0").unlink(missing_ok=True)
        self.run = Running(self.box, apps, config=SIGNAGE_SCREEN, **env)
        self.run.wait_for(r"^testapp \d+ box starting$")
        return self.run

    def close(self):
        if self.run and self.run.proc.poll() is None:
            self.run.proc.kill()
            self.run.proc.wait()
        for server in self.servers:
            server.remove()


@pytest.fixture
def signage(box):
    made = SignageBox(box)
    try:
        yield made
    finally:
        made.close()
