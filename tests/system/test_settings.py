"""The hardware initialisation of the real qjnbox on a copy of the sample box:
settings file and flash block, the static network set-up and the DNS file."""
import shutil
import signal
import subprocess
import time
import zlib


from conftest import Deadline, SOURCE_DIR, scaled


def sample_box(box, **setup_changes):
    """Copies the sample box's config.ini and settings file into the box,
    with `key="value"` lines of the settings file replaced."""
    shutil.copy(SOURCE_DIR / "box" / "config.ini", box.work / "config.ini")
    lines = (SOURCE_DIR / "box" / "setup_value.ini").read_text().splitlines(keepends=True)
    out = []
    for line in lines:
        key = line.split("=", 1)[0]
        if key in setup_changes:
            line = f'{key}="{setup_changes.pop(key)}"\n'
        out.append(line)
    assert not setup_changes, f"no such keys in the sample settings: {setup_changes}"
    box.write("setup_value.ini", "".join(out))


def boot_until(box, done, timeout=20, env=None):
    """Starts qjnbox and waits until done() holds or it ends; then stops it.
    Returns (done() at the end, return code, stdout, stderr)."""
    proc = box.start(env=env)
    deadline = Deadline(timeout)
    while deadline.left() > 0 and not done() and proc.poll() is None:
        time.sleep(0.1)
    ok = done()
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=scaled(5))
        except subprocess.TimeoutExpired:
            proc.kill()
    out, err = proc.communicate()
    return ok, proc.returncode, out, err


STATIC_COMMANDS = [
    "ifconfig eth0 up",
    "ifconfig eth0 198.51.100.5 netmask 255.255.255.0 broadcast 198.51.100.255",
    "route add default gw 198.51.100.1 dev eth0",
]


def boot_until_configured(box):
    ok, rc, out, err = boot_until(box, lambda: box.log("commands.log")[:3] == STATIC_COMMANDS)
    assert ok, out + err
    assert "ERROR: AddressSanitizer" not in err
    assert box.host("/etc/resolv.conf").read_text() == "nameserver 198.51.100.53\n"


def test_static_network_of_the_settings_file_is_applied_at_start(box):
    sample_box(box, netmode="1", ipaddr="198.51.100.5", gateway="198.51.100.1",
               dns2="198.51.100.53")
    boot_until_configured(box)


def flash_block(entries):
    body = b"".join(e.encode() + b"\0" for e in entries) + b"\0"
    body = body.ljust(0x20000 - 4, b"\0")
    return zlib.crc32(body).to_bytes(4, "little") + body


def test_flash_block_past_a_bad_block_is_loaded(box):
    sample_box(box)
    config = (box.work / "config.ini").read_text().replace('flash="0"', 'flash="1"')
    box.write("config.ini", config)
    mtd = box.host("/dev/mtd2")
    mtd.parent.mkdir(parents=True, exist_ok=True)
    block = flash_block(["netmode=1", "ipaddr=198.51.100.5", "gatewayip=198.51.100.1",
                         "dns1=0.0.0.0", "dns2=198.51.100.53"])
    # Block 0 is bad and holds garbage; the settings sit in block 1.
    mtd.write_bytes(b"\x55" * 0x20000 + block + b"\xff" * (6 * 0x20000))
    (mtd.parent / "mtd2.bad").write_text("0\n")
    before = mtd.read_bytes()
    boot_until_configured(box)
    assert mtd.read_bytes() == before  # loading writes nothing


def test_flash_backup_block_is_loaded_when_the_first_fails_its_crc(box):
    sample_box(box)
    config = (box.work / "config.ini").read_text().replace('flash="0"', 'flash="1"')
    box.write("config.ini", config)
    mtd = box.host("/dev/mtd2")
    mtd.parent.mkdir(parents=True, exist_ok=True)
    block = flash_block(["netmode=1", "ipaddr=198.51.100.5", "gatewayip=198.51.100.1",
                         "dns1=0.0.0.0", "dns2=198.51.100.53"])
    # A save cut short by a power cut: the first block is half written (its
    # entries are there, its CRC fails), the backup after it is whole.
    damaged = block[:0x10000] + b"\xff" * 0x10000
    mtd.write_bytes(damaged + block + b"\xff" * (6 * 0x20000))
    before = mtd.read_bytes()
    ok, rc, out, err = boot_until(box, lambda: box.log("commands.log")[:3] == STATIC_COMMANDS)
    assert ok, out + err
    assert "ERROR: AddressSanitizer" not in err
    assert box.host("/etc/resolv.conf").read_text() == "nameserver 198.51.100.53\n"
    assert mtd.read_bytes() == before  # loading writes nothing
