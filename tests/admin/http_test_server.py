#!/usr/bin/env python3
"""HTTP server for the URL transfer tests.

Listens on 127.0.0.1 only, on a free port that it prints as the first line of its output, and
serves a fixed set of paths until it is terminated:

  /file.txt         FILE_BODY, Last-Modified FILE_TIME; 304 when If-Modified-Since is not older
  /file-always.txt  FILE_BODY, Last-Modified FILE_TIME, always 200 (If-Modified-Since ignored)
  /plain.txt        PLAIN_BODY without a Last-Modified date
  /missing          404 with a short body
  /slow             answers only after SLOW_SECONDS
  /steady           STEADY_CHUNKS chunks of CHUNK_SIZE bytes with a Content-Length, one every
                    STEADY_PAUSE seconds: slow but never stalled
  /stalled          a Content-Length of STEADY_CHUNKS chunks, one chunk, then nothing for
                    SLOW_SECONDS
  /large            LARGE_SIZE bytes with a Content-Length
  /large-unsized    LARGE_SIZE bytes without a Content-Length (the end of the body is the close)
  /redirect         302 to /file.txt
  /redirect-file    302 to a file: URL
  /agent            the request's User-Agent header as the body
"""
import email.utils
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FILE_BODY = b"VRQ test file\n"
FILE_TIME = 1622548800  # 2021-06-01 12:00:00 UTC
PLAIN_BODY = b"no date here\n"
SLOW_SECONDS = 30
LARGE_SIZE = 1 << 20
CHUNK_SIZE = 1024
STEADY_CHUNKS = 30
STEADY_PAUSE = 0.1


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "VrqTestServer/1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.serve(send_body=True)

    def do_HEAD(self):
        self.serve(send_body=False)

    def answer(self, code, body, headers=(), send_body=True, length=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def serve(self, send_body):
        path = self.path.split("?", 1)[0]
        if path == "/file.txt":
            modified = ("Last-Modified", email.utils.formatdate(FILE_TIME, usegmt=True))
            since = self.headers.get("If-Modified-Since")
            if since:
                parsed = email.utils.parsedate_to_datetime(since)
                if parsed is not None and parsed.timestamp() >= FILE_TIME:
                    self.answer(304, b"", [modified], send_body=False, length=False)
                    return
            self.answer(200, FILE_BODY, [modified], send_body)
        elif path == "/file-always.txt":
            modified = ("Last-Modified", email.utils.formatdate(FILE_TIME, usegmt=True))
            self.answer(200, FILE_BODY, [modified], send_body)
        elif path == "/plain.txt":
            self.answer(200, PLAIN_BODY, [], send_body)
        elif path == "/missing":
            self.answer(404, b"not found\n", [], send_body)
        elif path == "/slow":
            time.sleep(SLOW_SECONDS)
            self.answer(200, b"late\n", [], send_body)
        elif path in ("/steady", "/stalled"):
            self.send_response(200)
            self.send_header("Content-Length", str(CHUNK_SIZE * STEADY_CHUNKS))
            self.end_headers()
            if send_body:
                chunk = b"s" * CHUNK_SIZE
                for _ in range(STEADY_CHUNKS if path == "/steady" else 1):
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    time.sleep(STEADY_PAUSE)
                if path == "/stalled":
                    time.sleep(SLOW_SECONDS)
        elif path == "/large":
            self.answer(200, b"x" * LARGE_SIZE, [], send_body)
        elif path == "/large-unsized":
            self.send_response(200)
            self.end_headers()
            if send_body:
                chunk = b"y" * 4096
                for _ in range(LARGE_SIZE // len(chunk)):
                    self.wfile.write(chunk)
        elif path == "/redirect":
            self.answer(302, b"", [("Location", "/file.txt")], send_body)
        elif path == "/redirect-file":
            self.answer(302, b"", [("Location", "file:///etc/hostname")], send_body)
        elif path == "/agent":
            self.answer(200, self.headers.get("User-Agent", "").encode("latin-1"), [], send_body)
        else:
            self.answer(404, b"unknown path\n", [], send_body)

    def handle(self):
        # A client that gave up (a timeout or a size limit) is not an error of the server.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
