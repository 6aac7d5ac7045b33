"""The media layer's start and end in the real qjnbox: DirectFB with the
platform's screen and video layers, the black start frames, the mixer start
on a machine without a sound card, and the end by a signal through the normal
shut-down."""
import signal

from conftest import VISIBLE, Running


def test_media_start_finds_the_video_layers_and_blanks_them(box):
    box_run = Running(box, "quit:1500")
    assert box_run.finish() == 0
    out = box_run.lines
    assert "Setting PIP layer to 2" in out
    assert "Setting Video layer to 3" in out
    # This machine has no sound card: the mixer start fails and the box goes on.
    assert any("Mixer attach default error:" in line and "Error starting sound implementation" in line
               for line in out), "\n".join(out)
    layers = box.log("layers.log")
    for renderer_layer in (0, 1):
        assert f"renderer SubmitVideoFrame {renderer_layer} 720x576 black" in layers
        assert f"renderer BlankOutput {renderer_layer} 1" in layers
    assert layers.index("layer 3 SetOpacity 0") < layers.index("layer 2 SetOpacity 0")
    # The start-up volume reaches the mixer's record even without a mixer.
    assert box.log("device.log")[0] == "volume 80"
    assert not box.host("/dev/mem").exists()
    # Ended in order: fonts and DirectFB released.
    assert out.count("Releasing font ...") == 3
    assert "Releasing DirectFB Interface..." in out


def test_a_signal_ends_the_box_through_its_normal_shut_down(box):
    for sig in (signal.SIGTERM, signal.SIGINT):
        box_run = Running(box, "idle")
        box_run.wait_for(r"testapp 0 idle")
        box_run.wait_for(r"Setting Video layer to 3")
        box_run.proc.send_signal(sig)
        assert box_run.finish() == 0
        out = box_run.lines
        assert f"Stopping Command Loop ... (signal {int(sig)})" in out
        assert "testapp 0 idle got zelMSG_EXIT 1216" in out
        assert "Releasing DirectFB Interface..." in out


def test_without_the_osd_font_the_media_start_ends_the_process(box):
    box.host("/opt/nxp/share/tvHostApp/font/decker.ttf").unlink()
    box.write("config.ini", VISIBLE)
    rc, out, err = box.run(timeout=30, env=box.env(QJNBOX_TEST_APPS="quit:1000"))
    assert rc != 0
    assert "src/gfx_osd <" in err
    assert "CreateFont" in err
