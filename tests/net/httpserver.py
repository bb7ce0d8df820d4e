#!/usr/bin/python3
"""HTTP/1.1 test server for the HTTP client's tests.

Listens on 127.0.0.1 on a free port, prints "PORT <n>" and serves with keep-alive
until its standard input closes or LIFETIME seconds pass. Nothing but the loopback
address is ever used.

  /echo...            200, body: "conn <n>" (the TCP connection's number), the
                      request line and the header lines exactly as received, a blank
                      line and the request body
  /status/<code>      that status with the body "status <code>"
  /redirect?code=C&to=URL   status C to URL (URL percent-encoded)
  /loop               302 to itself
  /ct?v=VALUE         body "caf\xc3\xa9" with Content-Type VALUE (none when empty)
  /chunked            a chunked body of ten lines
  /bytes?n=N          N bytes, byte i = i % 251 (&chunked=1: in chunks, no length)
  /page10k            10,000 bytes of HTML
  /seen               the paths requested so far, one a line
  /bad/<kind>         malformed responses: status, short, long, chunking, headers,
                      stall
"""
import http.server
import itertools
import sys
import threading
import os
import socket
import time
import urllib.parse

LIFETIME = 300

conn_numbers = itertools.count(1)
seen = []
seen_lock = threading.Lock()
PATTERN = bytes(i % 251 for i in range(251 * 4096))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body go out as separate writes: without this, Nagle's rule
        # and the client's delayed acknowledgement cost 40 ms a response.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.conn = next(conn_numbers)

    def log_message(self, *args):
        pass

    def reply(self, code, body, ctype="text/plain", extra=()):
        self.send_response(code)
        if ctype:
            self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_DELETE(self):
        self.route()

    def route(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        path, _, query = self.path.partition("?")
        q = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
        if path != "/seen":
            with seen_lock:
                seen.append(path)
        if path.startswith("/echo"):
            head = "conn %d\n%s\n" % (self.conn, self.requestline)
            head += "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            self.reply(200, head.encode("latin-1") + b"\r\n" + body, "text/plain; charset=utf-8")
        elif path.startswith("/status/"):
            code = int(path[8:])
            self.reply(code, b"status %d" % code, "text/html")
        elif path == "/redirect":
            self.reply(int(q.get("code", "302")), b"moved", "text/html", [("Location", q["to"])])
        elif path == "/loop":
            self.reply(302, b"again", "text/html", [("Location", "/loop")])
        elif path == "/ct":
            self.reply(200, "café".encode("utf-8"), q.get("v", ""))
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(10):
                line = b"line %d\n" % i
                self.wfile.write(b"%x\r\n%s\r\n" % (len(line), line))
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/bytes":
            total = int(q["n"])
            chunked = q.get("chunked") == "1"
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(total))
            self.end_headers()
            sent = 0
            while sent < total:
                piece = PATTERN[: min(len(PATTERN), total - sent)]
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                sent += len(piece)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        elif path == "/page10k":
            page = b"<html><body>" + b"<p>0123456789 abcdefghij</p>" * 356 + b"</body></html>"
            self.reply(200, page[:10000], "text/html; charset=utf-8")
        elif path == "/seen":
            with seen_lock:
                text = "".join(p + "\n" for p in seen)
            self.reply(200, text.encode(), "text/plain")
        elif path.startswith("/bad/"):
            self.bad(path[5:])
        else:
            self.reply(404, b"not found", "text/html")

    def bad(self, kind):
        w = self.wfile
        self.close_connection = True
        if kind == "status":
            w.write(b"HTTP/1.1 abc\r\nContent-Length: 2\r\n\r\nok")
        elif kind == "short":
            w.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        elif kind == "long":
            w.write(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n01234567890123456789")
        elif kind == "chunking":
            w.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n01234\r\nzz\r\nxx\r\n")
        elif kind == "headers":
            w.write(b"HTTP/1.1 200 OK\r\n")
            try:
                for i in range(100000):  # 5 MB of header lines at most
                    w.write(b"X-Filler-%06d: %s\r\n" % (i, b"x" * 32))
            except OSError:
                pass
        elif kind == "stall":
            w.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
            w.flush()
            time.sleep(10)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(LIFETIME, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
