"""Pages laid out as the sample box's browser shows them at 1280x720, read
off the screen: a clearing break between blocks goes below the picture, a
table nested in a spanning cell keeps its words on one line, and a style
sheet's text-align places headings and paragraphs (also when its rules are
written with blanks around their values), a drop-down of one-character
options shows its value beside its button, sheets for another medium
leave the screen as it was and a table draws its sheet's background
colour."""
import subprocess

import pytest

from conftest import scaled
from test_page_road import count_colour
from test_page_text import ink_lines, magick_width, shown_ink_lines, shown_page

FACE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
PAGE_START = "<html><head>{head}</head><body bgcolor=#FFFFFF text=#000000>"
PAGE_END = "</body></html>\n"


def lines_of(signage, body, head="", picture=False):
    if picture:
        # A light picture: no dark ink of its own.
        path = signage.box.host("/setup/p.png")
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["/usr/bin/convert-im6.q16", "-size", "60x150", "xc:#99CCFF", str(path)],
                       check=True, timeout=scaled(30))
    return shown_ink_lines(signage, PAGE_START.format(head=head) + body + PAGE_END)


def test_a_clearing_break_between_blocks_goes_below_the_picture(signage):
    """'After the break' starts below the 150-pixel picture, whether the
    picture stands before the paragraph or in it; the paragraph before it
    stays beside the picture, at the top."""
    for picture in ("<img align=right src=p.png width=60 height=150><p>Paragraph beside the picture.</p>",
                    "<p><img align=right src=p.png width=60 height=150>Paragraph beside the picture.</p>",
                    "<img align=left src=p.png width=60 height=150><p>Paragraph beside the picture.</p>"):
        clear = "left" if "align=left" in picture else "all"
        lines = lines_of(signage, picture + f"<br clear={clear}><p>After the break</p>", picture=True)
        assert len(lines) == 2, (picture, lines)
        beside, after = lines
        assert beside[1] < 150, (picture, lines)
        assert after[1] >= 150, (picture, lines)


def test_a_table_in_a_spanning_cell_keeps_its_words_on_one_line(signage):
    """A table without cell spacing whose first row spans two columns with
    a nested table: "deep 1" is one line of its own width, above "a b"."""
    body = ("<table cellspacing=0><tr><td colspan=2><table><tr><td>deep 1</td></tr></table></td></tr>"
            "<tr><td>a</td><td>b</td></tr></table>")
    lines = lines_of(signage, body)
    assert len(lines) == 2, lines
    left, _, right, _, _ = lines[0]
    want = magick_width(FACE, "deep 1", 16)
    assert abs(right + 1 - left - want) <= max(2, want // 10), (lines, want)


def test_style_sheet_text_align_places_headings_and_paragraphs(signage):
    """H1 centred and a P aligned right by the page's style sheet: the
    heading's ink is centred on the screen, the paragraph's ends at its
    right edge; a P without a rule stays at the left."""
    head = "<style>h1 {text-align:center} p.r {text-align:right}</style>"
    lines = lines_of(signage, "<h1>Centred</h1><p class=r>Right</p><p>Left</p>", head=head)
    assert len(lines) == 3, lines
    (h_left, _, h_right, _, _), (r_left, _, r_right, _, _), (l_left, _, _, _, _) = lines
    assert abs((h_left + h_right) // 2 - 640) <= 8, lines
    assert r_right >= 1280 - 8 and r_left > 1000, lines
    assert l_left < 8, lines


def test_style_sheet_rules_written_with_blanks_align_as_written(signage):
    """The same alignments written as authors often write them, with blanks
    around the value and without the last ";", beside other properties
    written the same ways."""
    head = ("<style>h1 { text-align: center } p.r { color : #000000 ; text-align : right ; }"
            " p.c {text-align:center;}</style>")
    lines = lines_of(signage, "<h1>Centred</h1><p class=r>Right</p><p class=c>Middle</p>", head=head)
    assert len(lines) == 3, lines
    (h_left, _, h_right, _, _), (r_left, _, r_right, _, _), (c_left, _, c_right, _, _) = lines
    assert abs((h_left + h_right) // 2 - 640) <= 8, lines
    assert r_right >= 1280 - 8 and r_left > 1000, lines
    assert abs((c_left + c_right) // 2 - 640) <= 8, lines


def test_a_drop_down_of_one_character_options_shows_its_value(signage):
    """Two drop-downs of the same options, one showing "2" and one "3", below
    a link that takes the focus: the value stands left of the arrow button,
    so the two boxes differ there; were the button over the text, they would
    be the same pixels."""
    body = ("<a href=x.htm>link</a><br>"
            "<select name=a><option>1<option selected>2<option>3</select><br><br>"
            "<select name=b><option>1<option>2<option selected>3</select>")
    width, height, rgba = shown_page(signage, PAGE_START.format(head="") + body + PAGE_END)
    # The two boxes are the last two bands of dark ink (the blue link is none).
    boxes = ink_lines((width, height, rgba))[-2:]
    assert len(boxes) == 2, boxes
    (left, top, right, bottom, _), (left2, top2, right2, bottom2, _) = boxes
    assert (left, right, bottom - top) == (left2, right2, bottom2 - top2), boxes

    def row(y, x0, x1):
        return rgba[4 * (width * y + x0):4 * (width * y + x1)]

    # The button takes the box's right 18 columns; the value is left of it.
    text_right = right - 18
    assert text_right > left + 4, boxes
    differ = [y for y in range(bottom - top + 1)
              if row(top + y, left, text_right) != row(top2 + y, left, text_right)]
    assert differ, (boxes, "the value is not seen beside the button")


BLACK = (0, 0, 0)
GREEN = (0, 255, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
NAVY = (40, 40, 90)
TOP = (0, 0, 1280, 400)
BIG = "<font size=7>MMMMMMMM</font>"
SCREEN_RULE = "<style>b.s { color: #00ff00 }</style>"
# (name, head, sheet files beside the page, colours shown, colours not shown)
MEDIA = [
    ("print link", '<link rel="stylesheet" media="print" href="print.css">' + SCREEN_RULE,
     {"print.css": "b.p { color: #ff0000 }\nb.q { color: #ff0000 }\n"}, [GREEN, BLACK], [RED]),
    ("print style", '<style media="print">b.p { color: #ff0000 } b.q { color: #ff0000 }</style>' + SCREEN_RULE,
     {}, [GREEN, BLACK], [RED]),
    ("media print block of two rules",
     "<style>@media print { b.p { color: #ff0000 } b.q { color: #ff0000 } } b.s { color: #00ff00 }</style>",
     {}, [GREEN, BLACK], [RED]),
    ("media screen block", "<style>@media screen { b.p { color: #0000ff } b.q { color: #0000ff } }"
     " b.s { color: #00ff00 }</style>", {}, [GREEN, BLUE], [BLACK, RED]),
    ("link for the screen and print", '<link rel="stylesheet" media="screen, print" href="both.css">' + SCREEN_RULE,
     {"both.css": "b.p { color: #0000ff }\n"}, [GREEN, BLUE, BLACK], [RED]),
    ("media block for narrow screens", "<style>@media screen and (max-width: 600px) { b.p { color: #ff0000 }"
     " b.q { color: #ff0000 } } b.s { color: #00ff00 }</style>", {}, [GREEN, BLACK], [RED]),
    ("media block for wide screens", "<style>@media (min-width: 800px) { b.p { color: #0000ff }"
     " b.q { color: #0000ff } } b.s { color: #00ff00 }</style>", {}, [GREEN, BLUE], [BLACK, RED]),
]


@pytest.mark.parametrize("name,head,files,shown,hidden", MEDIA, ids=[m[0] for m in MEDIA])
def test_sheets_for_another_medium_leave_the_screen_as_it_was(signage, name, head, files, shown, hidden):
    """Three words in B elements, one coloured green by the page's own rule
    for every medium; a print sheet, or one for a screen narrower than the
    box's, would colour the other two red, a sheet for the box's screen blue
    (and one without a rule stays black)."""
    for file, text in files.items():
        path = signage.box.host("/setup/" + file)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    body = f"<b class=s>{BIG}</b><br><b class=p>{BIG}</b><br><b class=q>{BIG}</b>"
    shot = shown_page(signage, PAGE_START.format(head=head) + body + PAGE_END)
    for colour in shown:
        assert count_colour(shot, colour, TOP) >= 200, (name, colour)
    for colour in hidden:
        assert count_colour(shot, colour, TOP) == 0, (name, colour)


TWO_RED = "{ b.p { color: #ff0000 } b.q { color: #ff0000 } }"
# Block at-rules the box does not read: both rules inside are left out,
# whatever the condition, and the rule after the block applies.
AT_RULES = [(name, f"<style>{rule} {TWO_RED} b.s {{ color: #00ff00 }}</style>")
            for name, rule in [("supports", "@supports (display: grid)"),
                               ("supports not", "@supports not (display: grid)"),
                               ("layer", "@layer base"), ("page", "@page :first"),
                               ("keyframes", "@keyframes spin"), ("font-face", "@font-face")]]


@pytest.mark.parametrize("name,head", AT_RULES, ids=[a[0] for a in AT_RULES])
def test_block_at_rules_the_box_does_not_read_are_left_out_whole(signage, name, head):
    body = f"<b class=s>{BIG}</b><br><b class=p>{BIG}</b><br><b class=q>{BIG}</b>"
    shot = shown_page(signage, PAGE_START.format(head=head) + body + PAGE_END)
    for colour in (GREEN, BLACK):
        assert count_colour(shot, colour, TOP) >= 200, (name, colour)
    assert count_colour(shot, RED, TOP) == 0, name


TABLE = "<table {attrs} width=600 height=120 cellspacing=0 cellpadding=0><tr><td>&nbsp;</td></tr></table>"
# (name, head, the table's attributes)
TABLE_COLOURS = [
    ("sheet rgb", "<style>table.t1 { background-color: rgb(40,40,90) }</style>", "class=t1"),
    ("sheet hex", "<style>table.t1 { background-color: #28285a }</style>", "class=t1"),
    ("sheet shorthand", "<style>table.t1 { background: #28285a }</style>", "class=t1"),
    ("style attribute", "", 'style="background-color: #28285a"'),
    ("bgcolor", "", "bgcolor=#28285a"),
]


@pytest.mark.parametrize("name,head,attrs", TABLE_COLOURS, ids=[t[0] for t in TABLE_COLOURS])
def test_a_table_draws_its_background_colour(signage, name, head, attrs):
    """A 600x120 table with one empty cell: its colour fills most of it."""
    shot = shown_page(signage, PAGE_START.format(head=head) + TABLE.format(attrs=attrs) + PAGE_END)
    assert count_colour(shot, NAVY, TOP) >= 600 * 120 // 2, name
