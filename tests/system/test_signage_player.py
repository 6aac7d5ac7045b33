"""The signage player of the real qjnbox with the box's own applications
(QJNBOX_TEST_APPS "box") on a visible 1280x720 screen: its start and its end
by the power key and by the control server, the hand-off to the browser's
setup pages (the browser says which page it loads), and connecting to
the channel list. What it shows and its channel keys: test_signage_screens.py."""
import socket
import subprocess
import time

from conftest import free_port, scaled, wait_until
from test_control_server import FakeControlServer

EMPTY_LIST = '<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n</ylm>\n'
SETUP_KEY = "sym 0xF063"
# The browser's F1 gives control back to the application that invoked it.
F1_KEY = "sym 0xF012"
SHUTDOWN_LINES = ["ad_player get AP_DESTROY", "zelFTPDownload_Break", "zelGetHTTPChannel_Break",
                  "zelMPLAY_stop", "quit ad_player"]


def assert_clean_end(signage, run, timeout=40):
    """The shut-down lines once each in their order, the greeting's farewell
    after them, and "reboot" as the last command. Bounded as Running.finish
    is: the sanitized box's leak check after its farewell took more than 10 s
    on a machine at load 45."""
    assert run.finish(timeout=timeout) == 0
    out = run.lines
    assert out[:2] == ["", "Sinage player!"], out[:5]
    for line in SHUTDOWN_LINES:
        assert out.count(line) == 1, (line, out)
    positions = [out.index(line) for line in SHUTDOWN_LINES]
    assert positions == sorted(positions), out
    assert "Good-bye !" in out[positions[-1]:]
    assert signage.box.log("commands.log")[-1] == "reboot"


def connecting_cleared(signage):
    """Waits until the "Connecting To Server" message (yellow, across the
    middle rows) has been cleared: the list is running from then on and the
    player takes its keys."""
    def cleared():
        w, h, rgba = signage.box.screenshot((0, 240, 1280, 120))
        return not any(rgba[i + 3] > 200 and rgba[i] > 200 and rgba[i + 1] > 200 and rgba[i + 2] < 80
                       for i in range(0, len(rgba), 4))
    assert wait_until(cleared, 20, step=0.2), "the connecting message stays"


def serve_list(signage, text=EMPTY_LIST, **rows):
    nginx = signage.nginx()
    nginx.put("list.ylm", text)
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"), **rows)
    return nginx


def test_setup_key_opens_the_setup_page_and_the_return_fetches_the_list_again(signage):
    nginx = serve_list(signage, boot_program="1")
    run = signage.start()
    assert wait_until(lambda: len(nginx.gets("/list.ylm")) == 1, 20)
    connecting_cleared(signage)
    signage.box.sendkey(SETUP_KEY)
    run.wait_for(r"^QTW get BROWSER_LINK_NOTIFY message file://setup/QJNBox_setup_menu.htm $")
    # The browser loads the page it was handed in its view.
    run.wait_for(r"^hyperLink file://setup/QJNBox_setup_menu.htm$")
    # F1 leaves the browser; without channels the player connects again.
    signage.box.sendkey(F1_KEY)
    assert wait_until(lambda: len(nginx.gets("/list.ylm")) == 2, 20)
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run)


def test_setup_key_does_nothing_when_the_browser_is_left_out(signage):
    nginx = serve_list(signage, boot_program="31")
    run = signage.start()
    assert wait_until(lambda: len(nginx.gets("/list.ylm")) == 1, 20)
    connecting_cleared(signage)
    signage.box.sendkey(SETUP_KEY, "OK")
    # The keys' while to open the browser or fetch the list again (neither
    # may come): as long as on an idle machine, longer on a busy one.
    time.sleep(scaled(2))
    assert not [l for l in run.lines if l.startswith("QTW")]
    assert len(nginx.gets("/list.ylm")) == 1
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run)


def quiet_for(conn, seconds):
    """True when nothing arrives on the connection for `seconds` (as many
    more as the machine is busy)."""
    conn.sock.settimeout(scaled(seconds))
    try:
        data = conn.sock.recv(64)
    except socket.timeout:
        return True
    conn.pending += data
    return not data


def test_media_sync_runs_by_the_first_character_of_auto_sync(signage):
    for auto_sync, answers in (("1x", True), ("0", False)):
        server = FakeControlServer(0)
        server.start()
        port = server.port
        signage.settings(auto_sync=auto_sync, magm_server_port=str(port), ftp_server="127.0.0.1",
                         ftp_server_port=str(free_port()))
        run = signage.start(QJNBOX_FTP_PAUSES="0", QJNBOX_IP="127.0.0.1")
        try:
            conn = server.connection()
            conn.receive_until_nul()  # the login
            if answers:
                # Just as the start-up run ends: the request must not be lost
                # while its thread goes.
                run.wait_for(r"^ftp fail$")
            conn.send("RETR")
            if answers:
                assert conn.receive(8, timeout=30) == b"RETR_OK\0"
            else:
                run.wait_for(r"received command from QjServer is RETR")
                assert quiet_for(conn, 3)
            # REST ends the box as the power key does.
            conn.send("REST")
            assert_clean_end(signage, run)
            assert run.lines.index("quit ad_player") < run.lines.index("call reboot")
        finally:
            server.stop()
        signage.box.host("/var/log/commands.log").unlink()


# ---- Connecting to the channel list

USER_AGENT = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)"
SERVER_SETUP = "QTW get BROWSER_LINK_NOTIFY message file://setup/QJNBox_server_setup_menu.htm "


def playlist_list(name="Lobby", buffering=""):
    """A list of one playlist channel that plays nothing."""
    return ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n'
            '<msgposition>40,600,1240,650</msgposition>\n'
            f'<videosetting>{buffering}</videosetting>\n'
            f'<item><channel>1 - {name}</channel><playlist><frame coord="0,0,959,539"></frame>'
            '</playlist></item>\n</ylm>\n')


def png(width, height, colour):
    return subprocess.run(["/usr/bin/convert-im6.q16", "-size", f"{width}x{height}", f"xc:{colour}", "png:-"],
                          check=True, capture_output=True, timeout=scaled(30)).stdout


def test_the_list_runs_direct_behind_redirects_and_as_a_file(signage):
    redirects = "location = /r1 { return 302 /r2; }\nlocation = /r2 { return 302 /list.ylm; }\n"
    nginx = signage.nginx(redirects)
    nginx.put("list.ylm", playlist_list(buffering='<buffering_logo src="wait.png" x="-1" y="-1">'
                                                 '</buffering_logo>'))
    nginx.put("wait.png", png(64, 32, "#FF00FF"))
    nginx.start()
    for url, buffering in ((nginx.url("list.ylm"), "1"), (nginx.url("r1"), "1"),
                           ("file:///media/disk/ylm/list.ylm", "0")):
        signage.put("ylm/list.ylm", playlist_list())  # no buffering notice
        signage.settings(epgurl=url)
        run = signage.start()
        run.wait_for(rf"^tvHostApp_set_buffering_osd {buffering}$", timeout=20)
        signage.box.sendkey("POWER")
        assert_clean_end(signage, run)
        assert "Failed To Connect" not in run.lines
        signage.box.host("/var/log/commands.log").unlink()
    port = f"127.0.0.1:{nginx.port}"
    lists = [r for r in nginx.requests() if r[0].split()[1] in ("/list.ylm", "/r1", "/r2", "/wait.png")]
    assert [r[0].split()[1] for r in lists] == ["/list.ylm", "/wait.png", "/r1", "/r2", "/list.ylm", "/wait.png"]
    assert all(r[1] == port and r[2] == USER_AGENT for r in lists), lists
