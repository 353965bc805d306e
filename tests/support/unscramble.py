#!/usr/bin/env python3
"""Reference message unscrambler used as a known-answer oracle by the tests.

Written on its own from the rule: a 32-bit signed state starts at the seed; output byte i is input byte i XOR
key[(s * M1 + A1) mod 30]; then s = s * M2 + A2, divided by D (integer division) when it exceeds T.

  unscramble.py KEYTABLE SEED M1 A1 M2 A2 T D HEXINPUT     prints the output as hex
KEYTABLE is comma-separated byte values (0x.. or decimal).
"""
import sys


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def c_mod(a, b):
    r = abs(a) % b
    return -r if a < 0 else r


def unscramble(data, key, seed, m1, a1, m2, a2, t, d):
    out = bytearray()
    s = seed
    for byte in data:
        index = c_mod(wrap32(s * m1 + a1), 30)
        if index < 0:
            index += 30
        out.append(byte ^ key[index])
        s = wrap32(s * m2 + a2)
        if s > t:
            s = int(s / d)
    return bytes(out)


def main(argv):
    key = [int(x, 0) for x in argv[1].split(",")]
    seed, m1, a1, m2, a2, t, d = (int(x, 0) for x in argv[2:9])
    data = bytes.fromhex(argv[9]) if len(argv) > 9 else b""
    print(unscramble(data, key, seed, m1, a1, m2, a2, t, d).hex())


if __name__ == "__main__":
    main(sys.argv)
