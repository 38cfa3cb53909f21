#!/usr/bin/env python3
"""Serves a copy of the site laid out as examples/site (index.tsv: ADDRESS<TAB>FILE) over
HTTP on 127.0.0.1, at the site's own paths, as a mirror would: for `melodara --site URL`.

    bench/site_mirror.py PORT [SITE_DIR]      # PORT 0: any free port, named on the first line
    bench/site_mirror.py --quiet PORT         # no line per request

Every page goes out with an `ETag` (a digest of its bytes) and a `Last-Modified` (its file's
time), and a conditional request that still matches (`If-None-Match`, else
`If-Modified-Since`) is answered `304 Not Modified` without a body, as a web server answers
a client that keeps pages: what `melodara`'s page cache does with pages older than
`--cache-days`. Pages are read on each request, so an edited page gets a new validator.
A search that the index does not list is answered, as the site itself answers a name it does
not know, with the index's search page that lists no artist (where the index has one); any
other address that it does not list, 404.
A line per request on stderr, `METHOD PATH STATUS`, written before the answer: a client that
asks one page at a time sees its requests in order.
"""
import argparse
import email.utils
import hashlib
import http.server
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_index(site):
    pages = {}
    with open(os.path.join(site, "index.tsv"), encoding="utf-8-sig") as index:
        for line in index:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#") and "\t" in line:
                address, file = line.split("\t", 1)
                pages[address.strip()] = os.path.join(site, file.strip())
    return pages


# The bundled site's search for a name it does not know: a search page without an artist list.
NOTHING_FOUND = "/search?q=Ond%C5%99ej+%C5%BDlut%C3%BD"


def page_of(pages, path):
    """The file that answers `path`: its own page, or for an unlisted search the search page
    that lists no artist; None for any other address."""
    file = pages.get(path)
    if file is None and path.startswith("/search?q="):
        file = pages.get(NOTHING_FOUND)
    return file


def entity_tags(header):
    """The tags of an If-None-Match list, weak ones compared by their opaque part."""
    return {tag.strip().removeprefix("W/") for tag in header.split(",") if tag.strip()}


def not_modified(headers, etag, modified):
    """True when the request's validators still match the page (If-None-Match decides when
    it is there; If-Modified-Since is compared in whole seconds, as HTTP dates are)."""
    if_none_match = headers.get("If-None-Match")
    if if_none_match is not None:
        tags = entity_tags(if_none_match)
        return "*" in tags or etag in tags
    if_modified_since = headers.get("If-Modified-Since")
    if if_modified_since is None:
        return False
    try:
        since = email.utils.parsedate_to_datetime(if_modified_since).timestamp()
    except (TypeError, ValueError, IndexError):
        return False  # a date that does not parse is ignored, as the request had none
    return int(modified) <= since


def make_handler(pages, log):
    class Mirror(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self, with_body):
            file = page_of(pages, self.path)
            if file is None:
                self.log_request_line(404)
                self.send_error(404)
                return
            with open(file, "rb") as page:
                body = page.read()
                modified = os.fstat(page.fileno()).st_mtime
            etag = '"' + hashlib.sha256(body).hexdigest()[:32] + '"'
            status = 304 if not_modified(self.headers, etag, modified) else 200
            self.log_request_line(status)
            self.send_response(status)
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
            if status == 304:
                self.end_headers()
                return
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if with_body:
                self.wfile.write(body)

        def do_GET(self):
            self.answer(with_body=True)

        def do_HEAD(self):
            self.answer(with_body=False)

        def log_request_line(self, status):
            if log:
                print(f"{self.command} {self.path} {status}", file=sys.stderr, flush=True)

        def log_message(self, *arguments):
            pass  # the line above is the log; the base class's adds dates and addresses

    return Mirror


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("port", type=int, help="port on 127.0.0.1; 0 for any free port")
    parser.add_argument("site", nargs="?", help="the site's folder (default: the bundled examples/site)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    arguments = parser.parse_args()
    site = arguments.site or os.path.join(ROOT, "examples", "site")
    try:
        pages = read_index(site)
    except OSError as error:
        sys.exit(f"site_mirror: cannot read the site's index: {error}")
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port),
                                                 make_handler(pages, not arguments.quiet))
    except OSError as error:
        sys.exit(f"site_mirror: cannot listen on 127.0.0.1:{arguments.port}: {error.strerror}")
    name = arguments.site or "the bundled site"
    print(f"site_mirror: {name} on http://127.0.0.1:{server.server_address[1]}/ (stop with Ctrl-C)",
          file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
