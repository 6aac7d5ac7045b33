"""Forms on pages in Latin-1 and UTF-8 in the real qjnbox: a quoted value
that ends in an accented letter or the euro sign closes at its quote, so
that field and the ones after it go out with their own values, as a server
on 127.0.0.1 receives them."""
import re

import pytest

from conftest import SIGNAGE_SCREEN, Running, wait_until
from formserver import server  # noqa: F401 (the fixture)

UTF8 = '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'

# (name, page bytes, its Content-Type, the request line the submit button
# sends)
ROWS = [
    ("latin-1 value ending in an accented letter",
     ('<html><body><form action="/s"><input type="hidden" name="h" value="caf\u00e9">'
      '<input type="hidden" name="k" value="2"><input type="submit" value="Send"></form>'
      '</body></html>\n').encode("latin-1"), "text/html",
     "GET /s?h=caf%E9&k=2 HTTP/1.0"),
    ("utf-8 value ending in the euro sign",
     (f'<html><head>{UTF8}</head><body><form action="/s"><input type="hidden" name="p" value="5 \u20ac">'
      '<input type="hidden" name="q" value="r"><input type="submit" value="Send"></form>'
      '</body></html>\n').encode("utf-8"), "text/html; charset=utf-8",
     "GET /s?p=5+%E2%82%AC&q=r HTTP/1.0"),
]


@pytest.mark.parametrize("name,page,content_type,line", ROWS, ids=[r[0] for r in ROWS])
def test_fields_after_an_accented_value_keep_their_own_values(signage, server, name, page, content_type, line):
    signage.settings(boot_program="1")
    signage.browser_files()
    server.put("/form.htm", page, content_type)
    url = server.url("/form.htm")
    run = Running(signage.box, f"browser,invoke:{url}", config=SIGNAGE_SCREEN, QJNBOX_TRACE="1")
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
    run.wait_for(r"^trace \d+ blit \d+$", timeout=20)
    signage.box.sendkey("OK")
    assert wait_until(lambda: [r for r in server.taken() if r[0].split()[1].startswith("/s")], 20), server.paths()
    got = [r for r in server.taken() if r[0].split()[1].startswith("/s")][0]
    assert got[0] == line
    run.wait_for(r"^trace pending 0$", timeout=20)
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=20) == 0
