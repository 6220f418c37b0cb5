#!/usr/bin/env python3
"""Independent SipHash (128-bit output) used to derive the SipHash-1-3 vectors in siphash_test.cpp.

It is checked first against rows of the published SipHash-2-4 128-bit reference table (key bytes 00..0f,
message bytes 00..n-1); the 1-3 vectors then come from the same code with only the round counts changed.
Run: python3 tests/siphash_vectors.py
"""

MASK = (1 << 64) - 1


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def sipround(v):
    v[0] = (v[0] + v[1]) & MASK; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32)
    v[2] = (v[2] + v[3]) & MASK; v[3] = rotl(v[3], 16); v[3] ^= v[2]
    v[0] = (v[0] + v[3]) & MASK; v[3] = rotl(v[3], 21); v[3] ^= v[0]
    v[2] = (v[2] + v[1]) & MASK; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32)


def siphash128(msg: bytes, k0: int, k1: int, c: int, d: int) -> bytes:
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D ^ 0xEE, k0 ^ 0x6C7967656E657261,
         k1 ^ 0x7465646279746573]
    padded = msg + bytes((-len(msg) - 1) % 8) + bytes([len(msg) & 0xFF])
    for i in range(0, len(padded), 8):
        m = int.from_bytes(padded[i:i + 8], "little")
        v[3] ^= m
        for _ in range(c):
            sipround(v)
        v[0] ^= m
    v[2] ^= 0xEE
    for _ in range(d):
        sipround(v)
    h1 = v[0] ^ v[1] ^ v[2] ^ v[3]
    v[1] ^= 0xDD
    for _ in range(d):
        sipround(v)
    h2 = v[0] ^ v[1] ^ v[2] ^ v[3]
    return h1.to_bytes(8, "little") + h2.to_bytes(8, "little")


REFERENCE_KEY = bytes(range(16))
K0 = int.from_bytes(REFERENCE_KEY[:8], "little")
K1 = int.from_bytes(REFERENCE_KEY[8:], "little")
# Rows 0, 7, 8 and 15 of the published SipHash-2-4 128-bit table.
REFERENCE_24 = {
    0: "a3817f04ba25a8e66df67214c7550293",
    7: "a1f1ebbed8dbc153c0b84aa61ff08239",
    8: "3b62a9ba6258f5610f83e264f31497b4",
    15: "5493e99933b0a8117e08ec0f97cfc3d9",
}

for n, expected in REFERENCE_24.items():
    assert siphash128(bytes(range(n)), K0, K1, 2, 4).hex() == expected, n

for n in (0, 1, 7, 8, 9, 15, 16, 63):
    tag = siphash128(bytes(range(n)), K0, K1, 1, 3)
    h1 = int.from_bytes(tag[:8], "little")
    h2 = int.from_bytes(tag[8:], "little")
    print(f"    {{{n}, 0x{h1:016x}ULL, 0x{h2:016x}ULL}},")

# The asset table's form: key words 0 and a 64-bit table key over a path text.
for text, k1 in (("/index.html", 0x0123456789ABCDEF), ("", 0), ("/assets/x.js", 0xFFFFFFFFFFFFFFFF)):
    tag = siphash128(text.encode(), 0, k1, 1, 3)
    print(f'    {{"{text}", 0x{k1:016x}ULL, 0x{int.from_bytes(tag[:8], "little"):016x}ULL, '
          f'0x{int.from_bytes(tag[8:], "little"):016x}ULL}},')
