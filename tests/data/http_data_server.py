#!/usr/bin/env python3
"""HTTP data source for the HTTP data module tests.

Listens on 127.0.0.1 only, on a free port that it prints as the first line of its output, and
serves until it is terminated. Every path takes the module's query (request, request2 and the
parameters by name); the credentials expected are USER and PASSWORD (basic authentication).

  /rows     text/csv: the row whose key equals SEARCH_KEY (404 when none); 401 without the
            expected credentials
  /tsv      text/tab-separated-values: all rows
  /echo     text/plain, one line per item: "raw<TAB>" the raw query as received, "auth<TAB>ok",
            "bad" or "none" for the credentials (never the credentials themselves), then
            "<name><TAB><value>" for each decoded query item
  /empty    200 with no body
  /journal  keeps the request item of each request (200, "ok"); request=show answers the kept
            items joined by ","
  /fail     500
  /large    LARGE_SIZE bytes
  /slow     answers after SLOW_SECONDS
  ?list=1   on any path: the list entries, one a line
"""
import base64
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER = "merge-user"
PASSWORD = "s3cret-P@ss"
ROWS = [
    ("A1", "Alpha, the first", "10"),
    ("B2", 'Beta "quoted"', "20"),
    ("&x=1#frag '\"", "Odd key", "30"),
]
LIST_ENTRIES = ["select-all", "count-rows"]
JOURNAL = []
LARGE_SIZE = (16 << 20) + 1
SLOW_SECONDS = 30


def csv_field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, code, body, content_type="text/plain"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def auth(self):
        header = self.headers.get("Authorization")
        if not header:
            return "none"
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        return "ok" if header == expected else "bad"

    def do_GET(self):
        path, _, raw = self.path.partition("?")
        items = urllib.parse.parse_qsl(raw, keep_blank_values=True)
        query = dict(items)
        if query.get("list") == "1":
            self.answer(200, "\n".join(LIST_ENTRIES) + "\n")
        elif path == "/rows":
            if self.auth() != "ok":
                self.answer(401, "who are you?\n")
                return
            rows = [r for r in ROWS if r[0] == query.get("SEARCH_KEY")]
            if not rows:
                self.answer(404, "no such row\n")
                return
            body = "".join(",".join(csv_field(f) for f in r) + "\r\n" for r in rows)
            self.answer(200, body, "text/csv; charset=utf-8")
        elif path == "/tsv":
            self.answer(200, "".join("\t".join(r) + "\n" for r in ROWS[:2]), "text/tab-separated-values")
        elif path == "/echo":
            lines = ["raw\t" + raw, "auth\t" + self.auth()] + [f"{k}\t{v}" for k, v in items]
            self.answer(200, "\n".join(lines) + "\n")
        elif path == "/empty":
            self.answer(200, b"")
        elif path == "/journal":
            if query.get("request") == "show":
                self.answer(200, ",".join(JOURNAL) + "\n")
                return
            if "request" in query:
                JOURNAL.append(query["request"])
            self.answer(200, "ok\n")
        elif path == "/fail":
            self.answer(500, "server trouble\n")
        elif path == "/large":
            self.answer(200, b"z" * LARGE_SIZE)
        elif path == "/slow":
            time.sleep(SLOW_SECONDS)
            self.answer(200, "late\n")
        else:
            self.answer(404, "unknown path\n")

    def handle(self):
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
