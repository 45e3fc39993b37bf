#!/usr/bin/env python3
"""krelx over hostile archives: time per directory entry and peak memory.

    bench/hostile_archives.py KRELX [--rounds R]

A benchmark, not a test: it prints a table and exits 0. Needs /usr/bin/time
(GNU time) for the peak resident memory.

Rows:
- a zip whose directory entries all share one local header (no class among
  them) at 2^14, 2^17 and 2^20 entries: the median wall time of krelx over it
  and that time per entry, which stays flat when reading the directory is
  linear (it once grew 4.4x per doubling);
- an end record claiming a 1 GiB directory over zeros (a sparse file): time
  and peak memory of the refusal;
- a jar of ten copies of one class whose listing is about 300 MB (one text
  of 65,535 bytes named by 4,500 String constants), output to /dev/null and
  to a reader that takes it at about 300 MB/s: krelx's peak memory against
  the class alone and against the documented cap (cli/archive.h: 64 MiB of
  listings made ahead, plus the entry being written and each worker's fixed
  buffers);
- archives inside archives: a nested bomb of 16 x 16 and of 16 x 16 x 16
  jars of 16 MiB each (4 and 64 GiB in a few hundred KB), and chains of 8
  and 1,000 jars in jars: time and peak memory, held by the 256 MiB that one
  top-level entry may inflate and the depth limit of 8.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def shared_header_zip(path, n):
    data = b"x"
    crc = zlib.crc32(data)
    name = b"a.txt"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, 1, 1, len(name), 0) + name + data
    directory = bytearray()
    for i in range(n):
        entry = b"e%07d.txt" % i
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc, 1, 1, len(entry),
                                 0, 0, 0, 0, 0, 0) + entry
    body = bytes(local) + bytes(directory)
    tail = b""
    count = n
    if n > 0xFFFF:
        tail = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, n, n, len(directory), len(local))
        tail += struct.pack("<IIQI", 0x07064B50, 0, len(body), 1)
        count = 0xFFFF
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), len(local), 0)
    with open(path, "wb") as f:
        f.write(body + tail + end)


def claimed_directory(path):
    claimed = 1 << 30
    with open(path, "wb") as f:
        f.write(b"PK\x03\x04")
        f.seek(4 + claimed)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1000, 1000, claimed, 4, 0))


def u2(v):
    return struct.pack(">H", v)


def large_listing_class(strings):
    pool = bytearray()
    pool += b"\x01" + u2(4) + b"Bomb"       # 1
    pool += b"\x07" + u2(1)                 # 2: the class
    pool += b"\x01" + u2(65535) + b"x" * 65535  # 3: the text
    for _ in range(strings):
        pool += b"\x08" + u2(3)
    count = 4 + strings
    return (b"\xCA\xFE\xBA\xBE" + u2(0) + u2(52) + u2(count) + bytes(pool) + u2(0x21) + u2(2) + u2(0) +
            u2(0) + u2(0) + u2(0) + u2(0))


def zip_bytes(entries, stored=False):
    """A zip of (name, bytes) entries, deflated (or stored)."""
    out = bytearray()
    directory = bytearray()
    method = 0 if stored else 8
    for name, data in entries:
        if stored:
            compressed = data
        else:
            packed = zlib.compressobj(9, zlib.DEFLATED, -15)
            compressed = packed.compress(data) + packed.flush()
        crc = zlib.crc32(data)
        name = name.encode()
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(compressed), len(data),
                           len(name), 0) + name + compressed
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc, len(compressed),
                                 len(data), len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), len(out), 0)
    return bytes(out) + bytes(directory) + end


def jar_of(path, entries, stored=False):
    with open(path, "wb") as f:
        f.write(zip_bytes(entries, stored))


def small_class(name):
    """A class named `name` with nothing in it."""
    name = name.encode()
    pool = b"\x01" + u2(len(name)) + name + b"\x07" + u2(1)
    return b"\xCA\xFE\xBA\xBE" + u2(0) + u2(52) + u2(3) + pool + u2(0x21) + u2(2) + u2(0) + u2(0) * 4


def nested_bomb(path, copies=16, levels=3):
    """Archives of archives, `copies` of each at every level, `levels` deep
    below the file; at the bottom a jar of 16 MiB (zeros and a class) that
    deflates to 16 KB: copies^levels x 16 MiB in all (64 GiB for 16 and 3)."""
    bottom = zip_bytes([("pad", bytes((16 << 20) - 4096)), ("Z.class", small_class("Z"))], stored=True)
    level = bottom
    for depth in range(levels):
        level = zip_bytes([("l%d_%02d.jar" % (depth, i), level) for i in range(copies)])
    with open(path, "wb") as f:
        f.write(level)


def nested_chain(path, depth):
    """A jar holding a class and a jar holding a class and a jar ..., `depth`
    jars below the file: past the depth limit the rest is refused."""
    level = zip_bytes([("A.class", small_class("A"))])
    for _ in range(depth):
        level = zip_bytes([("A.class", small_class("A")), ("in.jar", level)])
    with open(path, "wb") as f:
        f.write(level)


def timed(krelx, path):
    start = time.monotonic()
    subprocess.run([krelx, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def peak_kib(krelx, path, slow=False):
    """Peak resident memory of krelx over path, in KiB; output to /dev/null,
    or to a reader that takes 1 MiB every 3 ms."""
    command = ["/usr/bin/time", "-f", "%M", krelx, path]
    if not slow:
        run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return int(run.stderr.decode().split()[-1])
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    while child.stdout.read(1 << 20):
        time.sleep(0.003)
    return int(child.stderr.read().decode().split()[-1])


def main():
    krelx = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--rounds" else 3
    with tempfile.TemporaryDirectory() as work:
        print("%-44s %10s %14s %10s" % ("case", "wall s", "per entry us", "peak MiB"))
        for bits in (14, 17, 20):
            path = os.path.join(work, "shared%d.zip" % bits)
            shared_header_zip(path, 1 << bits)
            seconds = statistics.median(timed(krelx, path) for _ in range(rounds))
            peak = peak_kib(krelx, path) / 1024
            print("%-44s %10.3f %14.3f %10.1f" % ("shared local header, 2^%d entries" % bits, seconds,
                                                  seconds / (1 << bits) * 1e6, peak))
            os.remove(path)
        path = os.path.join(work, "claimed.zip")
        claimed_directory(path)
        seconds = statistics.median(timed(krelx, path) for _ in range(rounds))
        print("%-44s %10.3f %14s %10.1f" % ("end record claiming a 1 GiB directory", seconds, "",
                                            peak_kib(krelx, path) / 1024))
        os.remove(path)

        bomb = large_listing_class(4500)
        alone = os.path.join(work, "Bomb.class")
        with open(alone, "wb") as f:
            f.write(bomb)
        jar = os.path.join(work, "bombs.jar")
        jar_of(jar, [("b/%d.class" % i, bomb) for i in range(10)])
        listing = subprocess.run([krelx, alone], stdout=subprocess.PIPE).stdout
        print("large-listing class: %d bytes, %d in the jar, listing %.0f MB each" %
              (len(bomb), os.path.getsize(jar), len(listing) / 1e6))
        del listing
        print("%-44s %10s %14s %10.1f" % ("the class alone", "", "", peak_kib(krelx, alone) / 1024))
        print("%-44s %10s %14s %10.1f" % ("ten of them in a jar, to /dev/null", "", "", peak_kib(krelx, jar) / 1024))
        print("%-44s %10s %14s %10.1f" % ("ten of them in a jar, to a slow reader", "", "",
                                          peak_kib(krelx, jar, slow=True) / 1024))
        print("cap (cli/archive.h): 64 MiB of listings made ahead + the entry being written (at most 13 x 16 MiB)"
              " + about 0.3 MiB per worker")

        # Archives inside archives: each top-level entry may inflate 256 MiB
        # of archives and their classes, no more; a chain stops 8 deep.
        for copies, levels in ((16, 2), (16, 3)):
            path = os.path.join(work, "nested.jar")
            nested_bomb(path, copies, levels)
            seconds = statistics.median(timed(krelx, path) for _ in range(rounds))
            print("%-44s %10.3f %14s %10.1f" % ("nested bomb, %d^%d x 16 MiB in %d KB" % (
                copies, levels, os.path.getsize(path) // 1024), seconds, "", peak_kib(krelx, path) / 1024))
        for depth in (8, 1000):
            path = os.path.join(work, "chain.jar")
            nested_chain(path, depth)
            seconds = statistics.median(timed(krelx, path) for _ in range(rounds))
            print("%-44s %10.3f %14s %10.1f" % ("a chain of %d jars in jars" % depth, seconds, "",
                                                peak_kib(krelx, path) / 1024))


if __name__ == "__main__":
    main()
