"""Shared fixtures of the system tests: a temporary box (working directory and
box root) and a runner for the real qjnbox process."""
import os
import shutil
import socket
import subprocess
import tempfile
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
        return subprocess.Popen([str(QJNBOX), *args], cwd=self.work, env=env or self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                stdin=subprocess.DEVNULL)

    def run(self, *args, timeout=30, env=None):
        proc = self.start(*args, env=env)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise AssertionError(f"qjnbox did not end in {timeout} s\n{out}\n{err}")
        return proc.returncode, out, err

    def log(self, name):
        path = self.host(f"/var/log/{name}")
        return path.read_text().splitlines() if path.exists() else []


@pytest.fixture
def box():
    base = Path(tempfile.mkdtemp(prefix="qjnbox-sys-"))
    try:
        yield Box(base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
