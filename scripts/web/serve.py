#!/usr/bin/python3
"""Serves the built site (build-web/site/) as a static host with precompressed files does: a file
that has a brotli copy beside it (<name>.br, written by scripts/web/site.py) goes to a browser
that accepts br as that copy; any other file goes gzipped to a browser that accepts gzip, unless
it is a picture or a sound (already compressed); else as it is. The .br copies themselves are
not served by their own names.

Usage: serve.py [--port 8080] [--bind 127.0.0.1] [--directory build-web/site]"""
import argparse
import functools
import gzip
import http.server
import os
import socketserver

ALREADY_PACKED = (".png", ".mp3", ".jpg", ".webp", ".ogg")


def accepts(header, coding):
    """Whether an Accept-Encoding header takes `coding` (listed, and not with q=0)."""
    for item in (header or "").split(","):
        parts = [p.strip() for p in item.split(";")]
        if parts[0].lower() != coding:
            continue
        for p in parts[1:]:
            name, _, value = p.partition("=")
            if name.strip().lower() == "q":
                try:
                    return float(value) > 0
                except ValueError:
                    return False
        return True
    return False


def encoded(file, accept_encoding):
    """(body, Content-Encoding or None) for a file of the site, as the browser asked for it."""
    if accepts(accept_encoding, "br") and os.path.isfile(file + ".br"):
        with open(file + ".br", "rb") as f:
            return f.read(), "br"
    with open(file, "rb") as f:
        data = f.read()
    if accepts(accept_encoding, "gzip") and not file.endswith(ALREADY_PACKED):
        return gzip.compress(data, 6), "gzip"
    return data, None


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def send_site_file(self):
        """Answers a GET for a file of the site with its encoded body; False when the path is no
        plain file there (the caller answers as it would otherwise)."""
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        # translate_path drops "..", so a path cannot leave the site's folder.
        file = self.translate_path(path)
        if os.path.isdir(file):
            file = os.path.join(file, "index.html")
        if path.endswith(".br") or not os.path.isfile(file):
            return False
        body, coding = encoded(file, self.headers.get("Accept-Encoding"))
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(file))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        return True

    def do_GET(self):
        if self.path.split("?", 1)[0].endswith(".br"):
            self.send_error(404)
        elif not self.send_site_file():
            super().do_GET()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--directory", default="build-web/site")
    a = ap.parse_args()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    handler = functools.partial(SiteHandler, directory=a.directory)
    with http.server.ThreadingHTTPServer((a.bind, a.port), handler) as httpd:
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
