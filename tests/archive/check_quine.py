#!/usr/bin/env python3
"""krelx over a zip quine: an archive whose one entry inflates to the
archive itself, byte for byte.

    check_quine.py KRELX
    check_quine.py --write PATH     (only writes the quine: a seed of the archive fuzzer)

The quine is built here: its deflate stream is made of two kinds of steps of
ten bytes each, stored blocks that print the next n steps of the stream
("L n") and blocks of fixed codes that repeat the last n steps printed
("R n"), arranged so that the stream prints the local header before it,
itself, and the central directory after it; the CRC-32 that the headers
carry, and that the stream prints, is solved for as a fixed point (the
CRC-32 is affine in its input's bits). zlib and Python's zipfile are the
truth that it is a quine: the entry reads back as the whole file. krelx must
refuse the entry as an archive that holds itself, at once, with its line,
and end with status 1.
"""
import functools
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

STEP = 10  # bytes of one step


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        """`count` bits of `value`, least significant first."""
        for i in range(count):
            self.acc |= ((value >> i) & 1) << self.n
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def put_code(self, code, length):
        """A Huffman code, most significant bit first."""
        for i in reversed(range(length)):
            self.put((code >> i) & 1, 1)


# The fixed codes: (symbol, extra bits, base) of lengths and distances.
LENGTHS = [(257 + i, e, b) for i, (e, b) in enumerate(
    [(0, 3), (0, 4), (0, 5), (0, 6), (0, 7), (0, 8), (0, 9), (0, 10), (1, 11), (1, 13), (1, 15), (1, 17),
     (2, 19), (2, 23), (2, 27), (2, 31), (3, 35), (3, 43), (3, 51), (3, 59), (4, 67), (4, 83), (4, 99),
     (4, 115), (5, 131), (5, 163), (5, 195), (5, 227)])]
DISTANCES = [(i, e, b) for i, (e, b) in enumerate(
    [(0, 1), (0, 2), (0, 3), (0, 4), (1, 5), (1, 7), (2, 9), (2, 13), (3, 17), (3, 25), (4, 33), (4, 49),
     (5, 65), (5, 97), (6, 129), (6, 193), (7, 257), (7, 385), (8, 513), (8, 769), (9, 1025), (9, 1537)])]


def literal_code(symbol):
    """The fixed code of a literal/length symbol: (code, bits)."""
    if symbol < 144:
        return 0x30 + symbol, 8
    if symbol < 256:
        return 0x190 + symbol - 144, 9
    if symbol < 280:
        return symbol - 256, 7
    return 0xC0 + symbol - 280, 8


def pick(table, value):
    for symbol, extra, base in reversed(table):
        if value >= base:
            return symbol, extra, value - base
    raise ValueError(value)


def copy_bits(length, distance):
    symbol, extra, _ = pick(LENGTHS, length)
    _, dextra, _ = pick(DISTANCES, distance)
    return literal_code(symbol)[1] + extra + 5 + dextra


def literal_step(n, final=False):
    """Two stored blocks: an empty one, then one of the next n steps."""
    length = n * STEP
    return b"\x00" + struct.pack("<HH", 0, 0xFFFF) + bytes([1 if final else 0]) + struct.pack("<HH", length,
                                                                                          length ^ 0xFFFF)


@functools.lru_cache(maxsize=None)
def repeat_step(n, final=False):
    """Blocks of fixed codes that repeat the last n steps: one of copies of
    one distance whose lengths add up, then empty ones, chosen so that they
    take exactly one step (3 header bits and 7 bits of the end code each)."""
    total, distance = n * STEP, n * STEP
    for empty in range(0, 6):
        for parts in range(1, 4):
            for split in splits(total, parts):
                if 10 * (1 + empty) + sum(copy_bits(length, distance) for length in split) != 8 * STEP:
                    continue
                bits = Bits()
                for block in range(1 + empty):
                    bits.put(1 if final and block == empty else 0, 1)
                    bits.put(1, 2)  # fixed codes
                    for length in split if block == 0 else []:
                        symbol, extra, rest = pick(LENGTHS, length)
                        bits.put_code(*literal_code(symbol))
                        bits.put(rest, extra)
                        dsymbol, dextra, drest = pick(DISTANCES, distance)
                        bits.put_code(dsymbol, 5)
                        bits.put(drest, dextra)
                    bits.put_code(0, 7)  # end of block
                assert bits.n == 0 and len(bits.out) == STEP
                return bytes(bits.out)
    raise SystemExit("no repeat of %d steps in one step" % n)


def splits(total, parts):
    if parts == 1:
        if 3 <= total <= 258:
            yield [total]
        return
    for first in range(3, min(258, total - 3) + 1):
        for rest in splits(total - first, parts - 1):
            yield [first] + rest


def quine_with(crc):
    name = b"quine1.zip"
    comment = b"qq"
    p = 30 + len(name)
    s = 46 + len(name) + 22 + len(comment)
    assert p % STEP == 0 and s % STEP == 0
    pn, sn = p // STEP, s // STEP
    L, R = literal_step, repeat_step
    # The steps, as the lead of the table: each row's steps, and what they print.
    def code(P, S):
        steps = [L(pn + 1), P, L(pn + 1), R(pn + 1), L(1), R(pn + 1), L(1), L(1), L(4), R(pn + 1), L(1), L(1), L(4),
                 R(4), L(4), R(4), L(4), R(4), L(4), R(4), L(4), R(4), L(0), L(0), L(sn + 1), R(4), L(0), L(0),
                 L(sn + 1), R(sn + 1, True), S, R(sn + 1, True)]
        return b"".join(steps)
    code_length = len(code(bytes(p), bytes(s)))
    size = p + code_length + s
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, code_length, size, len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, code_length, size,
                          len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), p + code_length, len(comment)) + comment
    return local + code(local, central + end) + central + end


def solve_crc():
    """The CRC-32 c with crc32(quine_with(c)) == c: (A + I) c = b over GF(2)."""
    b = zlib.crc32(quine_with(0))
    columns = [zlib.crc32(quine_with(1 << i)) ^ b for i in range(32)]
    # Rows of the system: for each bit j, sum_i (A[j][i] + I[j][i]) c_i = b_j.
    rows = []
    for j in range(32):
        mask = 0
        for i in range(32):
            if ((columns[i] >> j) & 1) ^ (i == j):
                mask |= 1 << i
        rows.append([mask, (b >> j) & 1])
    where = {}
    for col in range(32):
        pivot = next((r for r in range(32) if r not in where.values() and rows[r][0] >> col & 1), None)
        if pivot is None:
            continue
        where[col] = pivot
        for r in range(32):
            if r != pivot and rows[r][0] >> col & 1:
                rows[r][0] ^= rows[pivot][0]
                rows[r][1] ^= rows[pivot][1]
    if any(rows[r][0] == 0 and rows[r][1] for r in range(32)):
        raise SystemExit("no CRC-32 fixed point for this layout")
    c = 0
    for col, r in where.items():
        c |= rows[r][1] << col
    return c


def main():
    crc = solve_crc()
    quine = quine_with(crc)
    if sys.argv[1] == "--write":
        with open(sys.argv[2], "wb") as f:
            f.write(quine)
        return
    krelx = sys.argv[1]
    # The truth: zlib inflates the entry's data to the whole file, and its CRC-32 is the one recorded.
    data = quine[40:40 + struct.unpack_from("<I", quine, 18)[0]]
    inflated = zlib.decompressobj(-15).decompress(data)
    if inflated != quine or zlib.crc32(inflated) != crc:
        raise SystemExit("the archive built is no quine")
    if zipfile.ZipFile(io.BytesIO(quine)).read("quine1.zip") != quine:
        raise SystemExit("zipfile does not read the quine back as itself")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "quine.zip")
        with open(path, "wb") as f:
            f.write(quine)
        run = subprocess.run([krelx, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        expected = b"### quine1.zip\nERROR: Archive holds itself, not opened.\n\n"
        if run.returncode != 1 or run.stdout != expected:
            raise SystemExit("krelx over the quine: status %d, output %r" % (run.returncode, run.stdout[:200]))
        if not run.stderr.endswith(b": 1 of 1 class could not be listed\n"):
            raise SystemExit("krelx over the quine: standard error %r" % run.stderr)
    print("a zip quine of %d bytes, refused as an archive that holds itself" % len(quine))


if __name__ == "__main__":
    main()
