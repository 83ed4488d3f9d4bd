#!/usr/bin/python3
"""HTTPS server for the update tests, run by tests/peers/HttpsServer.

Usage: https_server.py PORT CERT KEY FOLDER EVENTS

Serves the files of FOLDER on 127.0.0.1:PORT by route:
  /files/NAME      200 with the whole file
  /slow/NAME       200 with the whole length announced, the body in small pieces with pauses
  /truncated/NAME  200 announcing more bytes than it sends, then the connection is closed
  /status/CODE     that status with a small HTML page
  /moved/NAME      302 to the same file over plain http
Each request and its end are appended to EVENTS, one line each: "GET /slow/x", then "sent /slow/x",
"closed /slow/x" (the client went away before the end) or "cut /truncated/x".
"""

import http.server
import os
import select
import socket
import ssl
import sys
import threading
import time

port, cert, key, folder, events = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
lock = threading.Lock()

SLOW_PIECE = 2048
SLOW_PAUSE = 0.05


def note(line):
    with lock:
        with open(events, "a") as out:
            out.write(line + "\n")


def client_gone(sock):
    """True when the client has closed its end: readable, and nothing or an error to read."""
    try:
        readable, _, _ = select.select([sock], [], [], 0)
        if not readable:
            return False
        return sock.recv(1) == b""
    except (OSError, ssl.SSLError):
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def send_head(self, code, length, content_type="application/zip"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def do_GET(self):
        note("GET " + self.path)
        route, _, name = self.path.lstrip("/").partition("/")
        if route == "status":
            page = b"<html><body><h1>%s</h1></body></html>" % name.encode()
            self.send_head(int(name), len(page), "text/html")
            self.wfile.write(page)
            return
        if route == "moved":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/files/%s" % (port, name))
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        path = os.path.join(folder, os.path.basename(name))
        if not os.path.isfile(path):
            page = b"<html><body>Not Found</body></html>"
            self.send_head(404, len(page), "text/html")
            self.wfile.write(page)
            return
        with open(path, "rb") as f:
            body = f.read()
        if route == "files":
            self.send_head(200, len(body))
            self.wfile.write(body)
            note("sent " + self.path)
        elif route == "truncated":
            self.send_head(200, len(body) + 4096)
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            note("cut " + self.path)
        elif route == "slow":
            self.send_head(200, len(body))
            self.wfile.flush()
            for start in range(0, len(body), SLOW_PIECE):
                if client_gone(self.connection):
                    note("closed " + self.path)
                    return
                try:
                    self.wfile.write(body[start : start + SLOW_PIECE])
                    self.wfile.flush()
                except (OSError, ssl.SSLError):
                    note("closed " + self.path)
                    return
                time.sleep(SLOW_PAUSE)
            note("sent " + self.path)
        else:
            self.send_head(400, 0)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", port), Handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)

    # The handshake runs in the request's own thread, so a client that never shakes hands (the
    # starter's probe) holds up nobody.
    def finish_request(self, request, client_address):
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        try:
            super().finish_request(tls, client_address)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                tls.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            tls.close()

    def handle_error(self, request, client_address):
        pass


Server().serve_forever()
