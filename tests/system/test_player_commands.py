"""Commands while a local file plays, and the play log, through the job
driver; what the commands show is read off the OSD windows of the "volume"
application."""
import datetime

from osd_screen import Geometry, Shot, full_blocks, osd_config, wait_until
from test_player_jobs import Player, make_clip


def test_commands_while_playing_and_the_play_log(box):
    make_clip(box.host("/media/disk/clip.ts"), seconds=4)
    geo = Geometry(1280, 720)
    player = Player(box, apps="jobs,volume", config=osd_config(box))
    player.send("job type=0 id=1 log=1 name=/media/disk/clip.ts")
    player.wait_for(r"jobs msg 10001 3 1")
    player.wait_for(r"Media TS Playback")
    # The speed beside the half-size triangles.
    speed = (geo.symbol[0] + geo.x0 + geo.s // 2, geo.symbol[1], geo.m - geo.x0 - geo.s // 2, geo.sh)
    shown = {}

    def speed_text():
        """The speed as drawn, once two looks agree."""
        first, second = Shot(box, speed), Shot(box, speed)
        return first.words if first.green() and first.words == second.words else None

    def after_volup():
        # Two looks that agree: a look in the middle of the bar's drawing
        # would count too few blocks.
        first, second = len(full_blocks(box, geo)), len(full_blocks(box, geo))
        shown["up"] = second
        return second > 0 and first == second

    def after_ffwd():
        shown["x2"] = speed_text()
        return shown["x2"] is not None

    checks = {
        "volup": after_volup,
        "voldown": lambda: full_blocks(box, geo) == list(range(min(shown["up"], 25) - 1)),
        "mute": lambda: Shot(box, geo.mute).green() > 0,
        "unmute": lambda: Shot(box, geo.mute).green() == 0,
        "ffwd": after_ffwd,
        "ffwd4": lambda: speed_text() not in (None, shown["x2"]),
        "stop": lambda: True,
    }
    steps = [("volup", "volup"), ("voldown", "voldown"), ("mute", "mute"), ("mute", "unmute"),
             ("ffwd", "ffwd"), ("ffwd", "ffwd4"), ("stop", "stop")]
    for taken, (word, check) in enumerate(steps, start=1):
        # One at a time: a code not yet taken would be replaced by the next.
        player.send("cmd " + word)
        player.wait_for(r"^zel_CheckCommand \d+$", count=taken)
        wait_until(f"the OSD after {check}", checks[check])
    player.wait_for(r"jobs msg 10001 1 0")
    # The end of the job clears the bar, "Mute" and the symbol.
    wait_until("the OSD cleared", lambda: sum(Shot(box, r).green() for r in (geo.bar, geo.mute, geo.symbol)) == 0)
    # A clip played to its end.
    make_clip(box.host("/media/disk/short.ts"), seconds=1)
    player.send("job type=0 id=2 log=1 name=/media/disk/short.ts")
    player.wait_for(r"jobs msg 10001 1 0", count=2, timeout=30)
    # A file that is not there.
    player.send("job type=0 id=3 log=1 name=/media/disk/missing.ts")
    player.wait_for(r"jobs msg 10001 1 0", count=3)
    player.finish()
    today = datetime.date.today()
    log = box.host(f"/media/disk/log/{today:%Y%m%d}.log").read_text().splitlines()
    tails = [l[9:] for l in log]
    assert tails[0] == "- Starting log"
    assert "- /media/disk/clip.ts - starting Successfully." in tails
    assert "- /media/disk/clip.ts - end of video successfully at STOP button" in tails
    assert "- /media/disk/short.ts - end of video successfully" in tails
    assert tails[-1] == "- /media/disk/missing.ts - Fail."
