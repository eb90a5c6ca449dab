#!/usr/bin/env python3
"""A scripted UPnP Internet gateway for the tests, python3 stdlib only, run
inside a test network namespace (as root, for port 1900 and nft):

  fake_gateway.py --lan 10.77.1.1 --outside 203.0.113.7 [--http-port 5000]
                  [--mode MODE] [--conflict-until PORT] [--table gwfake]

It answers SSDP M-SEARCH (multicast 239.255.255.250:1900 joined on the lan
address, and unicast to lan:1900) with LOCATION http://LAN:PORT/rootDesc.xml,
serves that description, and answers SOAP on its control path /ctl/IPConn:
AddPortMapping, DeletePortMapping and GetExternalIPAddress (which gives the
--outside address). A NAT-PMP responder on lan:5351 gives the same address
and maps the same way. A granted mapping is applied for real as an nft DNAT
rule in the namespace's own table (--table, "ip" family, chain prerouting):
"udp dport EXT dnat to CLIENT:INT"; a deletion removes it.

Modes:
  grant      every mapping is granted (the default)
  conflict   fault 718 for external ports up to --conflict-until, then grant
  permanent  fault 725 for every non-zero lease, lease 0 granted
  chunked    as grant, the description sent with chunked transfer coding
  urlbase    the description at /desc/rootDesc.xml with a URLBase naming
             http://LAN:PORT/base/ and a relative controlURL "ctl/IPConn"
  wanppp     only a WANPPPConnection service
  silent     no SSDP answer at all
  stream     the description's body never ends
  foreign    SSDP answers name 127.0.0.1 and 10.77.9.9, never this host
  elsewhere  the controlURL is http://127.0.0.1:7007/ctl/IPConn
  refuse     every AddPortMapping gets fault 606 (an HTTP 500)
  unsafe     the controlURL is "/ctl/IP Conn" (a space a request line cannot carry)

It prints "ready" once everything listens, then one line per event:
  ssdp ST
  soap ACTION NAME=VALUE ...      (GetSpecificPortMappingEntry is answered too)
  mapped EXT CLIENT:INT LEASE      (an nft rule added)
  unmapped EXT                     (its rule removed)
  natpmp OP ...
  nft-error TEXT
and runs until it is killed."""
import argparse
import http.server
import socket
import socketserver
import struct
import subprocess
import sys
import threading
import time

SERVICE_IP = "urn:schemas-upnp-org:service:WANIPConnection:1"
SERVICE_PPP = "urn:schemas-upnp-org:service:WANPPPConnection:1"
GROUP = "239.255.255.250"
LOCK = threading.Lock()
MAPPINGS = {}  # external port -> (client, internal port, nft handle or None, lease)
START = time.monotonic()


def say(*words):
    with LOCK:
        print(*words, flush=True)


def nft(args):
    """Runs nft with an argv (never a shell); the new rule's handle or None."""
    try:
        done = subprocess.run(["nft", "--echo", "--handle"] + args, capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as error:
        say("nft-error", str(error))
        return None
    if done.returncode != 0:
        say("nft-error", done.stderr.strip().replace("\n", " "))
        return None
    marker = "# handle "
    at = done.stdout.rfind(marker)
    return int(done.stdout[at + len(marker):].split()[0]) if at >= 0 else None


def apply_mapping(args, external, client, internal, lease):
    with LOCK:
        old = MAPPINGS.pop(external, None)
    if old and old[2] is not None:
        nft(["delete", "rule", "ip", args.table, "prerouting", "handle", str(old[2])])
    handle = nft(["add", "rule", "ip", args.table, "prerouting", "udp", "dport", str(external),
                  "dnat", "to", "%s:%d" % (client, internal)])
    with LOCK:
        MAPPINGS[external] = (client, internal, handle, lease)
    say("mapped", external, "%s:%d" % (client, internal), lease)


def remove_mapping(args, external):
    with LOCK:
        old = MAPPINGS.pop(external, None)
    if old is None:
        return False
    if old[2] is not None:
        nft(["delete", "rule", "ip", args.table, "prerouting", "handle", str(old[2])])
    say("unmapped", external)
    return True


def description(args):
    lan = "%s:%d" % (args.lan, args.http_port)
    base = ""
    control = "/ctl/IPConn"
    service = SERVICE_IP
    if args.mode == "urlbase":
        base = "<URLBase>http://%s/base/</URLBase>" % lan
        control = "ctl/IPConn"
    elif args.mode == "elsewhere":
        control = "http://127.0.0.1:7007/ctl/IPConn"
    elif args.mode == "unsafe":
        control = "/ctl/IP Conn"
    elif args.mode == "wanppp":
        service = SERVICE_PPP
    return ("<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">%s"
            "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
            "<friendlyName>Scripted gateway</friendlyName><UDN>uuid:00000000-0000-0000-0000-000000000001</UDN>"
            "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
            "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
            "<serviceList><service><serviceType>%s</serviceType>"
            "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
            "<controlURL>%s</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
            "<SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>"
            "</device></deviceList></device></deviceList></device></root>\r\n") % (base, service, control)


def element(xml, name):
    """The text of the first element whose local name is `name`."""
    for tag in ("<" + name + ">", ":" + name + ">"):
        at = xml.find(tag)
        if at >= 0:
            start = at + len(tag)
            end = xml.find("</", start)
            return xml[start:end].strip() if end >= 0 else None
    if ("<" + name + "/>") in xml or ("<" + name + " />") in xml:
        return ""
    return None


def fault(code, text):
    return (500, "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><s:Fault>"
            "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
            "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>%d</errorCode>"
            "<errorDescription>%s</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>\r\n"
            % (code, text))


def answer(service, action, inner):
    return (200, "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
            "<u:%sResponse xmlns:u=\"%s\">%s</u:%sResponse></s:Body></s:Envelope>\r\n"
            % (action, service, inner, action))


ARGUMENTS = {
    "AddPortMapping": ["NewRemoteHost", "NewExternalPort", "NewProtocol", "NewInternalPort", "NewInternalClient",
                       "NewEnabled", "NewPortMappingDescription", "NewLeaseDuration"],
    "DeletePortMapping": ["NewRemoteHost", "NewExternalPort", "NewProtocol"],
    "GetExternalIPAddress": [],
    "GetSpecificPortMappingEntry": ["NewRemoteHost", "NewExternalPort", "NewProtocol"],
}


def soap(args, soap_action, body):
    service, _, action = soap_action.strip('"').partition("#")
    names = ARGUMENTS.get(action)
    if names is None:
        return fault(401, "Invalid Action")
    values = {name: element(body, name) for name in names}
    say("soap", action, *("%s=%s" % (n, values[n]) for n in names))
    if action == "GetExternalIPAddress":
        return answer(service, action, "<NewExternalIPAddress>%s</NewExternalIPAddress>" % args.outside)
    try:
        external = int(values["NewExternalPort"])
    except (TypeError, ValueError):
        return fault(402, "Invalid Args")
    if action == "GetSpecificPortMappingEntry":
        with LOCK:
            entry = MAPPINGS.get(external)
        if entry is None:
            return fault(714, "NoSuchEntryInArray")
        return answer(service, action, "<NewInternalPort>%d</NewInternalPort><NewInternalClient>%s</NewInternalClient>"
                      "<NewEnabled>1</NewEnabled><NewPortMappingDescription>GlasswingPort</NewPortMappingDescription>"
                      "<NewLeaseDuration>%d</NewLeaseDuration>" % (entry[1], entry[0], entry[3]))
    if action == "DeletePortMapping":
        if not remove_mapping(args, external):
            return fault(714, "NoSuchEntryInArray")
        return answer(service, action, "")
    try:
        internal = int(values["NewInternalPort"])
        lease = int(values["NewLeaseDuration"])
        client = socket.inet_ntoa(socket.inet_aton(values["NewInternalClient"]))
    except (TypeError, ValueError, OSError):
        return fault(402, "Invalid Args")
    if args.mode == "refuse":
        return fault(606, "Action not authorized")
    if args.mode == "conflict" and external <= args.conflict_until:
        return fault(718, "ConflictInMappingEntry")
    if args.mode == "permanent" and lease != 0:
        return fault(725, "OnlyPermanentLeasesSupported")
    apply_mapping(args, external, client, internal, lease)
    return answer(service, action, "")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    gateway_args = None

    def log_message(self, *words):
        pass

    def send_whole(self, status, text, content_type="text/xml; charset=\"utf-8\""):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        args = self.gateway_args
        wanted = "/desc/rootDesc.xml" if args.mode == "urlbase" else "/rootDesc.xml"
        if self.path != wanted:
            self.send_whole(404, "not here\r\n", "text/plain")
            return
        text = description(args)
        if args.mode == "stream":
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.end_headers()
            block = b"<!--" + b"x" * 1015 + b"-->\n"
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
            return
        if args.mode == "chunked":
            data = text.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for at in range(0, len(data), 100):
                piece = data[at:at + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
            return
        self.send_whole(200, text)

    def do_POST(self):
        args = self.gateway_args
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace")
        if self.path != "/ctl/IPConn":
            self.send_whole(404, "not here\r\n", "text/plain")
            return
        status, text = soap(args, self.headers.get("SOAPAction", ""), body)
        self.send_whole(status, text)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def server_bind(self):
        # HTTPServer's own bind looks its name up, and a test namespace has
        # no name service to answer.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def ssdp(args):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", 1900))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(GROUP) + socket.inet_aton(args.lan))
    return sock


def serve_ssdp(args, sock):
    while True:
        data, sender = sock.recvfrom(2048)
        text = data.decode("utf-8", "replace")
        if not text.startswith("M-SEARCH"):
            continue
        target = ""
        for line in text.split("\r\n"):
            name, _, value = line.partition(":")
            if name.strip().lower() == "st":
                target = value.strip()
        say("ssdp", target)
        if args.mode == "silent":
            continue
        hosts = ["127.0.0.1", "10.77.9.9"] if args.mode == "foreign" else [args.lan]
        path = "/desc/rootDesc.xml" if args.mode == "urlbase" else "/rootDesc.xml"
        for host in hosts:
            reply = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: %s\r\n"
                     "USN: uuid:00000000-0000-0000-0000-000000000001::%s\r\nEXT:\r\n"
                     "SERVER: Scripted/1.0 UPnP/1.1 Gateway/1.0\r\nLOCATION: http://%s:%d%s\r\n\r\n"
                     % (target, target, host, args.http_port, path))
            sock.sendto(reply.encode("ascii"), sender)


def serve_natpmp(args, sock):
    outside = socket.inet_aton(args.outside)
    while True:
        data, sender = sock.recvfrom(64)
        if len(data) < 2 or data[0] != 0:
            continue
        epoch = int(time.monotonic() - START)
        if data[1] == 0 and len(data) == 2:
            say("natpmp", "external")
            sock.sendto(struct.pack(">BBHI", 0, 128, 0, epoch) + outside, sender)
        elif data[1] == 1 and len(data) == 12:
            internal, suggested, lifetime = struct.unpack(">HHI", data[4:12])
            say("natpmp", "map", internal, suggested, lifetime)
            external = suggested or internal
            if lifetime == 0:
                for port, (client, inside, _, _) in list(MAPPINGS.items()):
                    if client == sender[0] and inside == internal:
                        remove_mapping(args, port)
                external = 0
            else:
                apply_mapping(args, external, sender[0], internal, lifetime)
            sock.sendto(struct.pack(">BBHIHHI", 0, 129, 0, epoch, internal, external, lifetime), sender)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lan", required=True)
    parser.add_argument("--outside", required=True)
    parser.add_argument("--http-port", type=int, default=5000)
    parser.add_argument("--mode", default="grant")
    parser.add_argument("--conflict-until", type=int, default=0)
    parser.add_argument("--table", default="gwfake")
    args = parser.parse_args()
    nft(["add", "table", "ip", args.table])
    nft(["add", "chain", "ip", args.table, "prerouting",
         "{", "type", "nat", "hook", "prerouting", "priority", "-100", ";", "}"])
    Handler.gateway_args = args
    server = Server((args.lan, args.http_port), Handler)
    ssdp_socket = ssdp(args)
    natpmp_socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    natpmp_socket.bind((args.lan, 5351))
    threading.Thread(target=serve_ssdp, args=(args, ssdp_socket), daemon=True).start()
    threading.Thread(target=serve_natpmp, args=(args, natpmp_socket), daemon=True).start()
    say("ready")
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
