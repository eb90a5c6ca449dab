#!/usr/bin/env python3
"""Writes three match datagrams from its own reading of their layouts, one per
line as "<label> <hex>": a hello-accept with its 627-byte settings block, an
inputs datagram of three slots over four ticks, and a run-log chunk of two
ticks. The C++ tests build the same messages and compare bytes both ways."""
import struct
import sys

NEUTRAL = struct.pack("<4f8B2H", 0.0, 0.0, 0.0, 0.0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0)


def record(s, t):
    """The wire form of slot s's input at tick t (the tests' formula)."""
    analog = (float(s) + t * 0.5, -0.0 if t == 3 else 0.0, 0.0, 0.25 * s)
    buttons = (1 << t) & 0xFF
    flags = 0b101 if t >= 2 else 0
    choice = s if t % 2 else 255
    word_b = 0xBEEF if t == 2 else 0
    # bytes 16..23: buttons, flags, byte_a, byte_b, choice, byte_c, byte_d, byte_e
    return struct.pack("<4f8B2H", *analog, buttons, flags, s, 0, choice, 0, 7, t, 100 * s + t, word_b)


def pack(n, records):
    previous = [NEUTRAL] * n
    out = b""
    for j, rec in enumerate(records):
        prev = previous[j % n]
        words = struct.unpack("<7I", rec)
        old = struct.unpack("<7I", prev)
        flag = sum(1 << k for k in range(7) if words[k] != old[k])
        out += bytes([flag]) + b"".join(struct.pack("<I", words[k]) for k in range(7) if flag >> k & 1)
        previous[j % n] = rec
    return out


def settings_block():
    head = struct.pack(
        "<3I5I2i10I",
        1, 0x400, 3,  # running, scenario override, human count
        1, 1, 0, 0, 5,  # enabled, active, team play, objective scoring, player total
        -1, 900,  # score limit, duration (signed)
        0x20000004, 0x7000021, 3, 2, 12,  # scenario, arena, humans, bots, weapon set
        2, 1, 0, 1, 1,  # tripled damage, spawn rule, overlay, friendly fire, locational damage
    )
    slots = b"".join(struct.pack("<4I", i % 2, i + 2, i * 5, 1 if i < 8 else 0) for i in range(16))
    tail = struct.pack("<HH4I", 0x1234, 0, 1, 2, 3, 4)
    bots = [bytes((k + 1) * 16 + j for j in range(18)) for k in range(2)]
    block = head + slots + tail + bytes([len(bots)]) + b"".join(bots)
    block += bytes(627 - len(block))
    assert len(block) == 627
    return block


def header(kind):
    return b"WG" + bytes([kind, 0])


def hello_accept():
    name = "host name \u00e9".encode("utf-8")
    out = header(2) + struct.pack("<HI", 8, 1) + name + bytes(32 - len(name))
    out += struct.pack("<4BI", 3, 4, 15, 0, 0xDEADBEEF) + settings_block()
    assert len(out) == 677
    return out


def inputs():
    slots = (0, 4, 9)
    mask = sum(1 << s for s in slots)
    records = [record(s, t) for t in range(4) for s in slots]
    return header(4) + struct.pack("<IHBII", 1000, mask, 4, 997, 0b1001) + pack(len(slots), records)


def chunk():
    records = b"".join(record(s, t) for t in range(2) for s in range(16))
    return header(12) + struct.pack("<IBHH", 500, 2, 3, 7) + records


for label, datagram in (("hello_accept", hello_accept()), ("inputs", inputs()), ("chunk", chunk())):
    sys.stdout.write(label + " " + datagram.hex() + "\n")
