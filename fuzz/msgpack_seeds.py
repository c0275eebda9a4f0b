#!/usr/bin/env python3
"""Writes the msgpack fuzz target's seed frames of colliding map keys into a folder.

Each frame is one map whose keys an unmixed hash puts in one slot of the map index: integers that
differ only above bit 24, multiples of the table size, reals that differ in low mantissa bits,
NaN keys (the same bits and many payloads), arrays holding NaN, and such maps nested. The target
aborts on any decoded map whose index has a long probe run, so the frames need not be big enough
to time out: small ones keep the fuzzer fast.
    fuzz/msgpack_seeds.py build-fuzz/corpus/msgpack
"""
import os
import struct
import sys

KEYS = 2000  # about 20 KB a frame: in one slot, runs five times the target's bound
TABLE = 4096  # the index's slot count for KEYS keys


def map32(entries):
    return b"\xdf" + struct.pack(">I", len(entries)) + b"".join(k + v for k, v in entries)


def int64(i):
    return b"\xd3" + struct.pack(">q", i)


def real_bits(bits):
    return b"\xcb" + struct.pack(">Q", bits)


def small(i):
    return bytes([i & 0x7F])


def families(n):
    yield "ints_above_bit_24", map32([(int64(k << 24), small(k)) for k in range(n)])
    yield "ints_above_bit_32", map32([(int64(k << 32), small(k)) for k in range(n)])
    yield "multiples_of_table_size", map32([(int64(k * TABLE), small(k)) for k in range(n)])
    yield "reals_low_mantissa", map32(
        [(real_bits(0x3FF0000000000000 + k), small(k)) for k in range(n)])
    yield "nan_repeated", map32([(real_bits(0x7FF8000000000000), small(k)) for k in range(n)])
    yield "nan_payloads", map32([(real_bits(0xFFF8000000000000 + k), small(k)) for k in range(n)])
    yield "arrays_of_nan", map32(
        [(b"\x92" + real_bits(0x7FF8000000000000) + small(k), small(k)) for k in range(n)])
    # Maps of colliding keys inside a map, and small maps whose keys are near-equal arrays.
    inner = map32([(int64(k << 24), small(k)) for k in range(n // 4)])
    yield "nested_maps", map32([(int64(k), inner) for k in range(4)])
    near = [b"\x9f" + b"\x00" * 14 + small(k) for k in range(11)]
    yield "small_maps_of_array_keys", b"\xdd" + struct.pack(">I", n // 20) + b"".join(
        b"\x8b" + b"".join(k + b"\x01" for k in near) for _ in range(n // 20))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: fuzz/msgpack_seeds.py FOLDER")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, frame in families(KEYS):
        with open(os.path.join(sys.argv[1], "collide_" + name + ".msgpack"), "wb") as f:
            f.write(frame)


if __name__ == "__main__":
    main()
