"""A page script that empties the element around a form while its table is
still being read, in the real qjnbox at 1280x720: the table's caption holds
a field of that form. Read with the page or with markup a later innerHTML
inserts, the page stays, the box goes on taking keys and POWER ends it in
its usual time."""
import pytest

from test_page_road import browser_box, end, open_page, web_server
from test_page_scripts import LINKS, script_page
from test_runaway_pages import keys_answer

EMPTIED = ("<div id=o><form action=f.cgi><table><caption><input type=hidden name=h></caption><tr><td>"
           "<script>document.getElementById('o').innerHTML='';</script>c</td></tr></table></form></div>")

PAGES = [
    # (name, page)
    ("while the page is read", f"<html><body>{LINKS}{EMPTIED}<p>after</p></body></html>\n"),
    # The inserted markup's own end tag of SCRIPT is split so that it does
    # not end the head's script.
    ("from a later innerHTML", script_page(
        "document.getElementById('host').innerHTML = \"" + EMPTIED.replace("</script>", "<\" + \"/script>") + "\";",
        f"{LINKS}<div id=host>x</div><p>after</p>")),
]


@pytest.mark.parametrize("name,page", PAGES, ids=[p[0] for p in PAGES])
def test_a_form_emptied_around_a_captioned_table_leaves_the_box_running(signage, name, page):
    browser_box(signage)
    web = web_server(signage)
    web.put("f.htm", page)
    web.start()
    run = open_page(signage, web.url("f.htm"))
    assert keys_answer(signage), name
    end(signage, run)
