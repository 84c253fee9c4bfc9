"""A web server of the tests' own, on 127.0.0.1, that serves a folder with
what the README asks a host to send, and does what hosts do: redirect,
add a header of its own to every answer, and send every file compressed."""

import gzip
import io
import socket
import threading
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path


class Handler(SimpleHTTPRequestHandler):
    """Serves a folder, with the headers that the README asks a host for,
    and the server's redirects and headers of its own."""

    extensions_map = dict(SimpleHTTPRequestHandler.extensions_map, **{".webmanifest": "application/manifest+json"})

    def send_head(self):
        target = self.server.host.redirects.get(self.path.split("?")[0])
        if target is not None:
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        path = Path(self.translate_path(self.path))
        if path.is_dir() and self.path.split("?")[0].endswith("/"):
            path = path / "index.html"
        if not self.server.host.gzip or not path.is_file():
            return super().send_head()
        body = gzip.compress(path.read_bytes(), mtime=0)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(str(path)))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        for name, value in self.server.host.headers.items():
            self.send_header(name, value)
        name = self.path.split("?")[0].rsplit("/", 1)[-1]
        if name in ("", "index.html"):
            self.send_header("Cache-Control", "no-cache")
        if name == "sw.js":
            # Not kept at all, so that the browser's check for a new worker
            # never asks whether it changed since a date: a server that
            # compares dates answers no for an older release's worker.
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Security-Policy", "default-src 'none'; connect-src 'self'")
        super().end_headers()

    def log_message(self, *_):
        pass


class Server:
    """A web server on `address` (127.0.0.1 unless it says otherwise) for
    `folder`, which can be stopped and started again on the same port.
    `redirects` maps a path to the address that it is redirected to,
    `headers` are sent with every answer, and with `gzip` every file is sent
    compressed."""

    def __init__(self, folder, address="127.0.0.1"):
        self.folder = folder
        self.address = address
        self.redirects = {}
        self.headers = {}
        self.gzip = False
        with socket.socket() as probe:
            probe.bind((address, 0))
            self.port = probe.getsockname()[1]
        self.origin = f"http://{address}:{self.port}"
        self.server = None

    def start(self):
        server = ThreadingHTTPServer((self.address, self.port), partial(Handler, directory=str(self.folder)))
        server.daemon_threads = True
        server.host = self
        server.accepted = []
        accept = server.get_request

        def get_request():
            connection, address = accept()
            server.accepted.append(connection)
            return connection, address

        server.get_request = get_request
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.server = server

    def stop(self):
        """Stops serving, and closes the connections that it took too, which
        a browser may keep open for later."""
        self.server.shutdown()
        for connection in self.server.accepted:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()
        self.server.server_close()
        self.server = None
