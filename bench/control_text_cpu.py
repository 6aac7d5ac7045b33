#!/usr/bin/python3
"""The control-server client's CPU for a settings text that comes a byte a
segment, against a headless qjnbox (the client, the stand-in player and the
media sync, as the control-server system tests run it) and the system tests'
fake control server on 127.0.0.1.

Texts of 15, 30 and 60 KiB (the stored rows, then rows named like commands,
comments and blank lines, ended by a NUL) are sent with TCP_NODELAY one
byte per send and a pause of 200 us after each (`--pace-us`), so that the
box wakes for nearly every byte; the box's CPU
time (utime + stime of /proc/<pid>/stat) is read from the first byte to its
answer. Measured in the same run beside each: the same text sent in one
send, and the box idle for as long as the byte-wise text took (its floor).
Per size the script prints min and median of the CPU beyond idle, and the
least CPU per KiB against the 15 KiB row's (goal: under 1.5, the cost
linear in the text). Sizes are interleaved in a random order, three rounds.

Built without sanitizers and optimised:

    bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    bench/control_text_cpu.py                # or --build DIR --rounds N

Not run by CTest: its figures are read by people.
"""
import argparse
import os
import random
import socket
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_road  # noqa: E402

SOURCE = Path(__file__).resolve().parent.parent
SIZES_KIB = (15, 30, 60)
WORD = "SAVE_MACID_SETTING "
FILLER = 'RESTART_AT="03:00"\nSTATUS_URL="http://s/"\n\n\n; kept by the server\n\n'
GOAL = 1.5


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def block_of(control, port, kib):
    """A save of a text of `kib` KiB, its NUL included."""
    text = control.settings_text(port) + "[update]\n"
    text += FILLER * ((kib * 1024 - len(text)) // len(FILLER))
    text += ";" * (kib * 1024 - len(text) - 2) + "\n"
    return (WORD + text + "\0").encode(), text


def timed_save(conn, pid, pieces, pace=0.0):
    """The box's CPU seconds and the wall time from the first piece to the
    answer; `pace` seconds between pieces."""
    used, began = cpu_seconds(pid), time.monotonic()
    for piece in pieces:
        conn.sock.sendall(piece)
        if pace:
            time.sleep(pace)
    answer = conn.receive(27, timeout=600)
    assert answer == b"Update Setting Successfully", answer
    return cpu_seconds(pid) - used, time.monotonic() - began


def idle_cpu(pid, seconds):
    used = cpu_seconds(pid)
    time.sleep(seconds)
    return cpu_seconds(pid) - used


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=SOURCE / "build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pace-us", type=int, default=200,
                        help="pause after each byte, so that the box reads nearly every byte alone")
    args = parser.parse_args()
    conftest = page_road.system_tests(args.build)
    import test_control_server as control  # the system tests' fake server

    base = Path(tempfile.mkdtemp(prefix="qjnbox-control-bench-"))
    box = conftest.Box(base)
    server = control.FakeControlServer(0)
    server.start()
    port = server.port
    run = control.start_box(box, port)
    rows = {kib: {"bytes": [], "whole": [], "idle": [], "wall": []} for kib in SIZES_KIB}
    try:
        conn = server.connection(timeout=30)
        conn.receive_until_nul()
        conn.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pid = run.proc.pid
        settings = box.work / "setup_value.ini"
        for _ in range(args.rounds):
            for kib in random.sample(SIZES_KIB, len(SIZES_KIB)):
                block, text = block_of(control, port, kib)
                cpu, wall = timed_save(conn, pid, [block[i:i + 1] for i in range(len(block))],
                                       args.pace_us / 1e6)
                assert settings.read_bytes() == text.encode()
                rows[kib]["bytes"].append(cpu)
                rows[kib]["wall"].append(wall)
                rows[kib]["idle"].append(idle_cpu(pid, wall))
                rows[kib]["whole"].append(timed_save(conn, pid, [block])[0])
    finally:
        run.proc.terminate()
        run.finish()
        server.stop()

    print(f"settings text a byte a segment, {args.rounds} rounds; CPU of the box in s (min / median)")
    print(f"{'text':>7} {'wall':>7} {'a byte a segment':>17} {'idle as long':>13} {'beyond idle':>13}"
          f" {'in one send':>12} {'per KiB vs 15':>14}")
    first = None
    for kib in SIZES_KIB:
        r = rows[kib]
        beyond = [b - i for b, i in zip(r["bytes"], r["idle"])]
        # A busy machine only adds to a CPU time: the least is the cost.
        per_kib = min(beyond) / kib
        first = per_kib if first is None else first
        ratio = per_kib / first if first > 0 else float("nan")
        print(f"{kib:>4} KiB {statistics.median(r['wall']):>6.2f}s"
              f" {min(r['bytes']):>7.2f} / {statistics.median(r['bytes']):<7.2f}"
              f" {statistics.median(r['idle']):>12.2f}"
              f" {min(beyond):>5.2f} / {statistics.median(beyond):<5.2f}"
              f" {statistics.median(r['whole']):>11.2f}"
              f" {ratio:>13.2f}{'' if kib == SIZES_KIB[0] else ('  goal met' if ratio < GOAL else '  goal NOT met')}")


if __name__ == "__main__":
    main()
