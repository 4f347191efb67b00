#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A web server on the loopback range for the external-link tests and benchmark.

Prints one line, "PORT [TLS-PORT]", once it listens, then serves until standard input closes
(so it never outlives the test that started it). Every request is counted; GET /_hits answers
the counts as "METHOD PATH N" lines, the user agents seen, and the most requests answered
at once per listening address ("most-at-once ADDRESS N", plain pages only).

Paths:
  /ok, /page.html       200 (HTML with the ids "intro" and "a b")
  /moved                301 to /ok          /moved-twice   308 to /moved
  /found                302 to /ok          /loop          301 to itself
  /missing              404                 /gone          410
  /no-head              405 to HEAD, 200 to GET
  /busy                 429 with Retry-After: 1 the first time, then 200
  /flaky                503 the first time, then 200
  /slow                 200 after 3 s
  /reset                the connection dropped without an answer
  /forbidden            403
  anything else         200 (the benchmark's pages), after --latency milliseconds
"""

import argparse
import socket
import ssl
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGE = (b"<!DOCTYPE html><html><head><title>t</title></head><body>"
        b"<h1 id=\"intro\">Intro</h1><p><a name=\"a b\">x</a></p></body></html>")

lock = threading.Lock()
hits = {}
agents = set()
seen_once = set()
inflight = {}  # per listening address: requests being answered now, and the most at once
most_inflight = {}


def first_time(key):
    with lock:
        if key in seen_once:
            return False
        seen_once.add(key)
        return True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    latency = 0.0

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        path = self.path.split("?")[0]
        with lock:
            key = (self.command, path)
            hits[key] = hits.get(key, 0) + 1
            agents.add(self.headers.get("User-Agent", ""))
        if path == "/_hits":
            with lock:
                lines = ["%s %s %d" % (m, p, n) for (m, p), n in sorted(hits.items())]
                lines += ["agent %s" % a for a in sorted(agents)]
                lines += ["most-at-once %s %d" % (a, n) for a, n in sorted(most_inflight.items())]
            self.answer(200, ("\n".join(lines) + "\n").encode())
            return
        if path in ("/ok", "/page.html"):
            self.answer(200, PAGE)
        elif path == "/moved":
            self.answer(301, headers=[("Location", "/ok")])
        elif path == "/moved-twice":
            self.answer(308, headers=[("Location", "/moved")])
        elif path == "/found":
            self.answer(302, headers=[("Location", "/ok")])
        elif path == "/loop":
            self.answer(301, headers=[("Location", "/loop")])
        elif path == "/missing":
            self.answer(404, b"not here")
        elif path == "/gone":
            self.answer(410, b"gone")
        elif path == "/forbidden":
            self.answer(403, b"no")
        elif path == "/no-head":
            self.answer(405 if self.command == "HEAD" else 200, PAGE)
        elif path == "/busy":
            if first_time(("busy", self.command)):
                self.answer(429, headers=[("Retry-After", "1")])
            else:
                self.answer(200, PAGE)
        elif path == "/flaky":
            if first_time(("flaky", self.command)):
                self.answer(503)
            else:
                self.answer(200, PAGE)
        elif path == "/slow":
            time.sleep(3)
            self.answer(200, PAGE)
        elif path == "/reset":
            # SO_LINGER with a zero time: the close sends RST, not FIN.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
        else:
            address = self.server.server_address[0]
            with lock:
                inflight[address] = inflight.get(address, 0) + 1
                most_inflight[address] = max(most_inflight.get(address, 0), inflight[address])
            try:
                if self.latency:
                    time.sleep(self.latency)
                self.answer(200, PAGE)
            finally:
                with lock:
                    inflight[address] -= 1

    do_GET = do_HEAD = do_POST = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 256

    def handle_error(self, request, client_address):
        pass  # a client that hangs up early is no news


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1", help="addresses, comma-separated")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--latency", type=int, default=0, help="milliseconds per bench page")
    parser.add_argument("--cert", help="PEM certificate: also serve HTTPS with it")
    parser.add_argument("--key", help="its PEM key")
    args = parser.parse_args()
    Handler.latency = args.latency / 1000.0

    servers = []
    port = args.port
    for address in args.bind.split(","):
        server = Server((address, port), Handler)
        port = server.server_address[1]  # every address on the same port
        servers.append(server)
    line = str(port)
    if args.cert:
        tls = Server((args.bind.split(",")[0], 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
        line += " " + str(tls.server_address[1])
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(line, flush=True)
    sys.stdin.read()  # until the test closes its end


if __name__ == "__main__":
    main()
