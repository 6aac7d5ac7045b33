"""Shared fixtures of the system tests: a temporary box (working directory and
box root) and a runner for the real qjnbox process."""
import os
import re
import shutil
import signal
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


def busy():
    """How many times over the machine's cores its runnable work asks for
    them now (at least 1, at most 10): the larger of the last minute's load
    average and the threads runnable at this moment, over the cores."""
    try:
        fields = Path("/proc/loadavg").read_text().split()
        load = max(float(fields[0]), float(fields[3].split("/")[0]))
    except (OSError, ValueError, IndexError):
        return 1.0
    return min(10.0, max(1.0, load / (os.cpu_count() or 1)))


class Deadline:
    """The end of a wait of `timeout` seconds on an idle machine, stretched
    by how busy the machine is while the wait goes on (busy(), the most it
    has been since the wait began): a box that other work keeps from its
    cores takes that much longer to do what is waited for, and a wait that
    ends in time costs nothing more."""

    def __init__(self, timeout):
        self.start = time.monotonic()
        self.timeout = timeout
        self.scale = busy()

    def left(self):
        """Seconds left (0 or less: passed)."""
        self.scale = max(self.scale, busy())
        return self.start + self.timeout * self.scale - time.monotonic()

    def waited(self):
        return time.monotonic() - self.start


def scaled(timeout):
    """A fixed bound (of a program run, a process's end) for how busy the
    machine is now."""
    return timeout * busy()


class BoxEnded(AssertionError):
    """The box ended while a test waited on it."""


class BoxProcess(subprocess.Popen):
    """A box's process, which knows whether the test itself signalled it: a
    box killed by a signal nobody here sent (the OOM killer's) fails the
    test's waits at once."""
    signalled = False

    def send_signal(self, sig):
        self.signalled = True
        super().send_signal(sig)


# The boxes of the running test (the box fixture's): the shared waits look
# at them.
_boxes = []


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
        # The memory cgroup the box runs in (in_memory_group).
        self.group = None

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
        proc = BoxProcess([*self.prefix, str(QJNBOX), *args], cwd=self.work, env=env or self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def in_memory_group(self, limit, quarantine=False):
        """Runs the boxes this test starts from now on in a memory cgroup of
        `limit` bytes (skips the test where none can be made); the box
        fixture removes it. A sanitized box keeps its quarantine there only
        when asked (MemoryGroup.prefix)."""
        if os.geteuid() != 0:
            pytest.skip("a memory cgroup is made as root")
        self.group = MemoryGroup.make(limit)
        if self.group is None:
            pytest.skip(f"no memory controller to make a cgroup of {limit >> 20} MiB in")
        self.prefix = self.group.prefix(quarantine)
        return self.group

    def ended(self, proc):
        """How the box's process ended, in words."""
        rc = proc.returncode
        if rc is None:
            return "qjnbox is running"
        if rc >= 0:
            return f"qjnbox ended with status {rc}"
        try:
            name = signal.Signals(-rc).name
        except ValueError:
            name = f"signal {-rc}"
        said = f"qjnbox was killed by {name}"
        if self.group and self.group.exists() and self.group.oom_kills():
            said += (f" (the OOM killer of its memory cgroup of {self.group.limit >> 20} MiB, peak "
                     f"{(self.group.peak() or 0) >> 20} MiB)")
        return said

    def check_running(self):
        """Raises at once when a box of this test was killed by a signal the
        test did not send: whatever the test waits for will not come."""
        for proc in self.procs:
            if proc.poll() is not None and proc.returncode < 0 and not proc.signalled:
                raise BoxEnded(self.ended(proc))

    def kill_leftovers(self):
        """Ends what a failed test left running, so a hung box does not go on
        taking a core from the tests beside it."""
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def run(self, *args, timeout=30, env=None):
        proc = self.start(*args, env=env)
        bound = scaled(timeout)
        try:
            out, err = proc.communicate(timeout=bound)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise AssertionError(f"qjnbox did not end in {bound:.0f} s\n{out}\n{err}")
        return proc.returncode, out, err

    def sendkey(self, *events):
        """Presses remote keys on the running box (tools/sendkey)."""
        # Bounded generously: a tool started on a busy machine may wait
        # seconds for a core; killed early, its keys would never be sent.
        self.check_running()
        subprocess.run([str(BUILD_DIR / "tools" / "sendkey"), *events], env=self.env(),
                       check=True, timeout=scaled(60))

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
        shot = subprocess.run(args + [str(png)], env=self.env(), capture_output=True, text=True,
                              timeout=scaled(30))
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

    def _ended(self, waited_for):
        """The box ended during a wait: its last lines are read (a child
        left holding the pipes bounds that), then the test fails with its
        status."""
        for r in self.readers:
            r.join(timeout=scaled(10))
        err = "".join(self.err)[-3000:]
        return BoxEnded(f"{self.box.ended(self.proc)} while waiting for {waited_for}; its last lines:\n"
                        + "\n".join(self.lines[-40:]) + (f"\nits errors:\n{err}" if err else ""))

    def wait_for(self, pattern, count=1, timeout=15):
        deadline = Deadline(timeout)

        def seen():
            return len([l for l in self.lines if re.search(pattern, l)]) >= count
        while True:
            with self.cond:
                if seen():
                    return
                left = deadline.left()
                if left <= 0:
                    raise AssertionError(f"no {count} x {pattern!r} in {deadline.waited():.0f} s:\n"
                                         + "\n".join(self.lines))
                if self.proc.poll() is None:
                    # Woken by each line; the box's end is looked at twice a
                    # second.
                    self.cond.wait(min(left, 0.5))
                    continue
            error = self._ended(f"{count} x {pattern!r}")
            with self.cond:
                if seen():
                    return
            raise error

    def wait_quiet(self, pattern, quiet=1.0, timeout=30):
        """Waits until no line matching the pattern has come for `quiet`
        seconds: a page's first paints move the input focus between the view
        and its first control, and a key pressed meanwhile may reach the
        view instead of the control."""
        deadline = Deadline(timeout)
        with self.cond:
            seen = len([l for l in self.lines if re.search(pattern, l)])
            since = time.monotonic()
            while time.monotonic() - since < quiet:
                if deadline.left() < 0:
                    raise AssertionError(f"{pattern!r} never held still:\n" + "\n".join(self.lines))
                if self.proc.poll() is not None:
                    break
                self.cond.wait(min(quiet - (time.monotonic() - since), 0.5))
                now = len([l for l in self.lines if re.search(pattern, l)])
                if now != seen:
                    seen, since = now, time.monotonic()
        if self.proc.poll() is not None:
            raise self._ended(f"{pattern!r} to hold still")

    def finish(self, timeout=40):
        try:
            rc = self.proc.wait(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("qjnbox did not end:\n" + "\n".join(self.lines))
        for r in self.readers:
            r.join()
        err = "".join(self.err)
        assert "Sanitizer" not in err and "runtime error" not in err, err
        if rc < 0 and not self.proc.signalled:
            # Killed by a signal nobody here sent (a crash): what it said
            # last tells where.
            raise self._ended("its end")
        return rc

    def key_messages(self, index=0, kind="keys"):
        pat = re.compile(rf"testapp {index} {kind} msg (\d+) p1 (-?\d+) p2 0x([0-9a-f]+)$")
        return [(int(m[1]), int(m[2]), int(m[3], 16)) for m in map(pat.match, self.lines) if m]


@pytest.fixture
def box():
    base = Path(tempfile.mkdtemp(prefix="qjnbox-sys-"))
    made = Box(base)
    _boxes.append(made)
    try:
        yield made
    finally:
        _boxes.remove(made)
        made.kill_leftovers()
        if made.group:
            made.group.remove()
        shutil.rmtree(base, ignore_errors=True)


def free_port():
    """A port that was free a moment ago: for an address nothing listens
    at. A server is started on one by start_server."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(pid, port, udp=False):
    """Whether the process `pid` holds the socket bound to `port` of
    127.0.0.1 (listening, for TCP) in its network namespace."""
    table = Path(f"/proc/{pid}/net/{'udp' if udp else 'tcp'}")
    try:
        rows = [line.split() for line in table.read_text().splitlines()[1:]]
        fds = list(Path(f"/proc/{pid}/fd").iterdir())
    except OSError:
        return False
    sockets = {f"socket:[{row[9]}]" for row in rows
               if row[1] == f"0100007F:{port:04X}" and (udp or row[3] == "0A")}
    for fd in fds:
        try:
            if os.readlink(fd) in sockets:
                return True
        except OSError:
            pass
    return False


def start_server(name, launch, port=None, why=None, tries=5, timeout=30, udp=False):
    """Starts a server on a free port: launch(port) starts it there and
    returns its process. free_port() only says that a port was free a moment
    ago: a connection made meanwhile may take it as its source port, or
    another test's server may bind it, and the server then ends (nginx's
    log: "bind() to 127.0.0.1:PORT failed (98: Address already in use)").
    Such a port costs a try on another one, `port` being the first if
    given. The server is up once its own process holds the port's socket: a
    connection alone could reach another test's server there. why(port)
    says from the server's log why a try failed. Returns (process, port)."""
    failed = []
    for _ in range(tries):
        port = port or free_port()
        proc = launch(port)
        wait_until(lambda: proc.poll() is not None or listening(proc.pid, port, udp), timeout, step=0.05)
        if proc.poll() is None and listening(proc.pid, port, udp):
            return proc, port
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        failed.append(f"port {port}: status {proc.returncode}" + (f"\n{why(port)}" if why else ""))
        port = None
    raise AssertionError(f"{name} did not start:\n" + "\n".join(failed))


class MemoryGroup:
    """A memory cgroup of `limit` bytes made under this process's own (v1 or
    v2), or None where there is no memory controller to make one."""

    def __init__(self, path, v2, limit):
        self.path = path
        self.v2 = v2
        self.limit = limit

    @classmethod
    def make(cls, limit):
        for line in Path("/proc/self/cgroup").read_text().splitlines():
            _, controllers, own = line.split(":", 2)
            v2 = controllers == ""
            if not v2 and "memory" not in controllers.split(","):
                continue
            base = Path("/sys/fs/cgroup") if v2 else Path("/sys/fs/cgroup/memory")
            if v2 and "memory" not in (base / "cgroup.controllers").read_text().split():
                continue
            parent = base / own.lstrip("/")
            if v2 and "memory" not in (parent / "cgroup.subtree_control").read_text().split():
                continue
            path = parent / f"qjn-page-memory-{os.getpid()}-{time.monotonic_ns()}"
            try:
                path.mkdir()
            except OSError:
                continue
            group = cls(path, v2, limit)
            group.write("memory.max" if v2 else "memory.limit_in_bytes", str(limit))
            if v2 and (path / "memory.swap.max").exists():
                group.write("memory.swap.max", "0")
            return group
        return None

    def write(self, name, text):
        (self.path / name).write_text(text)

    def read(self, name):
        return (self.path / name).read_text()

    def prefix(self, quarantine=False):
        """Words before the box's command that put it into the group, where
        the group is to hold what the box holds, not what the address
        sanitizer holds for it. Its quarantine is off unless asked for: it
        keeps up to 256 MB the box freed resident (a page's stopped scripts'
        memory), and a sanitized box ran within a tenth of its 300 MB group
        with it, so a stop that came a little late on a busy machine got the
        box killed.
        Its stacks are left unsymbolised (a report still fails the test,
        with each frame's module and offset): the leak check at the end
        symbolises to match the DirectFB blocks it lets pass, and the
        symbolizer it starts would join the group with some 60 MB of its
        own."""
        options = "symbolize=0" + ("" if quarantine else ":quarantine_size_mb=0")
        return ["sh", "-c", 'echo $$ > "$0" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}' + options
                + '" exec "$@"', str(self.path / "cgroup.procs")]

    def exists(self):
        return self.path.exists()

    def usage(self):
        return int(self.read("memory.current" if self.v2 else "memory.usage_in_bytes"))

    def peak(self):
        name = "memory.peak" if self.v2 else "memory.max_usage_in_bytes"
        return int(self.read(name)) if (self.path / name).exists() else None

    def oom_kills(self):
        name = "memory.events" if self.v2 else "memory.oom_control"
        for line in self.read(name).splitlines():
            if line.startswith("oom_kill "):
                return int(line.split()[1])
        return 0

    def remove(self):
        # The box has ended; the kernel may take a moment to let the group go.
        if not self.exists():
            return
        for _ in range(300):
            try:
                self.path.rmdir()
                return
            except OSError:
                time.sleep(0.1)
        # Not raised: it would hide why the test failed.
        print(f"the memory cgroup {self.path} could not be removed")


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
    """Polls done() until it holds or `timeout` seconds have passed (as
    many more as the machine is busy, Deadline); its last value. A box of
    the test killed meanwhile by a signal the test did not send fails the
    test at once (BoxEnded)."""
    deadline = Deadline(timeout)
    while True:
        value = done()
        if value or deadline.left() <= 0:
            return value
        for box in _boxes:
            box.check_running()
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
        self._port = free_port()
        self.locations = locations
        self.log_format = "|".join(log_fields)
        self.types = f"  types {{ {types} }}\n" if types else ""
        self.proc = None

    def put(self, rel, data):
        path = self.www / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())

    @property
    def port(self):
        """The port nginx serves at. Asked before start(), it starts nginx
        (files put later are served all the same): the port is known once
        nginx holds it, since a port taken meanwhile costs a try on another."""
        if self.proc is None:
            self.start()
        return self._port

    def url(self, rel):
        return f"http://127.0.0.1:{self.port}/{rel}"

    def start(self):
        if self.proc is None or self.proc.poll() is not None:
            self.proc, self._port = start_server("nginx", self._launch, self._port, self._error_log)

    def _error_log(self, port):
        path = self.dir / "error.log"
        return path.read_text() if path.exists() else ""

    def _launch(self, port):
        d = self.dir
        (d / "error.log").unlink(missing_ok=True)
        (d / "nginx.conf").write_text(
            "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            f"pid {d}/nginx.pid;\nerror_log {d}/error.log;\n"
            "events { worker_connections 256; }\n"
            f"http {{\n  log_format box '{self.log_format}';\n"
            f"  access_log {d}/access.log box;\n"
            f"  client_body_temp_path {d}/body;\n  proxy_temp_path {d}/proxy;\n"
            f"  fastcgi_temp_path {d}/fcgi;\n  uwsgi_temp_path {d}/uwsgi;\n  scgi_temp_path {d}/scgi;\n"
            f"{self.types}  default_type application/octet-stream;\n"
            f"  server {{\n    listen 127.0.0.1:{port};\n    root {self.www};\n"
            f"{self.locations}\n  }}\n}}\n")
        return subprocess.Popen(["/usr/sbin/nginx", "-p", str(d), "-c", str(d / "nginx.conf")],
                                stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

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
            self.proc.wait(timeout=scaled(10))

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
