"""The screen as people see it: the frame-buffer file the box draws into,
read back with tools/fbshot."""
import os

from conftest import SOURCE_DIR

SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def visible_box(box, apps):
    box.write("config.ini", "[screen]\nwidth=1024\nheight=768\nvisible=1\n"
              "[system]\nsetup_file=\"setup.ini\"\n[font]\noutline=\"arial.ttf\"\n")
    # The stored resolution decides the frame-buffer size.
    box.write("setup.ini", "[video]\nresolution=\"800x600\"\n")
    os.symlink(SANS, box.work / "arial.ttf")
    for name in ("radiobtn.bmp", "checkbtn.bmp"):
        (box.work / name).write_bytes((SOURCE_DIR / "box" / name).read_bytes())
    box.host("/dev/input/protocol").parent.mkdir(parents=True, exist_ok=True)
    box.host("/dev/input/protocol").touch()
    rc, out, err = box.run(timeout=60, env=box.env(QJNBOX_TEST_APPS=apps))
    assert rc == 0, out + err
    assert "ERROR: AddressSanitizer" not in err
    return out


def pixels(rgba):
    return {bytes(rgba[i:i + 4]) for i in range(0, len(rgba), 4)}


def test_visible_box_starts_on_a_black_800x600_frame_buffer(box):
    out = visible_box(box, "quit:1000")
    assert "800x600, 32bpp, pitch is 3200" in out
    assert box.host("/dev/fb0").stat().st_size == 800 * 600 * 4
    width, height, rgba = box.screenshot()
    assert (width, height) == (800, 600)
    assert pixels(rgba) == {b"\x00\x00\x00\xff"}


def test_application_view_appears_at_its_rectangle(box):
    out = visible_box(box, "paint,quit:2000")
    assert "testapp 0 paint painted" in out
    # The view (100, 100, 299, 199) filled with 0x00336699: red 0x99, green 0x66, blue 0x33.
    width, height, rgba = box.screenshot((100, 100, 200, 100))
    assert (width, height) == (200, 100)
    assert pixels(rgba) == {b"\x99\x66\x33\xff"}
    # Around it the screen stays black.
    for rect in ((99, 100, 1, 100), (300, 100, 1, 100), (100, 99, 200, 1), (100, 200, 200, 1)):
        assert pixels(box.screenshot(rect)[2]) == {b"\x00\x00\x00\xff"}, rect
