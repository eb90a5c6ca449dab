#!/usr/bin/env python3
"""A lobby service for the tests: a stdlib HTTPS server on 127.0.0.1 (port 0)
with the certificate and key it is given. It prints "port N" once it
listens, then one line per request it receives:
  req METHOD PATH BODY-AS-JSON-STRING
The first path segment picks the answer, the rest is the service's own path:
  /ok/v1/host       -> 200 {"code":"K7QZ"}
  /ok/v1/lobbies... -> 200 a list of two lobbies
  /ok/v1/code/C     -> 200 a host at 198.51.100.9:27015 with LAN 192.168.1.20:27015
  /atN/v1/code/C    -> 200 the same host at 127.0.0.1:N with LAN 127.0.0.2:N
  /empty/...        -> 200 {"lobbies":[]}
  /nocode/...       -> 200 {"code":"k7qz"}
  /404/... /500/... /503/... -> that status with a small body
  /notjson/...      -> 200 "<html>busy</html>"
  /lines/...        -> 200 "line one\\n\\nline three\\n" (line feeds of its own)
  /huge/...         -> 200 with a body of 2 MiB
  /stall/...        -> waits 20 s before answering
The server runs until it is killed."""
import http.server
import json
import ssl
import sys
import time

LOBBIES = {"lobbies": [
    {"code": "AAAA", "name": "first", "map": 3, "scenario": 1, "players": 2, "max": 16},
    {"code": "BBBB", "name": "second", "map": 4, "scenario": 0, "players": 1, "max": 4},
]}
HOST = {"public_addr": "198.51.100.9:27015", "lan_addr": "192.168.1.20:27015", "name": "Den",
        "map": 7, "scenario": 2, "players": 3, "max": 16}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        print("req", self.command, self.path, json.dumps(body), flush=True)
        mode, _, rest = self.path.lstrip("/").partition("/")
        rest = "/" + rest
        if mode == "ok":
            if rest.startswith("/v1/host"):
                self.answer(200, json.dumps({"code": "K7QZ"}))
            elif rest.startswith("/v1/lobbies"):
                self.answer(200, json.dumps(LOBBIES))
            else:
                self.answer(200, json.dumps(HOST))
        elif mode.startswith("at") and mode[2:].isdigit():
            port = mode[2:]
            self.answer(200, json.dumps(dict(HOST, public_addr="127.0.0.1:" + port, lan_addr="127.0.0.2:" + port)))
        elif mode == "empty":
            self.answer(200, '{"lobbies":[]}')
        elif mode == "nocode":
            self.answer(200, '{"code":"k7qz"}')
        elif mode in ("404", "500", "503"):
            self.answer(int(mode), '{"error":"no"}')
        elif mode == "notjson":
            self.answer(200, "<html>busy</html>")
        elif mode == "lines":
            self.answer(200, "line one\n\nline three\n")
        elif mode == "huge":
            self.answer(200, b"x" * (2 * 1024 * 1024))
        elif mode == "stall":
            time.sleep(20)
            self.answer(200, "{}")
        else:
            self.answer(400, "unknown mode")

    do_GET = do_POST = do_DELETE = handle_any


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    server.serve_forever()


main()
