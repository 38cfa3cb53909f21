"""A mirror of a folder site over HTTP, for `melodara --site http://HOST:PORT`: every address
that the folder's index.tsv lists answers with its page, any other with 404.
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


http.server.ThreadingHTTPServer(("127.0.0.1", port), Mirror).serve_forever()
