#!/usr/bin/env python3
"""A stand-in for the release feed and its downloads, on 127.0.0.1 only.

    release_feed.py FOLDER

Listens on a free port and prints "port N" on its first line. FOLDER holds the
assets it serves: glasswingport, glasswingport.sha256, glasswingport.sig.

Every address starts with /m/MODE, so one server serves every case: MODE is
"ok" or a list of ACTION-TARGET joined by ",", where TARGET is feed (the
release list), latest (the latest release), exe, sha or sig, and ACTION is
  404       answer 404
  corrupt   the asset with its middle byte changed
  stall     announce 1000 bytes, send 10 and then nothing for 30 s
  big       announce 1 GiB (more than any cap)
  redirect  redirect to the same address over plain http on this host
  garbage   a body that is not JSON (nor a checksum or a signature)
  binary    a body that is not UTF-8
The list holds, in this order: a newer draft, v0.1.39 with its assets under
/a/ (which are missing), v0.1.39 again under /b/ (the one to pick), v0.1.45
without a checksum, v0.1.46 without a signature and the older v0.1.20.
"""
import http.server
import json
import os
import sys
import time

FOLDER = sys.argv[1]


def release(base, tag, folder, assets, draft=False):
    return {
        "tag_name": tag,
        "draft": draft,
        "prerelease": False,
        "assets": [{"name": name, "browser_download_url": f"{base}/assets/{folder}/{name}"} for name in assets],
    }


ALL = ["glasswingport", "glasswingport.sha256", "glasswingport.sig"]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, body, length=None, code=200):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("?")[0].split("/")
        if len(parts) < 4 or parts[1] != "m":
            return self.send_body(b"no such address", code=404)
        mode = parts[2]
        base = f"http://127.0.0.1:{self.server.server_port}/m/{mode}"
        rest = "/".join(parts[3:])
        actions = dict(reversed(a.split("-", 1)) for a in mode.split(",") if "-" in a)
        if rest.endswith("/releases/latest"):
            target = "latest"
            body = json.dumps(release(base, "v0.1.39", "b", ALL)).encode()
        elif rest.endswith("/releases"):
            target = "feed"
            body = json.dumps([
                release(base, "v0.1.90", "b", ALL, draft=True),
                release(base, "v0.1.39", "a", ALL),
                release(base, "v0.1.39", "b", ALL),
                release(base, "v0.1.45", "b", ["glasswingport", "glasswingport.sig"]),
                release(base, "v0.1.46", "b", ["glasswingport", "glasswingport.sha256"]),
                release(base, "v0.1.20", "b", ALL),
            ], indent=1).encode()
        elif rest.startswith("assets/b/") and parts[-1] in ALL:
            target = {"glasswingport": "exe", "glasswingport.sha256": "sha", "glasswingport.sig": "sig"}[parts[-1]]
            with open(os.path.join(FOLDER, parts[-1]), "rb") as f:
                body = f.read()
        else:
            return self.send_body(b"no such asset", code=404)
        action = actions.get(target)
        if action == "404":
            return self.send_body(b"not here", code=404)
        if action == "corrupt" and body:
            middle = len(body) // 2
            body = body[:middle] + bytes([body[middle] ^ 0x01]) + body[middle + 1:]
        if action == "garbage":
            body = b"<html>this is not the feed</html>"
        if action == "binary":
            body = b"[\xff\xfe]"
        if action == "stall":
            self.send_body(body[:10], length=1000)
            self.wfile.flush()
            time.sleep(30)
            return
        if action == "big":
            return self.send_body(b"\0" * 1024, length=1 << 30)
        if action == "redirect":
            self.send_response(302)
            self.send_header("Location", f"http://127.0.0.1:{self.server.server_port}/m/ok/{rest}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_body(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(f"port {server.server_port}", flush=True)
server.serve_forever()
