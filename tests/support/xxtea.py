#!/usr/bin/env python3
"""Reference script cipher used as a known-answer oracle by the tests.

Written on its own from the packaging rules (tag, XXTEA with delta 0x9E3779B9 and 6 + 52/n rounds over
little-endian words, key zero-padded to 16 bytes, plain bytes zero-padded and followed by a length word).

  xxtea.py encipher KEY SIGN < plain > tagged
  xxtea.py decipher KEY SIGN < tagged > plain     (exit status 2 when the data does not decipher)
  xxtea.py encipher|decipher KEY SIGN FILE...      (each FILE to FILE.out; FILE.out is not written when
                                                   FILE does not decipher)
"""
import struct
import sys

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def key_words(key: bytes):
    return list(struct.unpack("<4I", key[:16].ljust(16, b"\0")))


def _mx(s, y, z, p, e, k):
    left = ((z >> 5) ^ ((y << 2) & MASK)) + ((y >> 3) ^ ((z << 4) & MASK))
    right = (s ^ y) + (k[(p & 3) ^ e] ^ z)
    return (left ^ right) & MASK


def encrypt_words(v, k):
    n = len(v)
    if n < 2:
        return v
    q = 6 + 52 // n
    s = 0
    z = v[-1]
    for _ in range(q):
        s = (s + DELTA) & MASK
        e = (s >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            v[p] = (v[p] + _mx(s, y, z, p, e, k)) & MASK
            z = v[p]
    return v


def decrypt_words(v, k):
    n = len(v)
    if n < 2:
        return v
    q = 6 + 52 // n
    s = (q * DELTA) & MASK
    y = v[0]
    for _ in range(q):
        e = (s >> 2) & 3
        for p in range(n - 1, -1, -1):
            z = v[p - 1]  # v[-1] for p == 0
            v[p] = (v[p] - _mx(s, y, z, p, e, k)) & MASK
            y = v[p]
        s = (s - DELTA) & MASK
    return v


def encipher(plain: bytes, key: bytes, sign: bytes) -> bytes:
    padded = plain + b"\0" * (-len(plain) % 4)
    v = list(struct.unpack("<%dI" % (len(padded) // 4), padded)) + [len(plain)]
    return sign + struct.pack("<%dI" % len(v), *encrypt_words(v, key_words(key)))


def decipher(data: bytes, key: bytes, sign: bytes):
    if not data.startswith(sign):
        return None
    body = data[len(sign):]
    if len(body) < 4 or len(body) % 4:
        return None
    n = len(body) // 4
    v = decrypt_words(list(struct.unpack("<%dI" % n, body)), key_words(key))
    m = v[-1]
    if m < 4 * n - 7 or m > 4 * n - 4:
        return None
    return struct.pack("<%dI" % n, *v)[:m]


def transform(mode, data, key, sign):
    return encipher(data, key, sign) if mode == "encipher" else decipher(data, key, sign)


def main():
    mode, key, sign = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
    if len(sys.argv) > 4:
        for name in sys.argv[4:]:
            with open(name, "rb") as f:
                out = transform(mode, f.read(), key, sign)
            if out is not None:
                with open(name + ".out", "wb") as f:
                    f.write(out)
        return 0
    out = transform(mode, sys.stdin.buffer.read(), key, sign)
    if out is None:
        return 2
    sys.stdout.buffer.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
