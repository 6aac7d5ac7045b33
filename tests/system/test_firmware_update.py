"""The firmware update in the real qjnbox at 1280x720: a trusted page's
"file:///run.update" link asks, fetches the signed version file named by
"updateurl" and its files from nginx, and leaves them in "/qjnbox/update";
every refusal leaves that folder as it was, and CANCEL and POWER end the
update at once."""
import hashlib
import os
import re
import shutil
import stat
import subprocess

import pytest

from conftest import BUILD_DIR, SETTLING, SIGNAGE_SCREEN, Nginx, Running, scaled, wait_until

POWER = "POWER"
AGENT = "QjnboxUpdate/200912 (uCLinux; pnx8935)"
LOG_FIELDS = ("$request", "$http_host", "$http_user_agent", "$status", "$http_referer")
SIGNUPDATE = BUILD_DIR / "tools" / "signupdate"
LINK_PAGE = '<html><body><a href="file:///run.update">update</a></body></html>\n'
SETUP_PAGE = ('<html><body><form action="setup://"><input type="button" value="update" onclick="update()">'
              '</form></body></html>\n')
VERSION = "qjnbox-update\n; the next firmware\n1.2\n+a/b.bin\nplain line\n+ c.txt\n"
FILES = {"a/b.bin": bytes(range(256)) * 40, "c.txt": b"configuration\n"}
OLD = {"old.bin": b"firmware 1.0\n", "d/e.txt": b"kept\n"}


class UpdateBox:
    """A browser box with a key pair, version 1.0 installed and an old
    update folder, nginx beside it."""

    def __init__(self, signage, locations=""):
        self.signage = signage
        self.box = signage.box
        self.keys = self.box.work.parent / "keys"
        self.keys.mkdir()
        subprocess.run([str(SIGNUPDATE), "keygen", str(self.keys / "secret"), str(self.keys / "public")],
                       check=True, timeout=scaled(30))
        self.web = Nginx(locations=locations, log_fields=LOG_FIELDS, types="text/html htm;")
        signage.servers.append(self.web)
        signage.settings(boot_program="1", updateurl=self.web.url("fw/qjn_sh.txt"))
        signage.browser_files()
        qjnbox = self.box.host("/qjnbox")
        (qjnbox / "update").mkdir(parents=True)
        shutil.copy(self.keys / "public", qjnbox / "update.pub")
        (qjnbox / "qjn_sh.txt").write_text("qjnbox-update\n1.0\n")
        for name, data in OLD.items():
            path = qjnbox / "update" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        page = self.box.host("/setup/update.htm")
        page.parent.mkdir(parents=True)
        page.write_text(SETUP_PAGE)
        self.box.host("/setup/link.htm").write_text(LINK_PAGE)
        self.outside = self.box.work.parent / "outside"
        self.outside.mkdir()
        self.run = None

    def publish(self, version=VERSION, files=FILES, hashed=None, sign=True):
        """The version file and its files on nginx, with hash lines for the
        names in `hashed` (default: every file) and signed."""
        for name, data in files.items():
            self.web.put(f"fw/{name}", data)
        self.web.put("fw/qjn_sh.txt", version)
        names = list(files) if hashed is None else hashed
        if sign:
            subprocess.run([str(SIGNUPDATE), "sign", str(self.keys / "secret"), str(self.web.www / "fw/qjn_sh.txt"),
                            *names], check=True, timeout=scaled(30))

    def version_file(self):
        return (self.web.www / "fw/qjn_sh.txt").read_bytes()

    def start_update(self, page="update.htm"):
        """The setup page's update button (or the link page's link), then OK
        on the question."""
        self.web.start()
        self.run = Running(self.box, f"browser,invoke:file:///setup/{page}", config=SIGNAGE_SCREEN,
                           QJNBOX_TRACE="1")
        self.run.wait_for(r"^trace \d+ blit \d+$", timeout=30)
        self.run.wait_quiet(SETTLING)
        self.box.sendkey("OK")
        self.run.wait_for(r"^ Current version no\. : 1\.0$")
        assert "QJNBOX Remote Update" in self.run.lines and "Do you upgrade firmware?" in self.run.lines
        self.box.sendkey("OK")
        return self.run

    def tree(self, folder="/qjnbox/update"):
        root = self.box.host(folder)
        out = {}
        for dirpath, dirnames, filenames in os.walk(root):
            for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                out[rel] = os.readlink(path) if os.path.islink(path) else open(path, "rb").read()
        return out

    def end(self):
        self.box.sendkey(POWER)
        self.run.wait_for(r"^quit browser$", timeout=20)
        assert self.run.finish(timeout=20) == 0

    def remounts(self):
        return [c for c in self.box.log("commands.log") if c.startswith("mount ")]


# Eleven redirects from r0.bin to r11.bin, a redirect to a file: address,
# slow files for the cancel tests.
LOCATIONS = "".join(f"location = /fw/r{i}.bin {{ return 302 /fw/r{i + 1}.bin; }}\n" for i in range(11)) + (
    "location = /fw/tofile.bin { return 302 file:///etc/passwd; }\n"
    "location /fw/slow/ { limit_rate 2k; }\n"
    "location = /fw/slow.txt { limit_rate 1k; }\n")


@pytest.fixture
def update(signage):
    return UpdateBox(signage, LOCATIONS)


@pytest.mark.parametrize("page", ["update.htm", "link.htm"])
def test_an_update_fetches_checks_and_swaps_in_the_files(update, page):
    update.publish()
    run = update.start_update(page)
    run.wait_for(r"^update success, please reboot box$", timeout=60)
    for line in ("Download version no. : 1.2", "+ a/b.bin", "+ c.txt"):
        assert line in run.lines
    want = dict(FILES)
    want["qjn_sh.txt"] = update.version_file()
    assert update.tree() == want
    root = update.box.host("/qjnbox/update")
    assert stat.S_IMODE(os.stat(root / "a/b.bin").st_mode) == 0o644
    assert stat.S_IMODE(os.stat(root / "qjn_sh.txt").st_mode) == 0o644
    assert stat.S_IMODE(os.stat(root / "a").st_mode) == 0o755
    assert not os.path.lexists(update.box.host("/qjnbox/update.new"))
    gets = [r[0].split()[1] for r in update.web.requests()]
    assert gets == ["/fw/qjn_sh.txt", "/fw/qjn_sh.txt.sig", "/fw/a/b.bin", "/fw/c.txt"]
    for request, host, agent, status, referer in update.web.requests():
        assert (host, agent, status, referer) == (f"127.0.0.1:{update.web.port}", AGENT, "200", "-"), request
    commands = [c for c in update.box.log("commands.log") if c.startswith("mount ") or c == "sync"]
    assert commands == ["mount -o remount,rw /", "sync", "sync", "sync", "mount -o remount,ro /"]
    run.wait_for(r"^BACK$")
    update.end()


def with_line(extra):
    return VERSION + extra


def drop_key(update):
    update.box.host("/qjnbox/update.pub").unlink()


def sign_with_another_key(update):
    other = update.keys / "other"
    subprocess.run([str(SIGNUPDATE), "keygen", str(other), str(update.keys / "other.pub")], check=True,
                   timeout=scaled(30))
    subprocess.run([str(SIGNUPDATE), "sign", str(other), str(update.web.www / "fw/qjn_sh.txt")], check=True,
                   timeout=scaled(30))


def change_a_file(update):
    update.web.put("fw/c.txt", b"not what was signed\n")


def big_file(update):
    with open(update.web.www / "fw/big.bin", "r+b") as f:
        f.truncate(64 * 1024 * 1024 + 1)


REFUSALS = [
    # (name, version file, files, hashed names (None: all), signed, what the box shows, then)
    ("climbing name", with_line("+../../tmp/evil\n"), {"../../tmp/evil": b"x"}, None, True, "Fail to update"),
    ("absolute name", with_line("+/abs\n"), {}, ["c.txt", "a/b.bin"], True, "Fail to update"),
    ("dot part", with_line("+a/./b\n"), {}, None, True, "Fail to update"),
    ("backslash climb", with_line("+a\\..\\b\n"), {}, None, True, "Fail to update"),
    ("control character", with_line("+a\x01b\n"), {}, None, True, "Fail to update"),
    ("182-byte name", with_line("+" + "n" * 182 + "\n"), {}, None, True, "Fail to update"),
    ("no signature", VERSION, FILES, None, False, "Fail to update"),
    ("file without hash line", VERSION, FILES, ["a/b.bin"], True, "Fail to update"),
    ("no magic line", "qjnbox-updat\n1.2\n+ c.txt\n", FILES, None, True, "Fail to update"),
    ("empty version", "qjnbox-update\n; nothing\n", {}, None, True, "break download file"),
    ("listed file missing", with_line("+ gone.bin\n"), {"gone.bin": b"gone"}, None, True, "Fail to update"),
    ("no update.pub", VERSION, FILES, None, True, "Fail to update", drop_key),
    ("another key's signature", VERSION, FILES, None, True, "Fail to update", sign_with_another_key),
    ("hash mismatch", VERSION, FILES, None, True, "Fail to update", change_a_file),
    ("eleven 302s", with_line("+ r0.bin\n"), {"r0.bin": b"far", "r11.bin": b"far"}, None, True, "Fail to update"),
    ("302 to a file: address", with_line("+ tofile.bin\n"), {"tofile.bin": b"x"}, None, True, "Fail to update"),
    ("above 64 MiB", with_line("+ big.bin\n"), {}, None, True, "Fail to update"),
]
REFUSALS = [r if len(r) == 7 else r + (None,) for r in REFUSALS]


@pytest.mark.parametrize("name,version,files,hashed,signed,shown,then", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusals_leave_the_update_folder_as_it_was(update, name, version, files, hashed, signed, shown, then):
    safe = {k: v for k, v in files.items() if ".." not in k}
    if name == "above 64 MiB":
        # Signed over the whole big file, which nginx then announces.
        update.web.put("fw/big.bin", b"")
        big_file(update)
        safe["big.bin"] = None
    update.publish(version, {**FILES, **{k: v for k, v in safe.items() if v is not None}},
                   hashed=hashed if hashed is not None else [*FILES, *safe], sign=signed)
    if then:
        then(update)
    if name == "listed file missing":
        (update.web.www / "fw" / "gone.bin").unlink(missing_ok=True)
    run = update.start_update()
    run.wait_for("^" + re.escape(shown) + "$", timeout=60)
    run.wait_for(r"^BACK$")
    if name == "listed file missing":
        assert run.lines.index("HTTP response error") < run.lines.index("Fail to update")
    assert update.tree() == OLD
    assert not os.path.lexists(update.box.host("/qjnbox/update.new"))
    assert not os.path.lexists(update.box.host("/tmp/evil")) and not any(update.outside.iterdir())
    mounts = update.remounts()
    assert mounts in ([], ["mount -o remount,rw /", "mount -o remount,ro /"])
    update.end()


def test_links_planted_on_the_way_are_not_followed(update):
    update.publish()
    os.symlink(update.outside, update.box.host("/qjnbox/update.new"))
    os.symlink(update.outside, update.box.host("/qjnbox/update/link"))
    run = update.start_update()
    run.wait_for(r"^update success, please reboot box$", timeout=60)
    assert update.tree() == {**FILES, "qjn_sh.txt": update.version_file()}
    assert not any(update.outside.iterdir()) and update.outside.is_dir()
    assert not os.path.lexists(update.box.host("/qjnbox/update.new"))
    update.end()


@pytest.mark.parametrize("markup,refused", [(LINK_PAGE, "file:///run.update"), (SETUP_PAGE, "setup://")],
                         ids=["link", "setup form"])
def test_an_http_page_starts_no_update(update, markup, refused):
    update.publish()
    update.web.put("links.htm", markup)
    update.web.start()
    run = Running(update.box, f"browser,invoke:{update.web.url('links.htm')}", config=SIGNAGE_SCREEN,
                  QJNBOX_TRACE="1")
    update.run = run
    run.wait_for(r"^trace \d+ blit \d+$", timeout=30)
    update.box.sendkey("OK")
    run.wait_for("^" + re.escape(f"refused on an untrusted page: {refused}") + "$")
    # Whatever the key led to has happened once the box has ended.
    update.end()
    assert "QJNBOX Remote Update" not in run.lines
    assert [r[0].split()[1] for r in update.web.requests()] == ["/links.htm"]


# A version file that takes a while at 1 KiB/s, and a slow listed file.
SLOW_VERSION = VERSION + "".join(f"; {'x' * 60}\n" for _ in range(400))
SLOW_FILES = {**FILES, "slow/big.bin": os.urandom(256 * 1024)}
PROGRESS = r"^ \d+ (bytes|K)"


@pytest.mark.parametrize("what", ["version file", "listed file"])
def test_cancel_ends_the_running_request(signage, what):
    slow_script = "location = /fw/qjn_sh.txt { limit_rate 1k; }\n" if what == "version file" else ""
    update = UpdateBox(signage, LOCATIONS + slow_script)
    if what == "version file":
        update.publish(SLOW_VERSION)
    else:
        update.publish(with_line("+ slow/big.bin\n"), SLOW_FILES)
    run = update.start_update()
    if what == "listed file":
        run.wait_for(r"^\+ slow/big\.bin$", timeout=60)
    run.wait_for(PROGRESS, count=len([l for l in run.lines if re.search(PROGRESS, l)]) + 1, timeout=30)
    update.box.sendkey("OK")  # the focused CANCEL
    run.wait_for(r"^BACK$", timeout=30)
    results = [l for l in run.lines
               if l in ("update success, please reboot box", "Fail to update", "break download file")]
    assert results == ([] if what == "version file" else ["Fail to update"])
    assert update.tree() == OLD
    assert not os.path.lexists(update.box.host("/qjnbox/update.new"))
    assert update.remounts() in ([], ["mount -o remount,rw /", "mount -o remount,ro /"])
    update.end()


def test_power_during_a_download_ends_the_box(signage):
    update = UpdateBox(signage, LOCATIONS)
    update.publish(with_line("+ slow/big.bin\n"), SLOW_FILES)
    run = update.start_update()
    run.wait_for(r"^\+ slow/big\.bin$", timeout=60)
    run.wait_for(PROGRESS, count=len([l for l in run.lines if re.search(PROGRESS, l)]) + 1, timeout=30)
    update.box.sendkey(POWER)
    run.wait_for(r"^quit browser$", timeout=10)
    assert run.finish(timeout=10) == 0
    assert update.tree() == OLD
    assert update.remounts() == ["mount -o remount,rw /", "mount -o remount,ro /"]


def test_a_body_shorter_than_its_length_fails(signage):
    update = UpdateBox(signage, LOCATIONS)
    update.publish(with_line("+ slow/big.bin\n"), SLOW_FILES)
    run = update.start_update()
    run.wait_for(r"^\+ slow/big\.bin$", timeout=60)
    run.wait_for(PROGRESS, count=len([l for l in run.lines if re.search(PROGRESS, l)]) + 1, timeout=30)
    # nginx has announced the whole length; the file now ends early.
    with open(update.web.www / "fw/slow/big.bin", "r+b") as f:
        f.truncate(1024)
    run.wait_for(r"^Fail to update$", timeout=60)
    after = run.lines[run.lines.index("+ slow/big.bin"):]
    assert "...connected failure" in after and "...download ok" not in after
    assert update.tree() == OLD
    update.end()


def test_ten_redirects_are_followed(update):
    update.publish(with_line("+ r1.bin\n"), {**FILES, "r1.bin": b"far", "r11.bin": b"far"}, hashed=[*FILES, "r1.bin"])
    run = update.start_update()
    run.wait_for(r"^update success, please reboot box$", timeout=60)
    assert update.tree()["r1.bin"] == b"far"
    assert len([r for r in update.web.requests() if r[0].startswith("GET /fw/r")]) == 11
    update.end()
