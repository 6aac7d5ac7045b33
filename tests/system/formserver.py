"""A small HTTP server on 127.0.0.1 for the browser's form tests: it serves
the pages a test puts and records every request as it arrived (request line,
header lines in order with their spelling, body)."""
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest


class FormServer:
    def __init__(self):
        self.pages = {}
        self.types = {}
        self.requests = []
        self.lock = threading.Lock()
        owner = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def _answer(self):
                length = int(self.headers.get("Content-Length", "0") or 0)
                body = self.rfile.read(length) if length > 0 else b""
                with owner.lock:
                    owner.requests.append((self.requestline, list(self.headers.items()), body))
                path = self.path.split("?")[0]
                page = owner.pages.get(path, b"<html><body>answer</body></html>\n")
                self.send_response(200)
                self.send_header("Content-Type", owner.types.get(path, "text/html; charset=utf-8"))
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            do_GET = _answer
            do_POST = _answer

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def put(self, path, text, content_type="text/html; charset=utf-8"):
        self.pages[path] = text.encode() if isinstance(text, str) else text
        self.types[path] = content_type

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def taken(self):
        with self.lock:
            return list(self.requests)

    def paths(self):
        return [r[0].split()[1] for r in self.taken()]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def server():
    """A form server for one test."""
    made = FormServer()
    yield made
    made.stop()
