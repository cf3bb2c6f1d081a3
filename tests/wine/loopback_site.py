#!/usr/bin/env python3
"""The maker's site for the Wine tests: a listener on 127.0.0.1 only.

usage: loopback_site.py PORT [--seconds N]

Accepts connections on 127.0.0.1:PORT and answers each request with a small
HTTP 200 page, so InternetCheckConnectionA with FLAG_ICC_FORCE_CONNECTION
finds the site. Prints "listening on 127.0.0.1:PORT" once it accepts, then
serves until killed (or for N seconds). The Wine tests build the DLL with a
data file whose SITE_MAKER is http://127.0.0.1:PORT; with this listener stopped
the same port is closed, which is the negative case. Nothing here reaches any
other address.
"""
import http.server
import sys
import threading


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<html><body>Rovendal test site</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_HEAD = do_GET

    def log_message(self, *args):
        pass


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--seconds"):
        print(__doc__, file=sys.stderr)
        return 2
    port = int(argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Page)
    print("listening on 127.0.0.1:%d" % port, flush=True)
    if len(argv) == 4:
        threading.Timer(float(argv[3]), server.shutdown).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
