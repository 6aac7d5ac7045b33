#!/usr/bin/python3
"""Debian's pyftpdlib on 127.0.0.1 for the media sync's tests and bench.

Serves --root read-only to the user "qjn" (password "qjn-pw") on a free
port, which it writes to --port-file once it listens. Like a real server
that has used up its own ports, it answers 425 to the PORT commands whose
numbers (1 for the session's first PORT) --refuse lists: for those it
connects to a closed port, so the server's own connect fails and it gives
its own "425 Can't connect to specified address.". Each command is logged
to --log. It stops on SIGTERM, and by itself after --lifetime seconds.
"""
import argparse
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log", default=os.devnull)
    ap.add_argument("--refuse", default="")
    ap.add_argument("--lifetime", type=float, default=3600)
    args = ap.parse_args()
    refuse = {int(n) for n in args.refuse.split(",") if n}
    ports = itertools.count(1)
    log = open(args.log, "a", buffering=1)

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log.write(("PASS ***" if cmd == "PASS" else line) + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_PORT(self, line):
            if next(ports) in refuse:
                low = closed_port()
                line = "127,0,0,1,%d,%d" % (low >> 8, low & 0xFF)
            return super().ftp_PORT(line)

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
