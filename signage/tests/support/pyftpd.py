#!/usr/bin/python3
"""Debian's pyftpdlib on 127.0.0.1 for the media sync's tests and bench.

Serves --root read-only to the user "qjn" (password "qjn-pw") on a free
port, which it writes to --port-file once it listens. Like a real server
that has used up its own ports, it answers 425 to the PORT commands whose
numbers (1 for the session's first PORT) --refuse lists: for those it
connects to a closed port, so the server's own connect fails and it gives
its own "425 Can't connect to specified address.". With --cut NAME:BYTES the
first download of the file NAME (relative to --root) meets a read error
after BYTES bytes: the server closes the data connection and answers with
its own "426 ...; transfer aborted.", as when its disk fails mid-file; with
--replace NAME:PATH the file NAME is replaced at that moment by the bytes of
PATH, keeping its modification time. With --after-list NAME:PATH the file
NAME is replaced by the bytes of PATH (keeping its modification time) once
the listing of its folder has been sent, at the session's next command, as
an upload finishing in the middle of a sync; --no-size answers SIZE as a
server that knows only RFC 959 does. With --end NAME:BYTES the first download
of NAME after a REST ends after BYTES bytes as at the file's end, answered
with the server's own "226 Transfer complete.". Each command is logged to
--log. It stops on SIGTERM, and by itself after
--lifetime seconds.
"""
import argparse
import errno
import itertools
import logging
import os
import signal
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class FailingReader:
    """The served file, failing to read past `limit` bytes (or, with `eof`,
    ending there); `then` is called as it fails."""

    def __init__(self, f, limit, eof=False, then=None):
        self.f = f
        self.limit = limit
        self.eof = eof
        self.then = then

    def tell(self):
        return self.f.tell()

    def read(self, n):
        left = self.limit - self.f.tell()
        if left <= 0:
            if self.eof:
                return b""
            if self.then:
                self.then()
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        return self.f.read(min(n, left))


def pairs(text):
    """{real path below root: value} of "NAME:VALUE" (none when empty)."""
    name, _, value = text.rpartition(":")
    return (name, value) if name else None


def replace_keeping_time(path, source):
    st = os.stat(path)
    with open(source, "rb") as f:
        data = f.read()
    with open(path, "r+b") as f:
        f.write(data)
        f.truncate()
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log", default=os.devnull)
    ap.add_argument("--refuse", default="")
    ap.add_argument("--lifetime", type=float, default=3600)
    ap.add_argument("--cut", default="")
    ap.add_argument("--replace", default="")
    ap.add_argument("--end", default="")
    ap.add_argument("--after-list", default="")
    ap.add_argument("--no-size", action="store_true")
    args = ap.parse_args()

    def below_root(text):
        pair = pairs(text)
        return {os.path.realpath(os.path.join(args.root, pair[0])): pair[1]} if pair else {}

    cut = {k: int(v) for k, v in below_root(args.cut).items()}
    replace = below_root(args.replace)
    end = {k: int(v) for k, v in below_root(args.end).items()}
    after_list = below_root(args.after_list)
    listed = set()
    refuse = {int(n) for n in args.refuse.split(",") if n}
    ports = itertools.count(1)
    log = open(args.log, "a", buffering=1)

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log.write(("PASS ***" if cmd == "PASS" else line) + "\n")
            for path in [p for p in after_list if os.path.dirname(p) in listed]:
                replace_keeping_time(path, after_list.pop(path))
            return super().pre_process_command(line, cmd, arg)

        def ftp_LIST(self, path):
            listed.add(os.path.realpath(path))
            return super().ftp_LIST(path)

        def ftp_SIZE(self, path):
            if args.no_size:
                return self.respond("502 Command not implemented.")
            return super().ftp_SIZE(path)

        def ftp_PORT(self, line):
            if next(ports) in refuse:
                low = closed_port()
                line = "127,0,0,1,%d,%d" % (low >> 8, low & 0xFF)
            return super().ftp_PORT(line)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            path = os.path.realpath(file.name) if cmd == "RETR" and file else None
            limit = cut.pop(path, None) if path else None
            resumed = path and file.tell() > 0 and path in end
            if limit is not None:
                # Read through the producer, where the failure comes.
                self.use_sendfile = False
                source = replace.pop(path, None)
                data.file = FailingReader(data.file, limit,
                                          then=(lambda: replace_keeping_time(path, source)) if source else None)
            elif resumed:
                self.use_sendfile = False
                data.file = FailingReader(data.file, file.tell() + end.pop(path), eof=True)
            return super().push_dtp_data(data, isproducer, file, cmd)

    auth = DummyAuthorizer()
    auth.add_user("qjn", "qjn-pw", args.root, perm="elr")
    Handler.authorizer = auth
    Handler.permit_foreign_addresses = False
    logging.basicConfig(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", 0), Handler)
    server.max_cons = 16
    port = server.socket.getsockname()[1]
    tmp = args.port_file + ".new"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, args.port_file)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all())
    threading.Timer(args.lifetime, lambda: os.kill(os.getpid(), signal.SIGTERM)).start()
    try:
        server.serve_forever(handle_exit=False)
    except Exception:
        pass
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
