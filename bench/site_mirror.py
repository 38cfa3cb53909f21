#!/usr/bin/env python3
"""Serves a copy of the site laid out as examples/site (index.tsv: ADDRESS<TAB>FILE) over
HTTP on 127.0.0.1, at the site's own paths, as a mirror would: for `melodara --site URL`.

    bench/site_mirror.py PORT [SITE_DIR]
"""
import http.server
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_index(site):
    pages = {}
    with open(os.path.join(site, "index.tsv"), encoding="utf-8") as index:
        for line in index:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#") and "\t" in line:
                address, file = line.split("\t", 1)
                pages[address] = os.path.join(site, file)
    return pages


def main():
    port = int(sys.argv[1])
    site = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "examples", "site")
    pages = read_index(site)

    class Mirror(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            file = pages.get(self.path)
            if file is None:
                self.send_error(404)
                return
            with open(file, "rb") as page:
                body = page.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    http.server.ThreadingHTTPServer(("127.0.0.1", port), Mirror).serve_forever()


if __name__ == "__main__":
    main()
