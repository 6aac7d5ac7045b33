"""Commands while a local file plays, and the play log, through the job
driver."""
import datetime

from test_player_jobs import Player, make_clip


def test_commands_while_playing_and_the_play_log(box):
    make_clip(box.host("/media/disk/clip.ts"), seconds=4)
    player = Player(box)
    player.send("job type=0 id=1 log=1 name=/media/disk/clip.ts")
    player.wait_for(r"jobs msg 10001 3 1")
    player.wait_for(r"Media TS Playback")
    for taken, word in enumerate(("volup", "voldown", "mute", "mute", "ffwd", "ffwd", "stop"), start=1):
        # One at a time: a code not yet taken would be replaced by the next.
        player.send("cmd " + word)
        player.wait_for(r"^zel_CheckCommand \d+$", count=taken)
    player.wait_for(r"jobs msg 10001 1 0")
    # A clip played to its end.
    make_clip(box.host("/media/disk/short.ts"), seconds=1)
    player.send("job type=0 id=2 log=1 name=/media/disk/short.ts")
    player.wait_for(r"jobs msg 10001 1 0", count=2, timeout=30)
    # A file that is not there.
    player.send("job type=0 id=3 log=1 name=/media/disk/missing.ts")
    player.wait_for(r"jobs msg 10001 1 0", count=3)
    player.finish()
    osd = box.log("osd.log")
    kinds = [l for l in osd if l.split()[0] in ("add_volumebar", "sub_volumebar", "drawMute", "drawSymbol")]
    names = [l.split()[0] + (" " + l.split()[1] if l.startswith(("drawMute", "drawSymbol")) else "") for l in kinds]
    assert names[:6] == ["add_volumebar", "sub_volumebar", "drawMute 1", "drawMute 0", "drawSymbol 5",
                         "drawSymbol 6"], osd
    up, down = int(kinds[0].split()[1]), int(kinds[1].split()[1])
    assert down == max(min(up, 25) - 1, 0)
    assert "clearall" in osd
    today = datetime.date.today()
    log = box.host(f"/media/disk/log/{today:%Y%m%d}.log").read_text().splitlines()
    tails = [l[9:] for l in log]
    assert tails[0] == "- Starting log"
    assert "- /media/disk/clip.ts - starting Successfully." in tails
    assert "- /media/disk/clip.ts - end of video successfully at STOP button" in tails
    assert "- /media/disk/short.ts - end of video successfully" in tails
    assert tails[-1] == "- /media/disk/missing.ts - Fail."
