#!/usr/bin/env python3
"""A loopback stand-in for the keyed translation service, for the installed
Windows program: prints its port, then answers every POST with the sent text
prefixed by "tradotto: " and records the requests (method, path, key) to the
file named by its one argument."""
import json
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer


class Handler(BaseHTTPRequestHandler):
    wbufsize = -1

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"))
        text = form.get("q", [""])[0]
        with open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write("%s %s key=%s q=%s\n" % (self.command, self.path,
                                               self.headers.get("x-goog-api-key", ""), text))
        body = json.dumps({"data": {"translations": [{"translatedText": "tradotto: " + text}]}})
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=UTF-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
