"""Page text as the sample box's browser draws it at 1280x720, measured on
the screen against ImageMagick's rendering of the same words in the same
faces at the same pixel size: plain text at its own proportions, bold text
bold, italic text readable."""
import re
import subprocess
from pathlib import Path

import pytest

from conftest import SIGNAGE_SCREEN, Running, scaled

FACES = Path("/usr/share/fonts/truetype/liberation2")
WORDS = "Readable page words"
# Level 3, the default, is 16 pixels high; H1 is level 6.
SIZES = {"plain": 16, "bold": 16, "italic": 16, "bold heading": 28}
PAGE = ("<html><body bgcolor=#FFFFFF text=#000000>"
        f"<p>{WORDS}</p><p><b>{WORDS}</b></p><p><em>{WORDS}</em></p><h1>{WORDS}</h1>"
        "</body></html>\n")


def face_file(name):
    return FACES / {"plain": "LiberationSans-Regular.ttf", "italic": "LiberationSans-Italic.ttf"}.get(
        name, "LiberationSans-Bold.ttf")


def magick_width(face, text, size):
    """ImageMagick's ink width of the text in that face at that pixel size."""
    out = subprocess.run(["/usr/bin/convert-im6.q16", "-background", "white", "-fill", "black",
                          "-font", str(face), "-pointsize", str(size), "-density", "72",
                          f"label:{text}", "-trim", "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True, timeout=scaled(30)).stdout
    return int(out)


def ink_lines(shot, rows=400):
    """The dark ink of a white page in its top rows, line by line: (left,
    top, right, bottom, pixel count) for each band of rows holding ink."""
    width, height, rgba = shot
    lines, current = [], None
    for y in range(min(rows, height)):
        row = rgba[4 * width * y:4 * width * (y + 1)]
        xs = [x for x in range(width) if row[4 * x] < 128 and row[4 * x + 1] < 128 and row[4 * x + 2] < 128]
        if xs:
            if current is None:
                current = [min(xs), y, max(xs), y, 0]
            current[0] = min(current[0], min(xs))
            current[2] = max(current[2], max(xs))
            current[3] = y
            current[4] += len(xs)
        elif current is not None:
            lines.append(tuple(current))
            current = None
    if current is not None:
        lines.append(tuple(current))
    return lines


def shown_ink_lines(signage, page):
    """The ink lines of the page as the sample box's browser shows it."""
    return ink_lines(shown_page(signage, page))


def shown_page(signage, page):
    """The screen (width, height, RGBA bytes) once the sample box's browser
    has shown the page."""
    signage.settings(boot_program="1")
    signage.browser_files()
    path = signage.box.host("/setup/text.htm")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(page)
    url = "file:///setup/text.htm"
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    try:
        run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
        run.wait_for(r"^trace \d+ blit \d+$", timeout=20)
        run.wait_for(r"^trace pending 0$", timeout=20)
        shot = signage.box.screenshot(osd=False)
    finally:
        signage.box.sendkey("POWER")
        run.wait_for(r"^quit browser$", timeout=20)
        assert run.finish(timeout=20) == 0
    return shot


@pytest.fixture
def page_lines(signage):
    lines = shown_ink_lines(signage, PAGE)
    assert len(lines) == len(SIZES), lines
    return dict(zip(SIZES, lines))


def test_page_text_reads_at_the_fonts_own_proportions(page_lines):
    """Each line's ink is as wide as ImageMagick draws the words in the
    matching Liberation Sans face (within 10 %); bold lines carry clearly
    more ink than the plain one, and italic text keeps about the plain
    text's ink (a slant that cuts glyphs off loses it)."""
    faults = []
    for name, size in SIZES.items():
        left, _, right, _, _ = page_lines[name]
        want = magick_width(face_file(name), WORDS, size)
        got = right + 1 - left
        if abs(got - want) > want // 10:
            faults.append(f"{name}: ink {got} wide, ImageMagick {want}")
    plain, bold, italic = (page_lines[n][4] for n in ("plain", "bold", "italic"))
    if bold < plain * 13 // 10:
        faults.append(f"bold ink {bold} pixels against plain {plain}")
    if abs(italic - plain) > plain * 15 // 100:
        faults.append(f"italic ink {italic} pixels against plain {plain}")
    assert not faults, faults


def test_a_blank_between_two_elements_shows_as_a_word_space(signage):
    """The same two words in bold and italic, once with a blank between the
    elements and once without: the line with the blank is wider by about a
    blank of the face (4 to 5 pixels at 16), not run together."""
    page = ("<html><body bgcolor=#FFFFFF text=#000000>"
            "<p><b>bold</b> <i>italic</i></p><p><b>bold</b><i>italic</i></p>"
            "</body></html>\n")
    lines = shown_ink_lines(signage, page)
    assert len(lines) == 2, lines
    (spaced_left, _, spaced_right, _, _), (tight_left, _, tight_right, _, _) = lines
    gap = (spaced_right - spaced_left) - (tight_right - tight_left)
    assert 3 <= gap <= 8, (gap, lines)


def test_named_references_beyond_latin1_show_as_their_numbers_do(signage):
    """A headline with HTML 4 names beyond Latin-1 (each a "?" on this 8-bit
    page, as their numeric forms are) draws the same ink as the line written
    with the numbers, not the names as typed."""
    page = ("<html><body bgcolor=#FFFFFF text=#000000>"
            "<p>Tram line &mdash; 10:42 &euro;5&hellip; it&rsquo;s &Omega;&sum;</p>"
            "<p>Tram line &#8212; 10:42 &#8364;5&#8230; it&#8217;s &#937;&#8721;</p>"
            "</body></html>\n")
    lines = shown_ink_lines(signage, page)
    assert len(lines) == 2, lines
    (named_left, _, named_right, _, named_ink), (number_left, _, number_right, _, number_ink) = lines
    assert (named_left, named_right, named_ink) == (number_left, number_right, number_ink), lines
