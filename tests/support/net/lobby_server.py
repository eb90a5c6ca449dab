#!/usr/bin/env python3
"""A lobby server for the tests, written from the packet tables alone: the
independent other side of the short-code protocol. It binds a UDP socket on
127.0.0.1 (another address with --host; port 0 unless --port says
otherwise), prints "port N" once it listens, then one line per datagram it
receives:
  recv MAGIC HOST:PORT SIZE
and answers (all integers little-endian, IPv4 addresses in address order):
  GWDR (a host's LAN beacon under "GWDR", then 1, u32 nonce, 4-byte LAN
        address, u16 LAN port) -> GWDA: "GWDA", the nonce, a four-character
        code of the short-code alphabet, the same for every registration
        from one source address;
  GWDS ("GWDS", 1, u32 nonce, 4 code bytes; 13 bytes)
        -> GWDT: "GWDT", the nonce, the registrant's source address and port
           (its public address), its LAN address and port, its beacon with
           "GWLB" put back;
        -> GWDN: "GWDN", the nonce, reason byte (0 not found; --refuse N
           answers every look-up with reason N, --rate-limit with 1);
  GWDL ("GWDL", 8 echo bytes; 12 bytes) -> GWDE: "GWDE", the 8 echo bytes,
        the count, then per registration its public address, u16 port, u16
        beacon length and the beacon, oldest registration first.
--seed CODE=A.B.C.D:PORT[/E.F.G.H:PORT] registers a host under CODE before
the first datagram: that public address, the optional LAN address, and a
beacon with game name "Seeded CODE", host name "seeder", protocol 8, build
1, port PORT, map 0x07000021, scenario 4, 2 of 8 players, not running.
--silent prints what arrives and answers nothing; --cut N sends every
answer without its last N bytes. The server runs until it
is killed."""
import argparse
import socket
import struct
import sys

ALPHABET = "23456789ABCDEFGHJKMNPQRSTVWXYZ"


def beacon_length(data, start):
    """The length of the beacon at data[start:], or None: 31 fixed bytes
    starting "GWLB", then two texts each a length byte and its bytes."""
    at = start + 31
    for _ in range(2):
        if at >= len(data):
            return None
        at += 1 + data[at]
        if at > len(data):
            return None
    return at - start


def make_beacon(name, host, port):
    head = b"GWLB" + struct.pack("<QHIHIIBBB", 0, 8, 1, port, 0x07000021, 4, 2, 8, 0)
    assert len(head) == 31
    return head + bytes([len(name)]) + name + bytes([len(host)]) + host


def parse_address(text):
    host, port = text.rsplit(":", 1)
    return socket.inet_aton(host), int(port)


class Server:
    def __init__(self, args):
        self.args = args
        self.by_code = {}    # code -> registration
        self.code_of = {}    # source (host, port) -> code
        self.order = []      # codes, oldest registration first
        for seed in args.seed:
            code, where = seed.split("=", 1)
            public, _, lan = where.partition("/")
            public_ip, public_port = parse_address(public)
            lan_ip, lan_port = parse_address(lan) if lan else (bytes(4), 0)
            beacon = make_beacon(("Seeded " + code).encode(), b"seeder", public_port)
            self.store(code.encode(), public_ip, public_port, lan_ip, lan_port, beacon)

    def store(self, code, public_ip, public_port, lan_ip, lan_port, beacon):
        if code not in self.by_code:
            self.order.append(code)
        self.by_code[code] = (public_ip, public_port, lan_ip, lan_port, beacon)

    def code_for(self, source):
        if source in self.code_of:
            return self.code_of[source]
        # Stable for one address: taken from its bytes, moved on past codes in use.
        n = int.from_bytes(socket.inet_aton(source[0]), "big") * 65536 + source[1]
        while True:
            code = "".join(ALPHABET[(n // 30 ** k) % 30] for k in range(4)).encode()
            if code not in self.by_code:
                self.code_of[source] = code
                return code
            n += 1

    def answer(self, data, source):
        magic = data[:4]
        if magic == b"GWDR":
            length = beacon_length(data, 0)
            if length is None or len(data) != length + 11 or data[length] != 1:
                return None
            nonce, lan_ip, lan_port = struct.unpack_from("<I4sH", data, length + 1)
            code = self.code_for(source)
            beacon = b"GWLB" + data[4:length]
            self.store(code, socket.inet_aton(source[0]), source[1], lan_ip, lan_port, beacon)
            return b"GWDA" + struct.pack("<I", nonce) + code
        if magic == b"GWDS":
            if len(data) != 13 or data[4] != 1:
                return None
            nonce = struct.unpack_from("<I", data, 5)[0]
            if self.args.rate_limit:
                return b"GWDN" + struct.pack("<IB", nonce, 1)
            if self.args.refuse is not None:
                return b"GWDN" + struct.pack("<IB", nonce, self.args.refuse)
            found = self.by_code.get(bytes(data[9:13]))
            if found is None:
                return b"GWDN" + struct.pack("<IB", nonce, 0)
            public_ip, public_port, lan_ip, lan_port, beacon = found
            return b"GWDT" + struct.pack("<I4sH4sH", nonce, public_ip, public_port, lan_ip, lan_port) + beacon
        if magic == b"GWDL":
            if len(data) != 12:
                return None
            out = b"GWDE" + data[4:12] + bytes([len(self.order)])
            for code in self.order:
                public_ip, public_port, _, _, beacon = self.by_code[code]
                out += struct.pack("<4sHH", public_ip, public_port, len(beacon)) + beacon
            return out
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--seed", action="append", default=[])
    parser.add_argument("--refuse", type=int)
    parser.add_argument("--rate-limit", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--cut", type=int, default=0)
    args = parser.parse_args()
    server = Server(args)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.host, args.port))
    print("port %d" % sock.getsockname()[1], flush=True)
    while True:
        data, source = sock.recvfrom(2048)
        print("recv %s %s:%d %d" % (data[:4].decode("latin-1"), source[0], source[1], len(data)), flush=True)
        if args.silent:
            continue
        reply = server.answer(data, source)
        if reply is not None:
            sock.sendto(reply[:len(reply) - args.cut], source)


if __name__ == "__main__":
    sys.exit(main())
