"""A mirror of a folder site over HTTP, for `melodara --site http://HOST:PORT`: every address
that the folder's index.tsv lists answers with its page; a search that it does not list answers,
as the site itself does, with the site's search page that lists no artist; any other with 404.
Usage: site_mirror.py SITE_DIR PORT"""
import http.server
import sys

site, port = sys.argv[1], int(sys.argv[2])
pages = {}
with open(f"{site}/index.tsv", encoding="utf-8-sig") as index:
    for line in index:
        line = line.rstrip("\r\n")
        if line and not line.startswith("#") and "\t" in line:
            address, file = line.split("\t", 1)
            pages[address.strip()] = f"{site}/{file.strip()}"


# The site's search page for a name it does not know: a search page without an artist list.
NOTHING_FOUND = "/search?q=Ond%C5%99ej+%C5%BDlut%C3%BD"


class Mirror(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        file = pages.get(self.path)
        if file is None and self.path.startswith("/search?q="):
            file = pages.get(NOTHING_FOUND)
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


http.server.ThreadingHTTPServer(("127.0.0.1", port), Mirror).serve_forever()
