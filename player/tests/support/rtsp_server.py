# GStreamer's RTSP server for the stream tests: serves a transport stream
# file, paced by its timestamps, as MPEG-TS over RTP (payload
# type 33) over TCP only, at rtsp://127.0.0.1:PORT/PATH. Prints "ready" once
# it listens and the name of every request it takes.
# Usage: /usr/bin/python3 rtsp_server.py PORT FILE PATH [live [SESSION_TIMEOUT]]
# With "live" FILE is not read: ffmpeg makes a live test picture and tone
# without end (MPEG-2 video on PID 256, MPEG audio on PID 257). SESSION_TIMEOUT
# sets the seconds a session lasts without word from its client (60 by
# default).
import ctypes
import signal
import socket
import subprocess
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

Gst.init(None)
port, ts_file, path = sys.argv[1], sys.argv[2], sys.argv[3]
session_timeout = int(sys.argv[5]) if len(sys.argv) > 5 else 0


def start_live_source():
    """ffmpeg making the live stream into a UDP port on 127.0.0.1; it ends
    with this process."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        udp_port = s.getsockname()[1]
    libc = ctypes.CDLL(None)
    subprocess.Popen(
        ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
         "-f", "lavfi", "-i", "sine", "-c:v", "mpeg2video", "-b:v", "300k", "-c:a", "mp2", "-b:a", "64k",
         "-f", "mpegts", "udp://127.0.0.1:%d?pkt_size=1316" % udp_port],
        stdin=subprocess.DEVNULL, preexec_fn=lambda: libc.prctl(1, signal.SIGKILL))
    return udp_port


server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(port)
factory = GstRtspServer.RTSPMediaFactory()
if len(sys.argv) > 4 and sys.argv[4] == "live":
    factory.set_launch(
        "( udpsrc address=127.0.0.1 port=%d caps=video/mpegts,systemstream=true "
        "! tsparse set-timestamps=true ! rtpmp2tpay name=pay0 pt=33 )" % start_live_source()
    )
else:
    factory.set_launch(
        '( filesrc location="%s" ! tsparse set-timestamps=true '
        "! rtpmp2tpay name=pay0 pt=33 )" % ts_file
    )
factory.set_shared(True)
factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)
server.get_mount_points().add_factory("/" + path, factory)


def on_request(name):
    def handler(client, context):
        print(name, flush=True)

    return handler


def on_session(client, session):
    session.set_timeout(session_timeout)


def on_client(srv, client):
    for name in ("options", "describe", "setup", "play", "pause", "teardown"):
        client.connect(name + "-request", on_request(name.upper()))
    if session_timeout:
        client.connect("new-session", on_session)


server.connect("client-connected", on_client)
if server.attach(None) == 0:
    sys.exit(1)
print("ready", flush=True)
GLib.MainLoop().run()
