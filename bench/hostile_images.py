#!/usr/bin/env python3
"""krelx over hostile runtime images: peak memory and time, on one worker and on eight.

    bench/hostile_images.py KRELX [--rounds R] [--workers 1,8]

A benchmark, not a test: it prints a table and exits 0. Needs /usr/bin/time
(GNU time) for the peak resident memory and taskset for the workers.

Each image holds one sound class and eight hostile resources of one shape:
- zip layers: a location of 1,000 bytes whose zip layer declares 1 GiB and
  holds a stream that really inflates to 1 GiB of zeros (1 MB each);
- shared texts: string-sharing layers of 65,534 constants that all name one
  text of 65,535 bytes (4 GB once undone), four declaring 16 MiB (as large as
  a class may be) in header and location, four 2^31 - 1 bytes in the header
  and 1,000 in the location;
- one blob: eight locations on one stored blob of 256 MiB (a hole of a sparse
  file);
- long names: a sparse file of 1 GiB whose 5,000 class locations name one
  64 KiB text three times, with `krelx IMAGE no.Such`.
The cap it is held to is in docs/archives.md and docs/runtime-images.md: 64 MiB
of listings and the classes they come from, one 16 MiB resource past it, and
the runtime's own.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib


class Image:
    def __init__(self):
        self.strings = bytearray(b"\0")
        self.interned = {}
        self.resources = []  # (module, parent, base, extension, stored bytes, compressed, size, offset or None)

    def text(self, s):
        if not s:
            return 0
        if s not in self.interned:
            self.interned[s] = len(self.strings)
            self.strings += s.encode() + b"\0"
        return self.interned[s]

    def add(self, module, parent, base, stored, compressed, size, offset=None, extension="class"):
        self.resources.append((self.text(module), self.text(parent), self.text(base), self.text(extension),
                               stored, compressed, size, offset))

    def layer(self, kind, size, body):
        return struct.pack("<IQQII", 0xCAFEFAFA, len(body), size, self.text(kind), 0xFFFFFFFF) + b"\0" + body

    def build(self):
        locations = bytearray(b"\0")
        at = []
        content = 0
        for module, parent, base, extension, stored, compressed, size, offset in self.resources:
            at.append(len(locations))
            values = [0, module, parent, base, extension, content if offset is None else offset, compressed, size]
            content += len(stored)
            for kind in range(1, 8):
                v = values[kind]
                if v == 0:
                    continue
                n = max(1, (v.bit_length() + 7) // 8)
                locations.append(kind << 3 | (n - 1))
                locations += v.to_bytes(n, "big")
            locations.append(0)
        table = len(self.resources)
        out = bytearray(struct.pack("<7I", 0xCAFEDADA, 1 << 16, 0, table, table, len(locations), len(self.strings)))
        out += b"\0" * (4 * table)
        out += b"".join(struct.pack("<I", a) for a in at)
        out += locations + self.strings
        for r in self.resources:
            out += r[4]
        return bytes(out)


def shared_number(v):
    # Below 2^29 in one to three bytes whose first carries the top bit and the count.
    size = min((v.bit_length() + 2) // 8 + 1, 4)
    if size == 4:
        return v.to_bytes(4, "big")
    b = bytearray(v.to_bytes(size, "big"))
    b[0] |= 0x80 | size << 5
    return bytes(b)


def sound_class():
    with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples", "Hello.class"),
              "rb") as f:
        return f.read()


def write(path, data, size=0):
    with open(path, "wb") as f:
        f.write(data)
        if size > len(data):
            f.seek(size - 1)
            f.write(b"\0")


def images(directory):
    made = []
    hello = sound_class()
    # Zip layers that inflate to 1 GiB each.
    img = Image()
    img.add("m", "a", "Hello", hello, 0, len(hello))
    stream = zlib.compressobj(9)
    zeros = b"\0" * (1 << 24)
    bomb = b"".join(stream.compress(zeros) for _ in range(64)) + stream.flush()
    for i in range(8):
        stored = img.layer("zip", 1 << 30, bomb)
        img.add("m", "p", "Layer%d" % i, stored, len(stored), 1000)
    made.append(("eight zip layers of 1 GiB", [os.path.join(directory, "layers.jimage")], img.build(), 0))
    # Shared texts.
    img = Image()
    img.add("m", "a", "Hello", hello, 0, len(hello))
    name = shared_number(img.text("t" * 65535))
    shared = b"\xCA\xFE\xBA\xBE\0\0\0\x34\xFF\xFF" + (b"\x17" + name) * 65534
    for i in range(8):
        declared = 16 << 20 if i % 2 == 0 else 0x7FFFFFFF
        stored = img.layer("compact-cp", declared, shared)
        img.add("m", "p", "Shared%d" % i, stored, len(stored), 16 << 20 if i % 2 == 0 else 1000)
    made.append(("eight shared-text bombs", [os.path.join(directory, "shared.jimage")], img.build(), 0))
    # One blob.
    img = Image()
    img.add("m", "a", "Hello", hello, 0, len(hello))
    for i in range(8):
        img.add("m", "p", "Blob%d" % i, b"", 256 << 20, 1000, offset=len(hello))
    data = img.build()
    made.append(("eight locations on one 256 MiB blob", [os.path.join(directory, "blob.jimage")], data,
                 len(data) + (256 << 20)))
    # Long names.
    img = Image()
    for i in range(5000):
        t = "n" * 65535
        img.add(t, t, t, b"", 0, 0)
    path = os.path.join(directory, "names.jimage")
    made.append(("5,000 names of 192 KiB, sparse 1 GiB, no.Such", [path, "no.Such"], img.build(), 1 << 30))
    return made


def measure(krelx, cpus, args):
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", "taskset", "-c", cpus, krelx] + args,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    return wall, int(run.stderr.decode().strip().splitlines()[-1]), run.returncode


def main():
    args = sys.argv[1:]
    if not args:
        raise SystemExit(__doc__)
    krelx = os.path.abspath(args[0])
    rounds = 3
    cores = os.cpu_count() or 1
    workers_runs = [1, min(8, cores)]
    i = 1
    while i < len(args):
        if args[i] == "--rounds":
            rounds = int(args[i + 1])
        elif args[i] == "--workers":
            workers_runs = [int(x) for x in args[i + 1].split(",")]
        else:
            raise SystemExit("unknown argument " + args[i])
        i += 2
    print("| image | workers | wall s | peak MiB | status |")
    print("| ---- | ---: | ---: | ---: | ---: |")
    with tempfile.TemporaryDirectory(prefix="krel_images_") as directory:
        for what, run_args, data, size in images(directory):
            write(run_args[0], data, size)
            for workers in workers_runs:
                runs = [measure(krelx, "0-%d" % (workers - 1), run_args) for _ in range(rounds)]
                wall = statistics.median(r[0] for r in runs)
                peak = statistics.median(r[1] for r in runs)
                print("| %s | %d | %.3f | %.1f | %d |" % (what, workers, wall, peak / 1024, runs[0][2]))
            os.unlink(run_args[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
