#!/usr/bin/env python3
"""Reads one "GWLS" lobby-state packet, given as hexadecimal text in the file
named by the first argument, from its own reading of the layout, and prints
its fields one record a line:
  setup <14 words>
  bot <k> <enabled> <team> <8 words>
  player <k> <present> <ready> <team> <character> <player word> <name as hex>
Flags print as 0 or 1 (any non-zero byte is 1); a name is the bytes of its
32-byte field up to the first zero. The C++ test prints its own record the
same way and compares."""
import struct
import sys


def main():
    with open(sys.argv[1]) as f:
        data = bytes.fromhex(f.read().strip())
    assert len(data) == 1307, len(data)
    assert data[:4] == b"GWLS" and data[4] == 1
    lines = ["setup " + " ".join(str(w) for w in struct.unpack_from("<14I", data, 5))]
    for k in range(15):
        enabled, team = struct.unpack_from("<BB", data, 61 + 34 * k)
        words = struct.unpack_from("<8I", data, 61 + 34 * k + 2)
        lines.append("bot %d %d %d %s" % (k, enabled != 0, team != 0, " ".join(str(w) for w in words)))
    for k in range(16):
        present, ready, team, character, word = struct.unpack_from("<BB3I", data, 571 + 46 * k)
        field = data[571 + 46 * k + 14:571 + 46 * k + 46]
        name = field.split(b"\0", 1)[0]
        lines.append("player %d %d %d %d %d %d %s" % (k, present != 0, ready != 0, team, character, word,
                                                      name.hex() or "-"))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
