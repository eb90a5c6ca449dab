# A plain, slow model of the PNG writer's DEFLATE encoder (greedy matching on
# hash chains, at most 48 candidates within a 32 KiB window, one fixed-Huffman
# block), used by the tests to check the real encoder's output byte for byte.
#   deflate_reference.py INPUT OUTPUT
import sys

LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
            131, 163, 195, 227, 258]
LEN_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DIST_EXTRA = [0, 0, 0, 0] + [k // 2 for k in range(2, 28)]


class Bits:
    def __init__(self):
        self.bits = []

    def value(self, v, n):  # least significant bit first
        self.bits += [(v >> i) & 1 for i in range(n)]

    def code(self, c, n):  # Huffman codes: most significant bit first
        self.bits += [(c >> (n - 1 - i)) & 1 for i in range(n)]

    def symbol(self, s):
        if s < 144: self.code(0x30 + s, 8)
        elif s < 256: self.code(0x190 + s - 144, 9)
        elif s < 280: self.code(s - 256, 7)
        else: self.code(0xC0 + s - 280, 8)

    def bytes(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(b[i + j] << j for j in range(8)) for i in range(0, len(b), 8))


def last_le(table, v):
    return max(i for i, base in enumerate(table) if base <= v)


def deflate(data):
    n = len(data)
    head, prev = [None] * 32768, [None] * 32768
    out = Bits()
    out.value(1, 1)
    out.value(1, 2)

    def h(p):
        return ((((data[p] << 10) ^ (data[p + 1] << 5) ^ data[p + 2]) * 0x9E3779B1) & 0xFFFFFFFF) >> 17

    def insert(p):
        if p + 3 <= n:
            prev[p & 0x7FFF] = head[h(p)]
            head[h(p)] = p

    i = 0
    while i < n:
        if i + 3 > n:
            out.symbol(data[i]); insert(i); i += 1
            continue
        longest = min(258, n - i)
        best, dist, cand, seen = 0, 0, head[h(i)], 0
        while cand is not None and cand < i and i - cand <= 32768 and seen < 48:
            seen += 1
            k = min(best, longest - 1)
            if data[cand + k] == data[i + k]:
                m = 0
                while m < longest and data[cand + m] == data[i + m]:
                    m += 1
                if m > best:
                    best, dist = m, i - cand
                    if m == longest:
                        break
            cand = prev[cand & 0x7FFF]
        if best >= 3:
            s = 28 if best == 258 else last_le(LEN_BASE[:28], best)
            out.symbol(257 + s); out.value(best - LEN_BASE[s], LEN_EXTRA[s])
            d = last_le(DIST_BASE, dist)
            out.code(d, 5); out.value(dist - DIST_BASE[d], DIST_EXTRA[d])
            for p in range(i, i + best):
                insert(p)
            i += best
        else:
            out.symbol(data[i]); insert(i); i += 1
    out.symbol(256)
    return out.bytes()


if __name__ == '__main__':
    open(sys.argv[2], 'wb').write(deflate(open(sys.argv[1], 'rb').read()))
