"""What page scripts may ask of the box in the real qjnbox: shell commands,
requests to other applications and folder listings only from the box's own
pages; elsewhere they are refused. Each script sends its answer to a
server on 127.0.0.1 as the query of a page address."""
import re
from urllib.parse import unquote

from conftest import SIGNAGE_SCREEN, Running, wait_until
from formserver import FormServer, server  # noqa: F401 (the fixture)


def browser_box(signage):
    signage.settings(boot_program="1")
    signage.browser_files()


def script_page(server, script):
    return (f"<html><body>page<script>var report = '{server.url('/r')}?';\n{script}\n</script>"
            "</body></html>\n")


def put_box_page(signage, box_path, markup):
    path = signage.box.host(box_path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(markup)
    return "file://" + box_path


def start(signage, url, apps=""):
    run = Running(signage.box, f"browser,invoke:{url}{apps}", config=SIGNAGE_SCREEN)
    run.wait_for("(?i)^" + re.escape(f"hyperLink {url}") + "$")
    return run


def report(server):
    assert wait_until(lambda: [p for p in server.paths() if p.startswith("/r?")], 20)
    path = [r[0].split()[1] for r in server.taken() if r[0].split()[1].startswith("/r?")][0]
    return unquote(path[3:])


def end(signage, run):
    signage.box.sendkey("POWER")
    run.wait_for(r"^quit browser$", timeout=20)
    assert run.finish(timeout=20) == 0


def test_an_http_page_gets_no_host_services(signage, server, tmp_path):
    browser_box(signage)
    marker = tmp_path / "made"
    server.put("/page.htm", script_page(
        server, f"var listing = typeof qjn_Get_Directory_Info;\n"
                f"try {{ zelTOOL.exec('touch {marker}'); }} catch (e) {{}}\n"
                "location.href = report + listing;"))
    run = start(signage, server.url("/page.htm"))
    assert report(server) == "undefined"
    run.wait_for("^refused on an untrusted page: zelTOOL$")
    assert not marker.exists()
    end(signage, run)


def test_a_box_page_command_is_logged_not_run(signage, server, tmp_path):
    browser_box(signage)
    marker = tmp_path / "made"
    url = put_box_page(signage, "/setup/script.htm", script_page(
        server, f"var made = zelTOOL.exec('touch {marker}');\n"
                "var slept = zelTOOL.exec('sleep 100000');\n"
                "location.href = report + made + ',' + slept;"))
    run = start(signage, url)
    # Neither command ran: the sleep held nothing, the file was not made.
    assert report(server) == "0,0"
    log = signage.box.host("/var/log/commands.log").read_text().splitlines()
    assert f"touch {marker}" in log and "sleep 100000" in log
    assert not marker.exists()
    end(signage, run)


def test_a_request_reaches_a_test_application(signage, server):
    browser_box(signage)
    url = put_box_page(signage, "/setup/script.htm", script_page(
        server, "zelTOOL.exec_vrq('1', 'testapp2', 'a');\n"
                "zelTOOL.exec_vrq('0', 'nobody', 'b');\n"
                "location.href = report + 'sent';"))
    run = start(signage, url, ",exec")
    run.wait_for(r"^testapp 2 exec msg 20006 a\|\(null\)\|\(null\)\|\(null\)$")
    # Nobody took the second: the browser shows again and goes on.
    assert report(server) == "sent"
    end(signage, run)


def test_a_folder_listing(signage, server, tmp_path):
    browser_box(signage)
    folder = signage.put("list/a.txt", "hello").parent
    (folder / "link").symlink_to("../list/a.txt")
    # A link out of the box root, to a folder of this machine.
    (tmp_path / "host-file").write_text("host")
    (folder.parent / "out").symlink_to(tmp_path)
    url = put_box_page(signage, "/setup/script.htm", script_page(
        server, "var rows = qjn_Get_Directory_Info('/media/disk/list');\n"
                "var up = qjn_Get_Directory_Info('/media/disk/list/..');\n"
                "var out = qjn_Get_Directory_Info('/media/disk/out');\n"
                "location.href = report + encodeURIComponent(rows.join('/') + '#' + up.length + '#' + out.length);"))
    run = start(signage, url)
    rows, up, out = report(server).split("#")
    rows = rows.split("/")
    assert rows[-1] == "" and up == "0" and out == "0"
    pairs = sorted(zip(rows[0:-1:2], rows[1:-1:2]))
    assert [p[0] for p in pairs] == ["DIR_NAME=..", "FILE_NAME=a.txt", "FILE_NAME=link"]
    # The link as a file of its own size, the length of its target.
    assert pairs[1][1] == "FILE_SIZE=5" and pairs[2][1] == "FILE_SIZE=13"
    assert pairs[0][1].startswith("FILE_SIZE=")
    end(signage, run)


def test_a_media_mirror_page_is_not_trusted(signage, server):
    browser_box(signage)
    signage.put("page.htm", script_page(server, "location.href = report + typeof zelTOOL;"))
    run = start(signage, "file:///media/disk/page.htm")
    assert report(server) == "undefined"
    end(signage, run)
