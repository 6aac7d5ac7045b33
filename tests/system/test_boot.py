"""The box starts on a bare box and on the sample box and ends cleanly."""
import shutil

from conftest import SOURCE_DIR


def test_sample_box_boots_headless_and_exits_cleanly(box):
    for f in (SOURCE_DIR / "box").iterdir():
        if f.is_file() and f.suffix in (".ini", ".txt", ".bmp"):
            shutil.copy(f, box.work / f.name)
    rc, out, err = box.run(timeout=60)
    assert rc == 0, out + err
    assert "ERROR: AddressSanitizer" not in err
