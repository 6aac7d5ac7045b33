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

from conftest import BUILD_DIR, SOURCE_DIR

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
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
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
    out = subprocess.run([str(TOOLS / "sendkey")], capture_output=True, text=True, timeout=10)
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
                              capture_output=True, text=True, timeout=30)
        assert shot.returncode == 0, shot.stderr

        subprocess.run([str(TOOLS / "sendkey"), "POWER"], env=tool_env, check=True, timeout=10)
        proc.wait(timeout=60)
        while (line := q.get(timeout=10)) is not None:
            seen.append(line)
        assert len([l for l in seen if l.startswith("qjnbox is up")]) == 1

        stale = subprocess.run([str(TOOLS / "fbshot"), str(tmp_path / "stale.png")], env=tool_env,
                               capture_output=True, text=True, timeout=30)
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
                                   timeout=30).stdout
        for heavy in ("libavcodec", "libavformat", "libdirectfb", "libfreetype"):
            assert heavy not in libraries, f"{tool} loads {heavy}"
