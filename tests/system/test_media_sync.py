"""The media sync application of the real qjnbox against Debian's vsftpd (and
pyftpdlib) on 127.0.0.1: it starts only when setting auto_sync is "1",
mirrors the server's media folders into staging files at its start (active
mode, with the box's address from QJNBOX_IP), resumes a download the server
breaks off, tells the signage player with SYNC_DONE_NOTIFY (10004), and never
prints the FTP password."""
import fcntl
import hashlib
import os
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from conftest import Deadline, Running, SOURCE_DIR, free_port, scaled, start_server, wait_until

HEADLESS = ("[screen]\nvisible=0\nwidth=640\nheight=480\n"
            "[system]\nflash=\"0\"\nsetup_file=\"setup_value.ini\"\n")
APPS = "signage_player,signage_sync_media_files"
USER = "qjnftp"


LOCK_FILE = "/tmp/qjnftp.lock"
PASSWORD_FILE = Path("/tmp/qjnftp.password")


def ensure_user():
    """The FTP user and its password, shared with every test running at the
    same time (the unit tests' fixture keeps the same files): whoever comes
    first makes them under the lock, the others use the kept password."""
    fd = os.open(LOCK_FILE, os.O_RDWR | os.O_CREAT, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        password = PASSWORD_FILE.read_text().strip() if PASSWORD_FILE.exists() else ""
        exists = subprocess.run(["id", "-u", USER], capture_output=True).returncode == 0
        if not exists:
            subprocess.run(["useradd", "-M", "-d", "/", "-s", "/bin/bash", USER], check=True)
        fresh = not password
        if fresh:
            password = "pw-" + secrets.token_hex(6)
        # Set every time, to the same kept value: heals a password that
        # something else changed.
        subprocess.run(["chpasswd"], input=f"{USER}:{password}\n", text=True, check=True)
        if fresh:
            PASSWORD_FILE.touch(mode=0o600)
            PASSWORD_FILE.write_text(password)
        return password
    finally:
        os.close(fd)


class Vsftpd:
    """vsftpd with a generated configuration in its own temporary folder."""

    def __init__(self, extra=""):
        self.dir = Path(tempfile.mkdtemp(prefix="qjn-vsftpd-"))
        self.dir.chmod(0o755)  # the FTP user reads the served tree
        self.tree = self.dir / "srv"
        self.tree.mkdir(mode=0o755)
        (self.dir / "empty").mkdir(mode=0o755)
        self.password = ensure_user()
        self.extra = extra
        self.port = None
        self.proc = None

    def _launch(self, port):
        pasv = free_port()
        (self.dir / "vsftpd.conf").write_text(
            f"listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port={port}\n"
            "background=NO\nlocal_enable=YES\nanonymous_enable=NO\nwrite_enable=NO\n"
            f"chroot_local_user=YES\nlocal_root={self.tree}\nsecure_chroot_dir={self.dir}/empty\n"
            f"pasv_min_port={pasv}\npasv_max_port={pasv + 20}\n"
            "connect_from_port_20=NO\nseccomp_sandbox=NO\npam_service_name=vsftpd\n"
            "log_ftp_protocol=YES\nxferlog_enable=YES\nxferlog_std_format=NO\n"
            f"vsftpd_log_file={self.dir}/vsftpd.log\n" + self.extra)
        return subprocess.Popen(["/usr/sbin/vsftpd", str(self.dir / "vsftpd.conf")], stdin=subprocess.DEVNULL)

    def put(self, rel, data):
        path = self.tree / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)

    def start(self):
        self.proc, self.port = start_server("vsftpd", self._launch, self.port, lambda port: self.log())

    def log(self):
        path = self.dir / "vsftpd.log"
        return path.read_text() if path.exists() else ""

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=scaled(10))
        shutil.rmtree(self.dir, ignore_errors=True)


class Pyftpd:
    """Debian's pyftpdlib (signage/tests/support/pyftpd.py) serving its own
    temporary tree; `cut` ("NAME:BYTES") breaks off the first download of
    NAME after BYTES bytes with the server's own 426."""
    USER = "qjn"
    PASSWORD = "qjn-pw"

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="qjn-pyftpd-"))
        self.tree = self.dir / "srv"
        self.tree.mkdir()
        self.proc = None
        self.port = 0

    def put(self, rel, data):
        path = self.tree / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)

    def start(self, cut="", extra=()):
        port_file = self.dir / "port"
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", str(SOURCE_DIR / "signage/tests/support/pyftpd.py"), "--root", str(self.tree),
             "--port-file", str(port_file), "--log", str(self.dir / "commands.log"), "--cut", cut,
             "--lifetime", "300", *extra], stdin=subprocess.DEVNULL)
        if not wait_until(lambda: port_file.exists() and port_file.read_text().strip(), 15):
            raise AssertionError("pyftpdlib did not start")
        self.port = int(port_file.read_text())

    def commands(self):
        path = self.dir / "commands.log"
        return path.read_text().splitlines() if path.exists() else []

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=scaled(10))
        shutil.rmtree(self.dir, ignore_errors=True)


def settings(ftp_port, password, auto_sync, user=USER):
    return ("[network]\nnetmode=\"3\"\n"
            f"[ftp]\nauto_sync=\"{auto_sync}\"\nlocal_path=\"/media/disk\"\nserver_path=\"\"\n"
            f"ftp_server=\"127.0.0.1\"\nftp_server_port=\"{ftp_port}\"\nusername=\"{user}\"\n"
            f"password=\"{password}\"\ninterval=\"no\"\n")


def staged(path):
    """The staging file of a mirrored file: its name with a backslash and
    "tmp" appended, a name no listed entry can have."""
    return path.with_name(path.name + "\\tmp")


def start_box(box, ftp, **env):
    """The box with the sync; the FTP server is stopped when the box cannot
    start, so no server outlives its test."""
    try:
        return Running(box, APPS, config=HEADLESS, QJNBOX_IP="127.0.0.1", TZ="UTC", **env)
    except BaseException:
        ftp.stop()
        raise


def stop_box(run):
    run.proc.send_signal(signal.SIGTERM)
    run.finish()


def test_sync_at_start_stages_files_and_tells_the_player(box):
    ftp = Vsftpd()
    pictures = os.urandom(1024)
    video = os.urandom(300 * 1024)
    ftp.put("pictures/a b.jpg", pictures)
    ftp.put("videos/clips/v.mp4", video)
    ftp.put("ylm/empty.ylm", b"")
    ftp.start()
    box.write("setup_value.ini", settings(ftp.port, ftp.password, "1"))
    run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
    try:
        run.wait_for(r"^testapp 0 signage_player msg 10004 p1 0$", timeout=60)
        media = box.host("/media/disk")
        assert staged(media / "pictures/a b.jpg").read_bytes() == pictures
        assert staged(media / "videos/clips/v.mp4").read_bytes() == video
        assert staged(media / "ylm/empty.ylm").read_bytes() == b""
        # Only the signage player moves them into place.
        assert not (media / "pictures/a b.jpg").exists()
        assert "Command String - PASS ***" in run.lines
        assert not any(ftp.password in line for line in run.lines)
        assert "PORT 127,0,0,1," in ftp.log()
    finally:
        stop_box(run)
        ftp.stop()


def test_no_sync_without_auto_sync(box):
    ftp = Vsftpd()
    ftp.start()
    box.write("setup_value.ini", settings(ftp.port, ftp.password, "0"))
    run = start_box(box, ftp)
    try:
        run.wait_for(r"^testapp 1 signage_sync_media_files not started$")
        run.wait_for(r"^testapp 0 signage_player registered")
        # Room for a sync that was not to start to log in.
        assert not wait_until(lambda: "USER" in ftp.log(), 1), ftp.log()
    finally:
        stop_box(run)
        ftp.stop()


def test_awkward_names_are_staged_and_unfetchable_entries_named_once(box):
    ftp = Vsftpd()
    long_name = "n" * 253  # fits the server, not with the staging suffix
    wanted = {
        "pictures/  leading blanks.png": os.urandom(1000),
        "pictures/inner   blanks.png": os.urandom(1000),
        "pictures/trailing blanks.png  ": os.urandom(1000),
        "pictures/x": os.urandom(1000),
        "pictures/x_tmp": os.urandom(1000),
        "videos/clips [2024]/a.mp4": os.urandom(1000),
    }
    for rel, data in wanted.items():
        ftp.put(rel, data)
    ftp.put("pictures/.hidden", b"hidden")
    ftp.put("pictures/unreadable.png", b"locked")
    (ftp.tree / "pictures/unreadable.png").chmod(0)
    ftp.put("videos/" + long_name, b"long")
    ftp.start()
    box.write("setup_value.ini", settings(ftp.port, ftp.password, "1"))
    run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
    try:
        run.wait_for(r"^testapp 0 signage_player msg 10004 p1 0$", timeout=60)
        media = box.host("/media/disk")
        for rel, data in wanted.items():
            got = staged(media / rel).read_bytes()
            assert hashlib.sha256(got).hexdigest() == hashlib.sha256(data).hexdigest(), rel
        for rel in ("pictures/unreadable.png", "videos/" + long_name):
            # The box's server path may read "." here: the name is what counts.
            named = [line for line in run.lines if "sync skips " in line and f"/{rel}: " in line]
            assert len(named) == 1, rel
        staged_names = [p.name for p in media.rglob("*") if p.name.endswith("\\tmp")]
        assert len(staged_names) == len(wanted)
        assert not any(".hidden" in p.name for p in media.rglob("*"))
    finally:
        stop_box(run)
        ftp.stop()


def test_download_broken_off_mid_file_is_resumed_in_the_run(box):
    """The server closes the data connection at 100,000 of 204,800 bytes and
    answers 426: the box resumes the file with REST on the same session, and
    only then tells the player the run is done."""
    ftp = Pyftpd()
    video = os.urandom(204800)
    ftp.put("videos/big.ts", video)
    ftp.start(cut="videos/big.ts:100000")
    box.write("setup_value.ini", settings(ftp.port, Pyftpd.PASSWORD, "1", user=Pyftpd.USER))
    run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
    try:
        run.wait_for(r"^testapp 0 signage_player msg 10004 p1 0$", timeout=60)
        assert staged(box.host("/media/disk") / "videos/big.ts").read_bytes() == video
        assert not any("sync skips" in line for line in run.lines)
        assert sum(1 for c in ftp.commands() if c.startswith("REST ")) == 1
        assert sum(1 for c in ftp.commands() if c.startswith("USER ")) == 1
    finally:
        stop_box(run)
        ftp.stop()


def test_a_download_killed_mid_file_then_replaced_is_staged_whole(box):
    """The box killed (-9) in the middle of a download, and the server's
    file replaced meanwhile by another of the same size and listed minute:
    started again, the box stages the new file whole, never the old file's
    front glued to the new one's rest."""
    ftp = Vsftpd("local_max_rate=1000000\n")
    first, second = os.urandom(3 * 1024 * 1024), os.urandom(3 * 1024 * 1024)
    ftp.put("videos/big.ts", first)
    served = ftp.tree / "videos/big.ts"
    minute = time.mktime((2026, 12, 13, 7, 55, 0, 0, 0, -1))
    os.utime(served, (minute + 10, minute + 10))
    ftp.start()
    box.write("setup_value.ini", settings(ftp.port, ftp.password, "1"))
    staging = staged(box.host("/media/disk") / "videos/big.ts")
    try:
        run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
        try:
            run.wait_for(r"^create .*big\.ts\\tmp file$", timeout=60)
            deadline = Deadline(60)
            while not (staging.exists() and staging.stat().st_size >= 1024 * 1024):
                assert deadline.left() > 0, "the download did not get under way"
                time.sleep(0.05)
        finally:
            run.proc.kill()
            run.finish()
        assert 0 < staging.stat().st_size < len(first)
        served.write_bytes(second)
        os.utime(served, (minute + 40, minute + 40))
        run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
        try:
            run.wait_for(r"^testapp 0 signage_player msg 10004 p1 0$", timeout=60)
        finally:
            stop_box(run)
        assert staging.read_bytes() == second
    finally:
        ftp.stop()


def test_a_file_replaced_after_the_listing_is_published_whole_or_fails_the_attempt(box):
    """A file replaced by a bigger or a smaller one right after its folder
    was listed (an upload finishing in the middle of a sync). When the
    server answers SIZE, the whole transfer that SIZE names is the file:
    staged and the run a success. When it does not, nothing tells which
    version came: the attempt fails ("th1 ftp fail"; the next one lists
    again); a transfer ended as done short of the listed size is a cut,
    resumed. The run never ends as a success without the file."""
    listed = os.urandom(300000)
    cases = [("bigger", os.urandom(330000), True), ("smaller", os.urandom(270000), True),
             ("bigger", os.urandom(330000), False), ("smaller", os.urandom(270000), False)]
    for what, fresh, size_answered in cases:
        name = f"{what} after the listing, SIZE {'answered' if size_answered else 'refused'}"
        shutil.rmtree(box.host("/media/disk"), ignore_errors=True)
        ftp = Pyftpd()
        ftp.put("videos/big.ts", listed)
        (ftp.dir / "fresh").write_bytes(fresh)
        ftp.start(extra=["--after-list", f"videos/big.ts:{ftp.dir / 'fresh'}"] +
                  ([] if size_answered else ["--no-size"]))
        box.write("setup_value.ini", settings(ftp.port, Pyftpd.PASSWORD, "1", user=Pyftpd.USER))
        run = start_box(box, ftp, QJNBOX_FTP_PAUSES="0")
        staging = staged(box.host("/media/disk") / "videos/big.ts")
        done = r"^testapp 0 signage_player msg 10004 p1 0$"
        try:
            if size_answered:
                run.wait_for(done, timeout=60)
                assert staging.read_bytes() == fresh, name
            elif what == "bigger":
                run.wait_for(r"^th1 ftp fail, wait continue\.\.\.30 sec $", timeout=60)
                assert not staging.exists(), name
            else:
                # Taken as a cut and resumed: the pauses before the attempt
                # fails run for minutes; the box is stopped before.
                run.wait_for(r"big\.ts ended at 270000 of 300000 bytes with 226: resumed$", timeout=60)
            assert not any(re.search(done, line) for line in run.lines) or size_answered, name
            assert not any("sync skips" in line for line in run.lines), name
        finally:
            stop_box(run)
            ftp.stop()
