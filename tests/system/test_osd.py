"""The player's OSD on a 1280 x 720 screen: the volume bar, "Mute" and the
pause symbol that the player's commands show in the windows of the
"volume" application, read back from the frame buffer. The commands come
through the job driver while a clip plays."""
import time

from osd_screen import GREEN, Geometry, Shot, full_blocks, osd_config, wait_until
from test_player_jobs import Player, make_clip


def green_at(box, x, y):
    return Shot(box, (x, y, 1, 1)).rgb(0, 0) == GREEN


def not_green_at(box, x, y):
    return Shot(box, (x, y, 1, 1)).rgb(0, 0) != GREEN


def volume_levels(box):
    return [int(l.split()[1]) for l in box.log("device.log") if l.startswith("volume ")]


def test_volume_mute_and_pause_show_and_hide(box):
    make_clip(box.host("/media/disk/clip.ts"), seconds=30)
    geo = Geometry(1280, 720)
    player = Player(box, apps="jobs,volume", config=osd_config(box, settings="[group]\nsound=\"40\"\n"))
    player.send("job type=0 id=1 name=/media/disk/clip.ts")
    player.wait_for(r"jobs msg 10001 3 1")
    player.wait_for(r"Media TS Playback")
    taken = 0

    def command(word):
        nonlocal taken
        # One at a time: a code not yet taken would be replaced by the next.
        player.send("cmd " + word)
        taken += 1
        player.wait_for(r"^zel_CheckCommand \d+$", count=taken)

    for _ in range(3):
        command("volup")
    last_step = time.monotonic()
    # The command is taken before the level reaches the mixer's log.
    wait_until("levels 44, 48, 52", lambda: volume_levels(box)[-3:] == [44, 48, 52])
    # Level 13 of 25: blocks 0 to 12 full, 13 small (its top rows clear).
    wait_until("blocks 0 to 12 full", lambda: full_blocks(box, geo) == list(range(13)))
    screen = Shot(box, (0, 0, 1280, 720))
    for i in range(13):
        assert screen.rgb(168 + 36 * i, 545) == GREEN, i
    assert screen.rgb(640, 545) != GREEN
    assert screen.rgb(636, 585) == GREEN  # block 13's small block
    # Shown for 5 s after the last step, then hidden. The exact 5 s are a
    # unit test's on a test clock; here a loaded machine may look late, so
    # the bar must still be there only when the shot was surely taken
    # before the 5 s ran out.
    time.sleep(max(0.0, last_step + 4 - time.monotonic()))
    blocks = full_blocks(box, geo)
    if time.monotonic() - last_step < 4.5:
        assert blocks == list(range(13))
    wait_until("the bar hidden", lambda: Shot(box, geo.bar).green() == 0, timeout=30)

    command("mute")
    wait_until("\"Mute\" shown", lambda: Shot(box, geo.mute).green() > 0)
    command("mute")
    wait_until("\"Mute\" hidden", lambda: Shot(box, geo.mute).green() == 0)

    command("pause")
    wait_until("the pause bars", lambda: green_at(box, 1050, 110) and green_at(box, 1100, 110))
    assert not_green_at(box, 1080, 110)
    command("pause")
    wait_until("the pause bars hidden", lambda: Shot(box, geo.symbol).green() == 0)

    command("stop")
    player.wait_for(r"jobs msg 10001 1 0")
    player.finish()
