"""Remote-control input of the real qjnbox: keys written to the remote's FIFO
(tools/sendkey) reach the focused view as window-system key messages; the
power key shuts the box down and reboots it. The applications are test
applications (QJNBOX_TEST_APPS, see app/testapps)."""

import os
import subprocess
import sys
import time

from conftest import Deadline, Running, VISIBLE

KEY, KEYCTRL = 1005, 1150


# Every row of the remote's key table: the scan code and what the focused
# view receives.
KEY_TABLE = [
    (0xF012, KEY, 6, 0x3B), (0xF01A, KEY, 6, 0x3C), (0xF103, KEY, 6, 0x3D), (0xF00D, KEY, 6, 0x3F),
    (0xF043, KEY, 6, 0x3E), (0xF063, KEY, 6, 0x42), (0xF027, KEY, 6, 0x41),
    (0xF014, KEYCTRL, 6, 0x44), (0xF04E, KEYCTRL, 6, 0x43), (0xF050, KEYCTRL, 6, 0x3B),
    (0xF052, KEYCTRL, 6, 0x3C), (0xF048, KEYCTRL, 6, 0x3E), (0xF049, KEYCTRL, 6, 0x3D),
    (0xF022, KEYCTRL, 6, 0x42), (0xF046, KEYCTRL, 6, 0x49), (0xF047, KEYCTRL, 6, 0x51),
    (0xF04C, KEYCTRL, 6, 0x3F), (0xF04D, KEYCTRL, 6, 0x40), (0xF042, KEYCTRL, 6, 0x57),
    (0x08, KEY, 8, 8), (0xF002, KEY, 1, 0xE048), (0xF003, KEY, 2, 0xE050), (0xF000, KEY, 4, 0xE04B),
    (0xF001, KEY, 3, 0xE04D), (0xF00B, KEY, 13, 13), (0x09, KEY, 9, 9),
]

# Front-panel key ids: the scan code each stands for and its line.
FRONT_PANEL = [
    (0xF66B, 0xF052, " get Left= DIKI_KP_0--> 0xf052 STOP_SCANCODE DIKS_STOP "),
    (0xF66C, 0xF103, " get Menu = DIKI_KP_0--> 0xf103 BACK_SCANCODE DIKS_F3 "),
    (0xF66E, 0xF00B, " get OK = DIKI_KP_3--> 0xf00b OK_SCANCODE DIKS_OK "),
    (0xF66F, 0x09, " get Up= DIKI_KP_4--> 0x9 TAB_SCANCODE DIKS_TAB "),
    (0xF670, 0xF048, " get Down= DIKI_KP_5--> 0xf048  BACKPLAY_SCANCODE DIKS_BACK "),
    (0xF671, 0xF049, " get Right= DIKI_KP_6--> 0xf049 FORWADPLAY_SCANCODE DIKS_FORWARD "),
    (0xF672, 0xF050, " get Back= DIKI_KP_7--> 0xf050 PAUSEPLAY_SCANCODE DIKS_PLAYPAUSE "),
]


def expected_for(scan):
    return next((msg, p1, p2) for code, msg, p1, p2 in KEY_TABLE if code == scan)


def test_every_key_reaches_the_focused_view_as_its_message(box):
    box_run = Running(box, "keys")
    box_run.wait_for(r"testapp 0 keys ready")
    events = [f"sym {code:#x}" for code, *_ in KEY_TABLE]
    events += [f"id {key_id:#x}" for key_id, *_ in FRONT_PANEL]
    # A key name, an unknown symbol, and the unmapped front-panel id.
    events += ["STOP", "sym 0x1234", "id 0xF66D"]
    box.sendkey(*events)
    want = [row[1:] for row in KEY_TABLE]
    want += [expected_for(scan) for _, scan, _ in FRONT_PANEL]
    want += [(KEYCTRL, 6, 0x3C)]
    box_run.wait_for(r"testapp 0 keys msg", count=len(want))
    box.sendkey("POWER")
    assert box_run.finish() == 0
    assert box_run.key_messages() == want
    out = box_run.lines
    for _, _, line in FRONT_PANEL:
        assert line in out
    assert "undealt scancode = 0x1234" in out
    assert out.index("undealt scancode = 0x1234") < out.index("undealt scancode = 0xf66d")


def test_power_key_shuts_down_every_application_then_reboots(box):
    box_run = Running(box, "keys,saver")
    box_run.wait_for(r"testapp 1 saver ready")
    box_run.wait_for(r"testapp 0 keys ready")
    box.sendkey("POWER")
    assert box_run.finish() == 0
    out = box_run.lines
    assert "testapp 0 keys got zelMSG_EXIT 1216" in out
    assert "testapp 1 saver saved" in out
    assert box_run.key_messages() == []  # the power key sends nothing to the focus
    # The reboot comes after what the applications did while shutting down.
    assert box.log("commands.log")[-2:] == ["sync", "reboot"]
    # The start-up volume (the settings' default 80), then the remote's protocol request.
    assert box.log("device.log") == ["volume 80", "rc-protocol 0x00e60842"]


def test_without_the_protocol_device_the_box_ends_with_status_1(box):
    box.protocol_device.unlink()
    box.write("config.ini", VISIBLE)
    rc, out, err = box.run(timeout=30)
    assert rc == 1, out + err
    assert "Error : Failed to open RC protocol device" in out.splitlines()
    assert "new RemoterEventHandler" not in out
    assert "reboot" not in box.log("commands.log")


def test_key_click_once_per_key_when_the_beep_is_on(box):
    box_run = Running(box, "keys", QJNBOX_KEYBEEP=1)
    box_run.wait_for(r"testapp 0 keys ready")
    box.sendkey("OK", "sym 0xF002", "id 0xF66B")
    box_run.wait_for(r"testapp 0 keys msg", count=3)
    box.sendkey("POWER")
    assert box_run.finish() == 0
    assert box.log("device.log").count("beep 12") == 4


def test_keys_pressed_while_the_gui_thread_is_busy_are_dropped(box):
    gate = box.work / "keys-sent"
    box_run = Running(box, "slowkeys", QJNBOX_REMOTE_RAW=1, QJNBOX_SLOWKEYS_GATE=str(gate))
    box_run.wait_for(r"testapp 0 slowkeys ready")
    box.sendkey("OK")
    box_run.wait_for(r"slow handler msg 1005 p1 13")
    box.sendkey("sym 0xF002", "sym 0xF003", "sym 0xF001")
    # The handler keeps the GUI thread until the keys are sent; the next
    # read drains the queue.
    gate.write_text("")
    box_run.wait_for(r"^Removing additional command from queue$", count=3, timeout=20)
    # A POWER that reaches the queue while a loaded machine is still draining
    # it is dropped like the keys before it: it is pressed again.
    def removed():
        return box_run.lines.count("Removing additional command from queue")
    box.sendkey("POWER")
    dropped = 0
    deadline = Deadline(40)
    while box_run.proc.poll() is None and deadline.left() > 0 and dropped < 3:
        if removed() > 3 + dropped:
            dropped += 1
            box.sendkey("POWER")
        time.sleep(0.1)
    assert box_run.finish() == 0
    out = box_run.lines
    assert len([l for l in out if l.startswith("slow handler")]) == 1
    assert out.count("Removing additional command from queue") == 3 + dropped
    assert box_run.key_messages(kind="slowkeys") == []


def test_keys_sent_one_at_a_time_on_a_busy_machine_arrive_once_in_order_and_power_ends_the_box(box):
    """Every core busy beside the box: each key of its own sendkey reaches
    the focused view once, in the order sent (none is taken for a key
    pressed while the GUI thread was busy), and POWER ends the box."""
    box_run = Running(box, "keys")
    box_run.wait_for(r"testapp 0 keys ready")
    scans = [0xF012, 0xF002, 0xF003, 0xF000, 0xF001, 0xF00B, 0x09, 0xF012, 0xF043, 0xF063, 0xF027, 0xF012]
    burners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]
    try:
        for scan in scans:
            box.sendkey(f"sym {scan:#x}")
        box_run.wait_for(r"testapp 0 keys msg", count=len(scans), timeout=120)
        box.sendkey("POWER")
        assert box_run.finish(timeout=120) == 0
    finally:
        for burner in burners:
            burner.kill()
            burner.wait()
    assert box_run.key_messages() == [expected_for(scan) for scan in scans]
    assert box_run.lines.count("Removing additional command from queue") == 0
    assert box.log("commands.log")[-1] == "reboot"
