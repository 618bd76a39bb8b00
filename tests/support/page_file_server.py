#!/usr/bin/env python3
"""Serves the files of one folder over HTTP on loopback for the start-page
download tests, with Last-Modified taken from each file's time.

Besides the files themselves it knows two faults a real server shows:
  /cut/NAME   announces the whole length of NAME but sends only half of it
              and closes the connection;
  /chunked/NAME sends NAME without a Content-Length.
A missing file is answered 404 with an HTML page of its own, as web servers
do. Each request line is appended to the log file; the chosen port is
written to the port file once the server listens.
"""
import argparse
import email.utils
import http.server
import os
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        with open(self.server.log_file, "a", encoding="utf-8") as log:
            log.write(self.command + " " + self.path + "\n")

    def send_body(self, status, body, headers, length=None):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        mode = "whole"
        for prefix in ("/cut/", "/chunked/"):
            if path.startswith(prefix):
                mode = prefix.strip("/")
                path = "/" + path[len(prefix):]
        name = os.path.basename(path)
        file_path = os.path.join(self.server.root, name)
        if not name or not os.path.isfile(file_path):
            page = b"<html><body><h1>404 Not Found</h1></body></html>"
            self.send_body(404, page, [("Content-Type", "text/html")], len(page))
            return
        with open(file_path, "rb") as f:
            data = f.read()
        modified = email.utils.formatdate(os.path.getmtime(file_path), usegmt=True)
        headers = [("Content-Type", "text/html"), ("Last-Modified", modified)]
        if mode == "cut":
            self.send_body(200, data[: len(data) // 2], headers, len(data))
        elif mode == "chunked":
            self.send_body(200, data, headers)
        else:
            self.send_body(200, data, headers, len(data))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.root = args.root
    server.log_file = args.log
    tmp = args.port_file + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
