"""The box starts on the sample box and ends cleanly when an application
shuts it down."""
import shutil

from conftest import SOURCE_DIR


def test_sample_box_boots_visible_and_exits_cleanly(box):
    for f in (SOURCE_DIR / "box").iterdir():
        if f.is_file() and f.suffix in (".ini", ".txt", ".bmp"):
            shutil.copy(f, box.work / f.name)
    # A test application shuts the box down after one second.
    rc, out, err = box.run(timeout=60, env=box.env(QJNBOX_TEST_APPS="quit:1000"))
    assert rc == 0, out + err
    assert "ERROR: AddressSanitizer" not in err
    assert "testapp 0 quit got zelMSG_EXIT 1216" in out
