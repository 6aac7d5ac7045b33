"""The control-server client of the real qjnbox against a fake control server
on 127.0.0.1: login, reconnection, the clock, the settings text, the media
sync's answer, the reboot and the end of the client. The client, the
media sync and the stand-in player are started as test applications
(QJNBOX_TEST_APPS)."""
import os
import queue
import re
import signal
import socket
import threading
import time

import pytest

from conftest import Deadline, Running, free_port, wait_until

APPS = "mangclient,signage_player,signage_sync_media_files"
HEADLESS = ("[screen]\nvisible=0\nwidth=640\nheight=480\n"
            "[system]\nflash=\"0\"\nsetup_file=\"setup_value.ini\"\n")
MAC = "00:1a:2b:3c:4d:5e"
IP = "198.51.100.7"
PLAYER_NAME = "lobby-screen-north-1"  # 20 characters: sent as its first 15
PASSWORD = "s3cret"
GROUP = "hall-a"
# A settings text's command word, and the box's two answers to it.
SAVE = "SAVE_MACID_SETTING "
SAVED = b"Update Setting Successfully"
REFUSED = b"Failed to Update Setting"
# The box's 5 s pause (before it calls the server again, and the rest window
# of a settings text) shortened for the tests: the same steps in the same
# order, sooner. Still well above the pauses of 1 s at most that a text's
# rest must run on over.
PAUSE = 2


# The media sync runs too: its FTP server is a closed port on loopback.
FTP_PORT = free_port()


def settings_text(port, player_name=PLAYER_NAME, password=PASSWORD, group=GROUP):
    return ("[network]\nnetmode=\"3\"\n"
            f"[group]\nplayername=\"{player_name}\"\ngroup=\"{group}\"\npassword=\"{password}\"\n"
            f"[server]\nmagm_server=\"127.0.0.1\"\nmagm_server_port=\"{port}\"\n"
            f"[ftp]\nauto_sync=\"1\"\nftp_server=\"127.0.0.1\"\nftp_server_port=\"{FTP_PORT}\"\n")


def login_line(player_name=PLAYER_NAME[:15], password=PASSWORD, group=GROUP):
    return (f"PlayerName={player_name} Password={password} Group={group} "
            f"MACID=001A2B3C4D5E IPAddr={IP}\0").encode()


class Connection:
    """One connection of the box to the fake server."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""

    def send(self, data):
        self.sock.sendall(data.encode() if isinstance(data, str) else data)

    # A settings text without a NUL is answered once nothing more of it came
    # for the pause: the waits leave room for that on a busy machine.
    def receive(self, count, timeout=20):
        """Exactly `count` bytes; fails when they do not come in time."""
        deadline = Deadline(timeout)
        while len(self.pending) < count:
            left = deadline.left()
            assert left > 0, f"only {self.pending!r} of {count} bytes"
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            assert chunk, f"connection closed after {self.pending!r}"
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def receive_until_nul(self, timeout=20):
        deadline = Deadline(timeout)
        while b"\0" not in self.pending:
            left = deadline.left()
            assert left > 0, f"no NUL in {self.pending!r}"
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            assert chunk, f"connection closed after {self.pending!r}"
            self.pending += chunk
        end = self.pending.index(b"\0") + 1
        data, self.pending = self.pending[:end], self.pending[end:]
        return data

    def closed_by_box(self, timeout=10):
        """True once the box closed its side (all data before it is kept)."""
        deadline = Deadline(timeout)
        while deadline.left() > 0:
            self.sock.settimeout(max(0.01, deadline.left()))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                return True
            self.pending += chunk
        return False

    def close(self):
        self.sock.close()


class FakeControlServer:
    """Listens on 127.0.0.1 at `port` once started (0: at a port it binds
    itself, so none is taken from under it); every connection the box makes
    is queued for the test."""

    def __init__(self, port):
        self.port = port
        self.listener = None
        self.accepted = queue.Queue()
        self.thread = None

    def start(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", self.port))
        self.port = self.listener.getsockname()[1]
        self.listener.listen(4)
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.accepted.put(Connection(conn))

    def _accepted_within(self, seconds):
        """The next connection the box made within `seconds` (as many more
        as the machine is busy: a box held from its cores calls later), or
        None, with the deadline."""
        deadline = Deadline(seconds)
        while True:
            try:
                return self.accepted.get(timeout=max(0.01, min(deadline.left(), 0.5))), deadline
            except queue.Empty:
                if deadline.left() <= 0:
                    return None, deadline

    def connection(self, timeout=15):
        conn, deadline = self._accepted_within(timeout)
        if conn is None:
            raise AssertionError(f"the box did not connect within {deadline.waited():.0f} s")
        return conn

    def no_connection(self, seconds):
        """No connection came for `seconds`."""
        return self._accepted_within(seconds)[0] is None

    def stop(self):
        if self.listener:
            self.listener.close()


def run_box(box):
    """The box with the settings file it has."""
    return Running(box, APPS, config=HEADLESS, QJNBOX_MAC=MAC, QJNBOX_IP=IP, TZ="UTC",
                   QJNBOX_CONTROL_PAUSE_MS=PAUSE * 1000)


def start_box(box, port, **settings):
    box.write("setup_value.ini", settings_text(port, **settings))
    return run_box(box)


class ControlBox:
    """A test's box whose settings file names a fake control server on a
    free loopback port. After the test the box is ended (its end checked for
    sanitizer reports) and the server closed."""

    def __init__(self, box):
        self.box = box
        self.port = free_port()
        self.settings = box.work / "setup_value.ini"
        self.server = None
        self.run = None

    def start(self, server_class=FakeControlServer, server_up=True):
        """Writes the settings file and starts the box, the server first
        unless it is to come up later (at the port the box was given); the
        box's run and the server."""
        self.server = server_class(0 if server_up else self.port)
        if server_up:
            self.server.start()
            self.port = self.server.port
        self.run = start_box(self.box, self.port)
        return self.run, self.server

    def logged_in(self):
        """The box's first connection, its login checked."""
        conn = self.server.connection()
        assert conn.receive_until_nul() == login_line()
        return conn

    def restart(self):
        """The box ended and started again with the settings file it has."""
        self.end_box()
        self.run = run_box(self.box)
        return self.run

    def end_box(self):
        if self.run:
            if self.run.proc.poll() is None:
                self.run.proc.send_signal(signal.SIGTERM)
            self.run.finish()

    def close(self):
        try:
            self.end_box()
        finally:
            if self.server:
                self.server.stop()


@pytest.fixture
def control(box):
    made = ControlBox(box)
    try:
        yield made
    finally:
        made.close()


def stat(conn, run, when):
    """Sends a STAT and takes its answer, the status line."""
    conn.send(f"STAT {when}")
    return conn.receive_until_nul()


def commands(box):
    return box.log("commands.log")


def received(run, word, count=1):
    run.wait_for(rf"received command from QjServer is {word}$", count=count)


def test_login_after_the_server_comes_up_late_then_reconnect_and_quit(box, control):
    run, server = control.start(server_up=False)
    port = control.port
    run.wait_for(r"^Stat to connect QJserver\.\.\.$")
    # The server is down for the first attempts: three of them, a pause apart.
    time.sleep(2.5 * PAUSE)
    server.start()
    conn = server.connection(timeout=15)
    assert conn.receive_until_nul() == login_line()
    run.wait_for(r"^Already connect QJserver\.\.\.$")

    # The clock state was spoilt by the failed attempts: the clock moves,
    # the hardware clock is never written.
    assert stat(conn, run, "2009,12,31,23,59,58,") == login_line()
    run.wait_for(r"^Thu Dec 31 23:59:58 2009$")
    assert stat(conn, run, "2010,1,1,0,0,5,") == login_line()
    run.wait_for(r"^Fri Jan  1 00:00:05 2010$")
    assert "hwclock -w" not in commands(box)
    # Diagnostics never show the password.
    assert any(f"Password=*** Group={GROUP}" in l for l in run.lines)
    assert not any(PASSWORD in l for l in run.lines)

    # A new player name reaches the status line at once, but later
    # logins keep the identity of the first.
    conn.send(SAVE + settings_text(port, player_name="renamed"))
    assert conn.receive(len(SAVED)) == SAVED
    assert stat(conn, run, "2010,1,1,0,0,9,") == login_line("renamed")

    # The server goes away: a new connection, the same login.
    conn.close()
    run.wait_for(r"^Start to Re-connect QJserver\.\.\.$")
    # Called again after a pause, as after a failed connect.
    again = server.connection(timeout=20)
    assert again.receive_until_nul() == login_line()
    run.wait_for(r"^Already Re-connect QJserver\.\.\.$")

    # QUIT ends the client for good.
    again.send("QUIT")
    assert again.closed_by_box()
    run.wait_for(r"^mangclient thread stop$")
    assert server.no_connection(1.5)
    assert "hwclock -w" not in commands(box)


def test_commands_of_a_server_that_is_up_at_boot(box, control):
    run, _ = control.start()
    port, settings = control.port, control.settings
    conn = control.logged_in()

    # STAT: a malformed time is answered and changes nothing; then the
    # first good one, within 5 s of the login, writes the hardware clock
    # once.
    assert stat(conn, run, "2011,2,30,1,2,3,") == login_line()
    assert stat(conn, run, "2011,3,4,5,6,7,") == login_line()
    assert stat(conn, run, "2011,3,4,5,6,9,") == login_line()
    run.wait_for(r"^Fri Mar  4 05:06:09 2011$")
    assert "STAT time not understood: the clock is left as it is" in run.lines
    assert not any("Mar  2 01:02:03 2011" in l for l in run.lines)
    assert commands(box).count("hwclock -w") == 1

    # QUERY: the file's text, ending in "\r\n".
    conn.send("QUERY")
    text = settings.read_bytes()
    assert text.endswith(b"\n") and not text.endswith(b"\r\n")
    assert conn.receive(len(text) + 2) == text + b"\r\n"

    # A "[network]" text replaces the file whole and is loaded.
    before = len(commands(box))
    new_text = settings_text(port, player_name="renamed", group="hall-b") + "\r\n"
    conn.send(SAVE + new_text)
    assert conn.receive(len(SAVED)) == SAVED
    assert settings.read_bytes() == new_text.encode()
    done = commands(box)[before:]
    assert done[0] == "mount -o remount,rw /" and done[-1] == "mount -o remount,ro /"
    assert stat(conn, run, "2011,3,4,5,6,10,") == login_line("renamed", PASSWORD, "hall-b")
    conn.send("QUERY")  # already ends in "\r\n": sent as it is
    assert conn.receive(len(new_text)) == new_text.encode()

    # Any other text is refused, writes nothing, and the settings are
    # still read again (here a change made behind the box's back).
    settings.write_text(settings_text(port, player_name="outside"))
    before = len(commands(box))
    conn.send(SAVE + "[video]\nresolution=\"1280x720\"\n")
    assert conn.receive(len(REFUSED)) == REFUSED
    assert commands(box)[before:] == []
    assert settings.read_bytes() == settings_text(port, player_name="outside").encode()
    assert stat(conn, run, "2011,3,4,5,6,11,") == login_line("outside")

    # The same save in two segments is saved whole.
    split_text = settings_text(port, player_name="split")
    whole = (SAVE + split_text).encode()
    conn.send(whole[:30])
    time.sleep(0.1)
    conn.send(whole[30:])
    assert conn.receive(len(SAVED)) == SAVED
    assert settings.read_bytes() == split_text.encode()
    assert stat(conn, run, "2011,3,4,5,6,12,") == login_line("split")

    # A write that fails is answered so, and the old file stays.
    new_file = box.work / "setup_value.ini_new"
    os.symlink("/dev/full", new_file)
    conn.send(SAVE + settings_text(port, player_name="lost"))
    assert conn.receive(len(REFUSED)) == REFUSED
    assert settings.read_bytes() == split_text.encode()
    assert not os.path.lexists(new_file)

    # An empty save gets no answer; neither do RELOAD and unknown texts.
    # Each block goes once the box has logged the one before (a save's
    # text runs on until the server pauses), so the count must first
    # hold the four saves above: their answers can beat their lines.
    received(run, "SAVE_MACID_SETTING", count=4)
    for block in (SAVE, "RELOAD", "HELLO there"):
        count = sum(1 for l in run.lines if "received command from QjServer" in l)
        conn.send(block)
        run.wait_for(r"received command from QjServer", count=count + 1)
    # QUERY without a settings file sends nothing.
    settings.unlink()
    conn.send("QUERY")
    received(run, "QUERY", count=3)
    # The next answer is the first thing the server gets.
    assert stat(conn, run, "2011,3,4,5,6,13,") == login_line("split")
    assert commands(box).count("hwclock -w") == 1

    # RETR starts the media sync, whose end sends "RETR_OK".
    conn.send("RETR")
    assert conn.receive(8) == b"RETR_OK\0"
    # Its start-up run and the requested one both fail on the closed port.
    run.wait_for(r"^ftp fail$", count=2)

    # REST stops the player and reboots the box the way the power key does.
    assert "reboot" not in commands(box)
    conn.send("REST")
    assert run.finish(timeout=30) == 0
    out = run.lines
    assert "testapp 1 signage_player msg 1216 p1 0" in out
    assert out.index("stop all player") < out.index("call reboot")
    assert "mangclient thread stop" in out
    assert commands(box)[-1] == "reboot"
    assert conn.closed_by_box()


def send_in_pieces(conn, pieces, gap=0.02):
    for piece in pieces:
        conn.send(piece)
        time.sleep(gap)


def test_commands_are_read_from_the_byte_stream_however_they_are_split(control):
    """A table of framings: each sends its bytes as the server splits them
    and expects the answers and the settings file's bytes after it."""
    run, server = control.start()
    port, settings = control.port, control.settings
    first_text = settings_text(port)
    saved_text = settings_text(port, player_name="streamed", group="hall-c")
    cut_text = settings_text(port, player_name="cut-short")
    save = (SAVE + saved_text).encode()
    cut = (SAVE + cut_text).encode()[:60]
    closed_text = settings_text(port, player_name="then-closed")
    closed = (SAVE + closed_text).encode()
    stat_bytes = b"STAT 2012,5,6,7,8,9,"
    cases = [
        # name, pieces, the server closes its side after them, the answers,
        # the settings file afterwards
        ("a command split byte by byte", [stat_bytes[i:i + 1] for i in range(len(stat_bytes))], False,
         [login_line()], first_text),
        ("two commands in one segment", [b"QUERY\0STAT 2012,5,6,7,8,10,"], False,
         [first_text.encode() + b"\r\n", login_line()], first_text),
        # Words run together are one name, never two commands: no answer
        # comes before the next case's.
        ("two command words run together", [b"QUERYSTAT 2012,5,6,7,8,10,\0"], False, [], first_text),
        ("a command word over two segments, then one more", [b"RE", b"LOAD\nQUE", b"RY"], False,
         [first_text.encode() + b"\r\n"], first_text),
        # Nothing more can come after the close: a whole text is saved.
        ("a whole save then a close", [closed], True, [SAVED], closed_text),
        ("a save split over segments", [save[:25], save[25:100], save[100:]], False,
         [SAVED], saved_text),
        ("a save cut by a close", [cut], True, [REFUSED], saved_text),
    ]
    conn = control.logged_in()
    for name, pieces, close_after, answers, file_after in cases:
        send_in_pieces(conn, pieces)
        if close_after:
            conn.sock.shutdown(socket.SHUT_WR)
        for answer in answers:
            if answer.endswith(b"\0"):
                assert conn.receive_until_nul() == answer, name
            else:
                assert conn.receive(len(answer)) == answer, name
        assert settings.read_bytes() == file_after.encode(), name
        if close_after:
            # The box logs in again and is reachable as before.
            assert conn.closed_by_box(), name
            conn.close()
            conn = server.connection(timeout=15)
            assert conn.receive_until_nul() == login_line(), name
    run.wait_for(r"^settings text cut short by the server: not saved$")
    # Still served after the cut save, with the last whole save's settings.
    assert stat(conn, run, "2012,5,6,7,8,11,") == login_line("streamed", PASSWORD, "hall-c")
    assert settings.read_bytes() == saved_text.encode()


def test_a_save_paused_anywhere_is_saved_whole_or_refused_and_the_box_still_reaches_its_server(control):
    """A lossy link can hold a settings text back for a second or more. The
    box saves the text whole once its rest arrives, wherever the pause fell;
    a text whose rest never comes is refused and the stored file kept, so
    that after a restart the box still finds its control server."""
    run, server = control.start()
    port, settings = control.port, control.settings

    def cut_at(name, text):
        block = SAVE + text
        places = {
            "before its text": len(SAVE),
            "inside [network]": block.index("[network]") + 4,
            "before [group]": block.index("[group]"),
            "before [server]": block.index("[server]"),
            "before [ftp]": block.index("[ftp]"),
            "inside a row": block.index('magm_server_port="') + len('magm_server_port="') + 2,
            "inside the last row": block.index('ftp_server_port="') + len('ftp_server_port="') + 1,
        }
        at = places[name]
        return block[:at].encode(), block[at:].encode()

    names = ["before its text", "inside [network]", "before [group]", "before [server]",
             "before [ftp]", "inside a row", "inside the last row"]
    conn = control.logged_in()
    last = settings_text(port)
    for n, name in enumerate(names):
        text = settings_text(port, player_name=f"paused-{n}")
        first, rest = cut_at(name, text)
        conn.send(first)
        time.sleep(0.6)
        conn.send(rest)
        assert conn.receive(len(SAVED)) == SAVED, name
        assert settings.read_bytes() == text.encode(), name
        last = text
        assert stat(conn, run, f"2013,1,1,0,0,{n},") == login_line(f"paused-{n}"), name

    # The rest never comes: refused, the stored file kept as it was; the
    # rest arriving later is no command.
    first, rest = cut_at("before [server]", settings_text(port, player_name="never-whole"))
    conn.send(first)
    assert conn.receive(len(REFUSED), timeout=20) == REFUSED
    run.wait_for(r"^settings text unfinished when the server paused: not saved$")
    assert settings.read_bytes() == last.encode()
    conn.send(rest)
    received(run, "unknown")
    assert stat(conn, run, "2013,1,1,0,1,0,") == login_line(f"paused-{len(names) - 1}")
    assert settings.read_bytes() == last.encode()

    # A restart reads the stored file and reaches the control server again.
    control.restart()
    conn = server.connection(timeout=20)
    assert conn.receive_until_nul() == login_line(f"paused-{len(names) - 1}")


def test_a_waiting_settings_text_ends_only_when_quiet_at_a_nul_or_at_the_next_command(control):
    """A settings text without a NUL may pause anywhere, also where it could
    end: it runs on while its rest comes within the rest window (the pause), so it
    is saved whole. A command word at the start of a line is never settings
    text: it ends the waiting text at once (saved whole if complete, that is
    holding every row the stored file holds, refused otherwise, the file
    untouched) and is then handled as its own command."""
    run, _ = control.start()
    port, settings = control.port, control.settings

    # Rows the stored file does not hold at first: once saved, every later
    # text carries them too.
    grown = "[video]\nresolution=\"1280x720\"\n; saved by the server\n"

    def text(name):
        return settings_text(port, player_name=name) + grown

    def save(name):
        return SAVE + text(name)

    def cut(block, before):
        at = block.index(before)
        return [(block[:at], 1.0), (block[at:], 0)]

    half = cut(save("half"), "[server]")[0]
    cases = [
        # name, (bytes, pause after) in order, the answers, the file's text
        # afterwards ("" unchanged)
        ("paused before rows the box does not hold yet", cut(save("grown"), "[video]"), [SAVED], text("grown")),
        ("paused before a trailing comment", cut(save("noted"), "; saved"), [SAVED], text("noted")),
        ("a second save while the first waits for its rest", [half, (save("second"), 0)], [REFUSED, SAVED],
         text("second")),
        ("a STAT while the text waits for its rest", [half, ("STAT 2014,1,1,0,0,0,", 0)],
         [REFUSED, login_line("second")], ""),
        # The word at the segment's end could begin a row ("QUERYLOG="):
        # its line end, coming after the pause, tells it is the command.
        ("a whole text and a QUERY in one segment", [(save("queried") + "QUERY", PAUSE + 1), ("\r\n", 0)],
         [SAVED, "query"], text("queried")),
        ("a NUL ends a text at once", [(save("nul") + "\0", 0), ("STAT 2014,1,1,0,0,1,", 0)],
         [SAVED, login_line("nul")], text("nul")),
    ]
    conn = control.logged_in()
    for name, pieces, answers, file_after in cases:
        before = settings.read_bytes()
        for data, pause in pieces:
            conn.send(data)
            time.sleep(pause)
        for answer in answers:
            if answer == "query":
                answer = settings.read_bytes() + b"\r\n"
            if answer.endswith(b"\0"):
                assert conn.receive_until_nul() == answer, name
            else:
                assert conn.receive(len(answer)) == answer, name
        assert settings.read_bytes() == (file_after.encode() if file_after else before), name
    # Nothing of a text was ever taken for a command of its own.
    assert not any(re.search("received command from QjServer is unknown$", l) for l in run.lines)


def received_words(run):
    return [l.rsplit(" ", 1)[1] for l in run.lines if "received command from QjServer is " in l]


def test_rows_named_like_commands_are_settings_however_the_text_is_split(box, control):
    """Settings rows may begin with a command word ("RESTART_AT=",
    "STATUS_URL=", "RETRIES=", ...): each is saved with its whole text, never
    run, wherever the server split the text and with or without its NUL."""
    run, _ = control.start()
    port, settings = control.port, control.settings
    rows = ['RESTART_AT="03:00"', 'STATUS_URL="http://s/"', 'RETRIES="3"', 'QUERYLOG="1"',
            'RELOAD_EVERY="60"', 'QUIT_KEY = "F3"', 'SAVE_MACID_SETTING_AT="x"']

    def text(row):
        return settings_text(port) + f"[update]\n{row}\nupdateurl=\"http://u/\"\n"

    def splits(row):
        block = SAVE + text(row)
        at = block.index(row)
        name = len(row.split("=")[0].rstrip())
        places = [block.index("[update]"), at, at + 2, at + 4, at + name, len(block) - 1]
        return [(block[:p].encode(), block[p:].encode()) for p in places]

    cases = [(row, first, rest + b"\0") for row in rows for first, rest in splits(row)]
    # Without its NUL a text is answered once nothing more came for the pause.
    cases += [(row, *splits(row)[3]) for row in rows[:3]]
    conn = control.logged_in()
    for row, first, rest in cases:
        name = f"{row} split at {len(first)}"
        conn.send(first)
        time.sleep(0.3)
        conn.send(rest)
        assert conn.receive(len(SAVED)) == SAVED, name
        assert settings.read_bytes() == text(row).encode(), name
    # Every save was handled as one, and none of its rows as a command.
    received(run, "SAVE_MACID_SETTING", count=len(cases))
    assert set(received_words(run)) == {"SAVE_MACID_SETTING"}, received_words(run)
    assert stat(conn, run, "2016,1,1,0,0,0,") == login_line()
    assert "call reboot" not in run.lines and "reboot" not in commands(box)


def test_a_row_named_like_a_command_and_cut_or_long_is_never_that_command(box, control):
    """A settings text cut inside a row's name that begins with a command
    word ("RESTART_A" of "RESTART_AT") by the server's pause, by its close,
    or ended there by a NUL, and rows of such names of 254 to 300
    characters: the file is untouched (the text refused) or the whole text
    stored, success is answered only for what was stored, and no command is
    run."""
    run, server = control.start()
    port, settings = control.port, control.settings
    names = ["RESTART_A", "RETRIES", "QUERYLOG", "STATUS_U", "QUIT_K"]
    long_rows = [w + "X" * (n - len(w)) for w in ("STAT", "QUERY", "SAVE_MACID_SETTING", "RETR", "RELOAD",
                                                  "REST", "QUIT") for n in (254, 255, 300)]
    front = settings_text(port) + "[update]\n"
    unknown = 0
    conn = control.logged_in()
    stored = settings.read_bytes()
    # Ended by a NUL: the whole text, as sent, is stored.
    for name in names:
        conn.send(SAVE + front + name + "\0")
        assert conn.receive(len(SAVED)) == SAVED, name
        assert settings.read_bytes() == (front + name).encode(), name
    for row in long_rows:
        text = front + row + '="1"\nupdateurl="http://u/"\n'
        conn.send(SAVE + text + "\0")
        assert conn.receive(len(SAVED)) == SAVED, row[:20]
        assert settings.read_bytes() == text.encode(), row[:20]
    settings.write_bytes(stored)
    # Cut by a pause past the rest window: refused, the file untouched;
    # the rest, arriving later, is no command.
    for name in names:
        conn.send(SAVE + front + name)
        assert conn.receive(len(REFUSED), timeout=30) == REFUSED, name
        assert settings.read_bytes() == stored, name
        conn.send('T="03:00"\n\0')
        unknown += 1
        received(run, "unknown", count=unknown)
    # Cut by the server's close: refused, and the box logs in again.
    for name in names[:3]:
        conn.send(SAVE + front + name)
        conn.sock.shutdown(socket.SHUT_WR)
        assert conn.receive(len(REFUSED)) == REFUSED, name
        assert conn.closed_by_box(), name
        conn.close()
        conn = server.connection(timeout=30)
        assert conn.receive_until_nul() == login_line(), name
        assert settings.read_bytes() == stored, name
    assert stat(conn, run, "2016,1,1,0,0,0,") == login_line()
    received(run, "STAT")  # the box's output may come after its answer
    assert set(received_words(run)) == {"SAVE_MACID_SETTING", "unknown", "STAT"}, received_words(run)
    assert "call reboot" not in run.lines and "reboot" not in commands(box)
    assert not any("RETR_OK" in line for line in run.lines)


# Longer than the box's 5 s wait for a command (which no test shortens):
# a word held over it is still held.
STALL = 6


def test_a_pause_at_the_start_of_a_row_named_like_a_command_runs_nothing(box, control):
    """A settings text paused for longer than the rest window before a row
    named like a command, right after the command word of its name
    ("REST|ART_AT"), or at the line end above it, with "[update]" before or
    after "[ftp]": the text up to the pause is refused with the file
    untouched, or stored when it holds every row; its rest, a block of its
    own, runs no command, also when a second stall, longer than the box's
    wait for a command, cuts it right after the command word of the row it
    begins or of a later row ("QUIT|_KEY"); the box stays up and
    connected."""
    run, _ = control.start()
    port, settings = control.port, control.settings
    rows = [("RESTART_AT=\"03:00\"", "REST"), ("QUIT_KEY=\"F3\"", "QUIT"), ("RETRIES=\"3\"", "RETR"),
            ("QUERYLOG=\"1\"", "QUERY"), ("STATUS_URL=\"http://s/\"", "STAT"), ("RELOAD_EVERY=\"60\"", "RELOAD")]
    pauses = ["before the row", "after its command word", "at the line end above it"]

    def later(row):
        return rows[(rows.index(row) + 1) % len(rows)]

    def block(row, update_first):
        update = f"[update]\n{row[0]}\n{later(row)[0]}\nupdateurl=\"http://u/\"\n"
        ftp = "[ftp]\nauto_sync=\"0\"\n"
        base = settings_text(port).split("[ftp]")[0]
        return SAVE + base + (update + ftp if update_first else ftp + update)

    def cut(text, row, pause):
        at = text.index(row[0])
        # Where the pause falls, and where the text the box takes at it ends.
        return {"before the row": (at, at), "after its command word": (at + len(row[1]), at),
                "at the line end above it": (at - 1, at - 1)}[pause]

    def stall(text, row, second):
        """Where the second stall falls: right after a row's command word."""
        if second is None:
            return None
        stalled = row if second == "the row" else later(row)
        return text.index(stalled[0]) + len(stalled[1])

    # row, the first pause, "[update]" first, the second stall (None, after
    # the command word of "the row" that begins the rest, or of "a later row")
    cases = [(row, pause, n % 2 == 0, None) for n, row in enumerate(rows) for pause in pauses]
    cases += [(row, pauses[2 * (n % 2)], n % 2 == 1, "the row") for n, row in enumerate(rows)]
    cases += [(row, pauses[n % 3], n % 2 == 0, "a later row") for n, row in enumerate(rows)]
    conn = control.logged_in()
    stored = settings.read_bytes()
    for n, (row, pause, update_first, second) in enumerate(cases):
        name = (f"{row[0]}, a pause {pause}, " + ("[update] first" if update_first else "[ftp] first") +
                (f", a second stall after the command word of {second}" if second else ""))
        text = block(row, update_first)
        at, taken = cut(text, row, pause)
        conn.send(text[:at])
        # The box answers the text up to the pause once nothing more came
        # for its rest window: the pause is longer than that.
        answer = conn.receive(len(REFUSED), timeout=30)
        if answer == REFUSED:
            assert settings.read_bytes() == stored, name
        else:
            answer += conn.receive(len(SAVED) - len(REFUSED))
            assert answer == SAVED, name
            stored = text[len(SAVE):taken].encode()
            assert settings.read_bytes() == stored, name
        second_at = stall(text, row, second)
        if second_at is not None:
            conn.send(text[at:second_at])
            time.sleep(STALL)
            at = second_at
        conn.send(text[at:] + "\0")
        # Still up and connected, and nothing ran: the next answer is the
        # STAT's.
        assert stat(conn, run, f"2017,1,1,0,0,{n},") == login_line(), name
        assert settings.read_bytes() == stored, name
    # A command word inside a row's line, a stall before it and one after
    # it: the line a stall cut goes on up to its line end, whatever word
    # follows. The text up to the first stall ends inside a row: refused.
    inside = [("AUTO_QUIT=\"1\"", "QUIT"), ("on_error=REST", "REST")]
    for m, (row, word) in enumerate(inside):
        text = SAVE + settings_text(port).split("[ftp]")[0] + f"[update]\n{row}\n[ftp]\nauto_sync=\"0\"\n"
        at = text.index(row) + row.index(word)
        conn.send(text[:at])
        assert conn.receive(len(REFUSED), timeout=30) == REFUSED, row
        conn.send(word)
        time.sleep(STALL)
        conn.send(text[at + len(word):] + "\0")
        assert stat(conn, run, f"2017,1,1,0,1,{m},") == login_line(), row
        assert settings.read_bytes() == stored, row
    stats = len(cases) + len(inside)
    received(run, "STAT", count=stats)
    # No STAT but the test's own.
    assert received_words(run).count("STAT") == stats, received_words(run)
    assert set(received_words(run)) == {"SAVE_MACID_SETTING", "unknown", "STAT"}, received_words(run)
    assert "call reboot" not in run.lines and "reboot" not in commands(box)
    assert "mangclient thread stop" not in run.lines
    assert not any("RETR_OK" in line for line in run.lines)


def nul_answers(conn, count):
    return sorted(conn.receive_until_nul() for _ in range(count))


def test_a_bare_command_after_a_text_without_a_nul_runs_once_in_order(box, control):
    """After a settings text without a NUL (answered once the rest window
    passed), each bare command word runs once: when the server closes 0.5 s
    later, and when a STAT follows 1 s later, then before that STAT. So does
    a bare STAT followed by a STAT with no text before it. REST reboots and
    QUIT ends the client: nothing after them runs."""
    run, server = control.start()
    port, settings = control.port, control.settings
    words = ["QUERY", "RETR", "RELOAD", "STAT", "QUIT", "REST"]
    # word, a text before it, what follows it ("close" 0.5 s later, or a
    # "STAT" 1 s later)
    cases = [(word, True, then) for then in ("close", "STAT") for word in words]
    cases.append(("STAT", False, "STAT"))
    conn = control.logged_in()
    saves = 0
    for n, (word, text_first, then) in enumerate(cases):
        name = f"{word}{' after a text' if text_first else ''}, then {then}"
        if text_first:
            conn.send(SAVE + settings_text(port))
            assert conn.receive(len(SAVED), timeout=30) == SAVED, name
            saves += 1
            received(run, "SAVE_MACID_SETTING", count=saves)
        before = len(received_words(run))
        ends = word in ("QUIT", "REST")
        conn.send(word)
        if then == "close":
            time.sleep(0.5)
            conn.sock.shutdown(socket.SHUT_WR)
            expected = [word]
        else:
            time.sleep(1)
            conn.send(f"STAT 2024,5,6,7,8,{n},")
            expected = [word] if ends else [word, "STAT"]
        # Each once and in order.
        for k, w in enumerate(expected):
            received(run, w, count=received_words(run)[:before].count(w) + expected[:k + 1].count(w))
        if word == "QUERY":
            text = settings.read_bytes()
            assert conn.receive(len(text) + 2) == text + b"\r\n", name
        # The answers with a NUL: the STATs' status lines; the RETR_OK of
        # the sync RETR started may come before them or, once the server
        # closed, on the next connection.
        statuses = expected.count("STAT")
        if word == "RETR" and then == "STAT":
            assert nul_answers(conn, 2) == sorted([login_line(), b"RETR_OK\0"]), name
        else:
            assert nul_answers(conn, statuses) == [login_line()] * statuses, name
        if word == "REST":
            assert run.finish(timeout=30) == 0, name
            assert "call reboot" in run.lines and commands(box)[-1] == "reboot", name
        elif word == "QUIT":
            run.wait_for(r"^mangclient thread stop$")
            assert conn.closed_by_box(), name
            assert server.no_connection(1.5), name
        assert received_words(run)[before:] == expected, name
        if ends:
            conn.close()
            run = control.restart()
            conn = control.logged_in()
            saves = 0
        elif then == "close":
            assert conn.closed_by_box(), name
            conn.close()
            conn = server.connection(timeout=20)
            assert conn.receive_until_nul() == login_line(), name
            if word == "RETR":
                # The sync's answer, wherever it went, before the next case.
                run.wait_for(r"^ftp fail$", count=2)
                conn.closed_by_box(timeout=1)
                conn.pending = conn.pending.replace(b"RETR_OK\0", b"")


# The controller's commands and how each may be ended: alone in its send,
# with a NUL, with a line end.
COMMANDS = [("QUERY", "QUERY"), ("STAT", "STAT 2024,5,6,7,8,9,"), ("RETR", "RETR"), ("REST", "REST"),
            ("QUIT", "QUIT")]
ENDINGS = [("bare", ""), ("with a NUL", "\0"), ("with CRLF", "\r\n")]


def answered(box, run, conn, word, settings):
    """The answer `word` gets, or its effect, checked."""
    if word == "QUERY":
        text = settings.read_bytes()
        assert conn.receive(len(text) + 2, timeout=5) == text + b"\r\n"
    elif word == "STAT":
        assert conn.receive_until_nul(timeout=5) == login_line()
    elif word == "RETR":
        # The sync's run fails at once (its server is a closed port).
        assert conn.receive_until_nul(timeout=20) == b"RETR_OK\0"
    elif word == "REST":
        assert run.finish(timeout=30) == 0
        assert "call reboot" in run.lines and commands(box)[-1] == "reboot"
    elif word == "QUIT":
        run.wait_for(r"^mangclient thread stop$")
        assert conn.closed_by_box()


def test_a_command_after_a_settings_text_stored_whole_runs_at_once(box, control):
    """After a settings text without a NUL, stored whole and answered (its
    last row ending on a line end or not), the controller's next command
    runs at once, once, whether it comes alone, with a NUL or with CRLF:
    the text is over."""
    run, _ = control.start()
    port, settings = control.port, control.settings
    text = SAVE + settings_text(port)
    texts = [("a last line end", text), ("no last line end", text.rstrip("\n"))]
    conn = control.logged_in()
    saves = 0
    for text_name, sent_text in texts:
        for ending_name, ending in ENDINGS:
            for word, command in COMMANDS:
                name = f"{word} {ending_name} after a text with {text_name}"
                conn.send(sent_text)
                assert conn.receive(len(SAVED), timeout=30) == SAVED, name
                assert settings.read_text() == sent_text[len(SAVE):], name
                saves += 1
                received(run, "SAVE_MACID_SETTING", count=saves)
                before = received_words(run)
                conn.send(command + ending)
                # Run within 5 s, with no more bytes from the controller.
                run.wait_for(rf"received command from QjServer is {word}$", count=before.count(word) + 1, timeout=5)
                answered(box, run, conn, word, settings)
                assert received_words(run)[len(before):] == [word], name
                if word in ("REST", "QUIT"):
                    conn.close()
                    run = control.restart()
                    conn = control.logged_in()
                    saves = 0
    assert "unknown" not in received_words(run)


def test_a_controller_that_waits_for_its_answers_is_served_after_every_save(box, control):
    """A controller that waits for each answer: a stored text, QUERY, 10 s,
    QUERY, 10 s, STAT runs all three, each at once. After a text the
    server's pause cut short (refused), a bare command word on a line of its
    own may still begin a row and waits for what follows, at most 10 s; a
    retry of it runs both at once."""
    run, _ = control.start()
    port, settings = control.port, control.settings
    text = SAVE + settings_text(port).rstrip("\n")
    conn = control.logged_in()
    conn.send(text)
    assert conn.receive(len(SAVED), timeout=30) == SAVED
    received(run, "SAVE_MACID_SETTING")
    for n, (word, command) in enumerate([("QUERY", "QUERY"), ("QUERY", "QUERY"), ("STAT", "STAT 2024,5,6,7,8,9,")]):
        if n:
            time.sleep(10)
        count = received_words(run).count(word)
        conn.send(command)
        run.wait_for(rf"received command from QjServer is {word}$", count=count + 1, timeout=5)
        answered(box, run, conn, word, settings)
    assert received_words(run) == ["SAVE_MACID_SETTING", "QUERY", "QUERY", "STAT"]
    # A text cut short (its last row has no line end, rows are missing),
    # then a bare QUERY on a line of its own: it may begin a row, and runs
    # within 10 s with no more bytes; a retry of it runs both at once.
    stored = settings.read_bytes()
    cut = SAVE + settings_text(port).split("[ftp]")[0] + "[ftp]\nauto_sync=\"1"
    for retry in (False, True):
        conn.send(cut)
        assert conn.receive(len(REFUSED), timeout=30) == REFUSED
        assert settings.read_bytes() == stored
        received(run, "SAVE_MACID_SETTING", count=2 + retry)
        count = received_words(run).count("QUERY")
        conn.send("\nQUERY")
        if retry:
            time.sleep(1)
            conn.send("QUERY")
        run.wait_for(r"received command from QjServer is QUERY$", count=count + 1, timeout=5 if retry else 15)
        answered(box, run, conn, "QUERY", settings)
        if retry:
            run.wait_for(r"received command from QjServer is QUERY$", count=count + 2, timeout=5)
            answered(box, run, conn, "QUERY", settings)
    assert received_words(run)[4:] == ["SAVE_MACID_SETTING", "QUERY", "SAVE_MACID_SETTING", "QUERY", "QUERY"]
    assert stat(conn, run, "2024,5,6,7,8,10,") == login_line()


def test_a_settings_text_over_the_limit_is_refused_at_once_and_the_next_command_served(control):
    """A settings text holds at most 65,516 bytes. A longer one is refused
    as soon as it passes that, the file untouched; its rest is dropped up to
    its end (a NUL, or a line that is a command), and that command is
    served."""
    run, _ = control.start()
    port, settings = control.port, control.settings
    stored = settings_text(port)
    comments = "; a line the server keeps for its own\n"
    rows = 'RESTART_AT="03:00"\nRETRIES="3"\n'
    longest = SAVE + settings_text(port, player_name="longest")
    longest += ";" + "x" * (65516 + 19 - len(longest) - 2) + "\n"

    def too_long(filler):
        return SAVE + stored + filler * (80000 // len(filler))

    cases = [
        ("a STAT on the line after it", too_long(comments) + "STAT 2016,2,2,0,0,0,", login_line()),
        ("rows named like commands, a NUL, then a QUERY", too_long(rows) + "\0QUERY", stored.encode() + b"\r\n"),
    ]
    conn = control.logged_in()
    for name, sent, answer in cases:
        conn.send(sent)
        assert conn.receive(len(REFUSED)) == REFUSED, name
        if answer.endswith(b"\0"):
            assert conn.receive_until_nul() == answer, name
        else:
            assert conn.receive(len(answer)) == answer, name
        assert settings.read_bytes() == stored.encode(), name
    # The longest text there may be is saved.
    conn.send(longest + "\0")
    assert conn.receive(len(SAVED)) == SAVED
    assert settings.read_bytes() == longest[len(SAVE):].encode()
    assert len(settings.read_bytes()) == 65516
    assert set(received_words(run)) <= {"SAVE_MACID_SETTING", "STAT", "QUERY"}, received_words(run)
    assert "call reboot" not in run.lines


class ClosingServer(FakeControlServer):
    """Accepts and closes at once while `closing` is set; the times of every
    connection are kept."""

    def __init__(self, port):
        super().__init__(port)
        self.closing = True
        self.times = []
        self.closed = 0

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            if self.closing:
                conn.close()
                self.closed += 1
            else:
                self.accepted.put(Connection(conn))


def test_a_server_that_closes_at_once_is_called_again_after_a_growing_pause(control):
    run, server = control.start(ClosingServer)
    # The first two connections are closed at once: the box waits before
    # each new one, longer each time, and says so once per pause.
    assert wait_until(lambda: server.closed >= 2, 20)
    server.closing = False
    conn = server.connection(timeout=30)
    assert conn.receive_until_nul() == login_line()
    first, second, third = server.times[:3]
    assert second - first >= 0.8 * PAUSE, server.times[:10]
    assert third - second >= 1.6 * PAUSE, server.times[:10]
    assert server.closed == 2
    lines = [l for l in run.lines if l == "Start to Re-connect QJserver..."]
    assert len(lines) == 2, lines
    # A server that has served the box gets the first pause again.
    assert stat(conn, run, "2015,1,1,0,0,0,") == login_line()
    closed_at = time.monotonic()
    conn.close()
    again = server.connection(timeout=30)
    assert again.receive_until_nul() == login_line()
    # Not the four pauses it had grown to.
    assert 0.8 * PAUSE <= server.times[3] - closed_at < 3 * PAUSE, server.times
