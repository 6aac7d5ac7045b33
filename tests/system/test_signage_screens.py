"""What the signage player shows and how its keys act, on a visible
1280x720 box of the box's own applications: the connecting and failure
screens, the channel keys with the number and name windows, and a media
sync applied after the video. These rely on the screen messages, the channel
keys and the channel windows of the player's other areas. (The sample box
has its own checks in test_sample_box.py.)"""
import re
import time

from conftest import free_port, scaled, wait_until
from test_control_server import FakeControlServer
from test_signage_player import SERVER_SETUP, assert_clean_end, connecting_cleared, playlist_list


def coloured_rows(shot, test):
    """The rows of a screenshot (w, h, rgba) holding a pixel for which
    test(r, g, b, a) holds."""
    w, h, rgba = shot
    rows = []
    for y in range(h):
        line = rgba[y * w * 4:(y + 1) * w * 4]
        if any(test(*line[x:x + 4]) for x in range(0, len(line), 4)):
            rows.append(y)
    return rows


def yellow(r, g, b, a):
    return a > 200 and r > 200 and g > 200 and b < 80


def green(r, g, b, a):
    return a > 200 and g > 200 and r < 80 and b < 80


def test_connecting_is_shown_while_the_list_comes_slowly(signage):
    nginx = signage.nginx("location /slow/ { limit_rate 20k; }\n")
    nginx.put("slow/list.ylm", playlist_list() + "<!--" + "x" * 200_000 + "-->\n")
    nginx.start()
    signage.settings(epgurl=nginx.url("slow/list.ylm"))
    run = signage.start()
    run.wait_for(r"^testapp 0 box starting$")
    # Shown while the list is still coming (about 10 s at this rate): nginx
    # logs it once it has been sent whole.
    rows = wait_until(lambda: coloured_rows(signage.box.screenshot(), yellow), 20, step=0.2)
    assert not nginx.gets("/slow/list.ylm"), "the list came before the message showed"
    assert rows and 280 <= rows[0] < 330, rows[:5]
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run, timeout=30)


def test_a_list_that_cannot_be_had_asks_for_the_server_setup(signage):
    nginx = signage.nginx("location = /loop { return 302 /loop; }\n"
                          "location = /missing.ylm { return 404; }\n")
    nginx.put("empty.ylm", b"")
    nginx.put("huge.ylm", b"<ylm>" + b" " * (17 * 1024 * 1024) + b"</ylm>")
    nginx.start()
    stopped = free_port()  # nothing listens there
    cases = [("stopped", f"http://127.0.0.1:{stopped}/list.ylm"), ("404", nginx.url("missing.ylm")),
             ("loop", nginx.url("loop")), ("empty", nginx.url("empty.ylm")), ("17 MiB", nginx.url("huge.ylm")),
             ("rtsp", "rtsp://127.0.0.1/x")]
    for name, url in cases:
        signage.settings(epgurl=url)
        run = signage.start()
        if name == "stopped":
            run.wait_for(r"open xml fail", timeout=30)
        # The failure screen: "Failed To Connect" (yellow) over "press any key
        # to setup" (green); any key then opens the server setup page.
        def failure_shown():
            shot = signage.box.screenshot()
            return coloured_rows(shot, yellow) and coloured_rows(shot, green)
        assert wait_until(failure_shown, 30, step=0.5), name
        shot = signage.box.screenshot()
        assert 280 <= coloured_rows(shot, yellow)[0] < 330, name
        assert coloured_rows(shot, green)[0] > 360, name
        signage.box.sendkey("OK")
        run.wait_for("^" + re.escape(SERVER_SETUP) + "$", timeout=20)
        signage.box.sendkey("POWER")
        assert_clean_end(signage, run, timeout=30)
        signage.box.host("/var/log/commands.log").unlink()
    assert len(nginx.gets("/loop")) <= 11


# ---- Keys

def keys_list(nginx):
    live = nginx.url("live/one.ts")
    return ('<?xml version="1.0" encoding="utf-8"?>\n<ylm>\n'
            '<msgposition>40,600,1240,650</msgposition>\n'
            '<item><channel>1 - Lobby</channel><playlist><frame coord="0,0,959,539"></frame></playlist></item>\n'
            f'<item><channel>2 - Two</channel><iptv><livevideo>{live}</livevideo></iptv></item>\n'
            f'<item><channel>3 - Three</channel><iptv><livevideo>{live}</livevideo></iptv></item>\n'
            '<item><channel>10 - Movies</channel><vod><frame title="Clips">'
            '<icon src="a.png" href="a.ts">A</icon></frame></vod></item>\n'
            '</ylm>\n')


def band_cleared(signage):
    """Waits until the message band holds nothing drawn (every pixel black):
    what the channel showed before is gone. Its picture then."""
    def cleared():
        shot = signage.box.screenshot((40, 600, 1201, 51))
        return shot if not any(shot[2][i:i + 3] != b"\0\0\0" for i in range(0, len(shot[2]), 4)) else None
    shot = wait_until(cleared, 10, step=0.2)
    assert shot, "the message band stays drawn"
    return shot


def changes(run):
    return [l for l in run.lines if l.startswith("changeChannel to ")]


def test_number_keys_channel_up_and_info(signage):
    nginx = signage.nginx()
    nginx.put("list.ylm", keys_list(nginx))
    nginx.start()
    signage.settings(epgurl=nginx.url("list.ylm"))
    run = signage.start()
    assert wait_until(lambda: nginx.gets("/list.ylm"), 20)
    connecting_cleared(signage)
    signage.box.sendkey("1", "0")

    def number_shown():
        """"10" in the number window, before the change it brings."""
        before_change = not changes(run)
        return before_change and coloured_rows(signage.box.screenshot(), green)
    assert wait_until(number_shown, 10, step=0.1)
    run.wait_for(r"^changeChannel to XMLCHANNEL_TYPE_VODUI \(status=4\) $", timeout=10)
    # "2" twice within 1.2 s: the remote types the second as "a", which acts
    # as 2: "22", no such channel, nothing switches.
    before = len(changes(run))
    signage.box.sendkey("-d", "300", "2", "2")
    # The typed number's while to change the channel (it must not): as long
    # as on an idle machine, longer on a busy one.
    time.sleep(scaled(3))
    assert len(changes(run)) == before
    # Channel up on the last channel wraps to the first.
    signage.box.sendkey("sym 0xF046")
    run.wait_for(r"^changeChannel to XMLCHANNEL_TYPE_PLAYLIST \(status=2\) $", timeout=10)
    empty = band_cleared(signage)
    signage.box.sendkey("sym 0xF014")
    assert wait_until(lambda: signage.box.screenshot((40, 600, 1201, 51)) != empty, 10, step=0.3)
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run)


# ---- The media sync applied after the video

def test_a_sync_during_a_video_is_applied_at_its_end(signage):
    from test_media_sync import USER, Vsftpd
    from test_player_jobs import make_clip
    ftp = Vsftpd()
    ftp.put("ylm/list.ylm", playlist_list("Renamed").encode())
    ftp.put("videos/clip.ts", make_clip(signage.mirror / "videos" / "clip.ts", seconds=8).read_bytes())
    ftp.start()
    server = FakeControlServer(0)
    server.start()
    port = server.port
    signage.put("ylm/list.ylm", playlist_list("Lobby"))
    signage.settings(epgurl="file:///media/disk/ylm/list.ylm", magm_server_port=str(port), auto_sync="1",
                     local_path="/media/disk/", server_path="", ftp_server="127.0.0.1",
                     ftp_server_port=str(ftp.port), username=USER, ftp__password=ftp.password, interval="no")
    run = signage.start("box,jobs", QJNBOX_FTP_PAUSES="0", QJNBOX_IP="127.0.0.1")
    try:
        conn = server.connection()
        conn.receive_until_nul()
        run.wait_for(r"^testapp 1 jobs ready ")
        # The start-up sync brings a new list, applied at once (no video).
        assert wait_until(lambda: b"Renamed" in (signage.mirror / "ylm/list.ylm").read_bytes(), 30), "\n".join(run.lines)
        ftp.put("ylm/list.ylm", playlist_list("Changed list").encode())
        fifo = signage.box.host("/tmp/qjnbox-jobs")
        # The start-up sync's refresh stopped the idle player, and that stop
        # waits in the command word: like every caller, clear it before
        # handing over the job, or it ends the clip at its first pass.
        with open(fifo, "w") as f:
            f.write("cmd clean\njob type=0 reply=signage_player name=/media/disk/videos/clip.ts\n")
        run.wait_for(r"^testapp 1 jobs run 0$")
        run.wait_for(r"^Media TS Playback ", timeout=30)
        conn.send("RETR")
        assert conn.receive(8, timeout=40) == b"RETR_OK\0"
        # Staged during the clip, in place only after its end.
        assert not any(l.startswith("send ZELMPLAY_PLAY_MESSAGE STOP message") for l in run.lines), \
            "the clip was over before the sync: " + "\n".join(run.lines)
        assert b"Changed list" not in (signage.mirror / "ylm/list.ylm").read_bytes()
        run.wait_for(r"^get wmppsStopped message, g_nMPLAY_status is 1$", timeout=30)
        assert wait_until(lambda: b"Changed list" in (signage.mirror / "ylm/list.ylm").read_bytes(), 10)
        empty = band_cleared(signage)
        signage.box.sendkey("sym 0xF014")
        assert wait_until(lambda: signage.box.screenshot((40, 600, 1201, 51)) != empty, 10, step=0.3)
        signage.box.sendkey("POWER")
        assert_clean_end(signage, run, timeout=30)
    finally:
        server.stop()
        ftp.stop()


def test_remote_keys_show_volume_mute_and_pause_in_the_osd(signage):
    from osd_screen import GREEN, Geometry, Shot, full_blocks
    from test_player_jobs import make_clip

    def at(x, y):
        return Shot(signage.box, (x, y, 1, 1)).rgb(0, 0)

    def levels():
        return [int(l.split()[1]) for l in signage.box.log("device.log") if l.startswith("volume ")]

    make_clip(signage.mirror / "videos" / "clip.ts", seconds=60)
    signage.put("ylm/list.ylm", playlist_list("Lobby"))
    signage.settings(epgurl="file:///media/disk/ylm/list.ylm", sound="40")
    run = signage.start("box,jobs")
    run.wait_for(r"^testapp 1 jobs ready ")
    # A job offered before the signage player has started the player is
    # refused.
    run.wait_for(r"^call zelThread_Create player_thread$", timeout=30)
    with open(signage.box.host("/tmp/qjnbox-jobs"), "w") as f:
        f.write("job type=0 reply=signage_player name=/media/disk/videos/clip.ts\n")
    run.wait_for(r"Media TS Playback", timeout=30)
    geo = Geometry(1280, 720)
    # One key at a time: the remote drops what comes while a key is handled.
    for n in range(3):
        before = len(levels())
        signage.box.sendkey("sym 0xF001")
        assert wait_until(lambda: len(levels()) > before, 10), "\n".join(run.lines)
    assert levels()[-3:] == [44, 48, 52]
    assert wait_until(lambda: full_blocks(signage.box, geo) == list(range(13)), 10)
    assert all(at(168 + 36 * i, 545) == GREEN for i in range(13))
    assert at(640, 545) != GREEN
    assert wait_until(lambda: Shot(signage.box, geo.bar).green() == 0, 30), "the bar never hid"

    signage.box.sendkey("sym 0xF04E")
    assert wait_until(lambda: Shot(signage.box, geo.mute).green() > 0, 10), "no \"Mute\""
    signage.box.sendkey("sym 0xF04E")
    assert wait_until(lambda: Shot(signage.box, geo.mute).green() == 0, 10), "\"Mute\" stays"

    signage.box.sendkey("sym 0xF050")
    assert wait_until(lambda: at(1050, 110) == GREEN and at(1100, 110) == GREEN, 10), "no pause bars"
    assert at(1080, 110) != GREEN
    signage.box.sendkey("sym 0xF050")
    assert wait_until(lambda: Shot(signage.box, geo.symbol).green() == 0, 10), "the pause bars stay"
    signage.box.sendkey("POWER")
    assert_clean_end(signage, run, timeout=30)
