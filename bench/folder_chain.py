#!/usr/bin/env python3
"""krelx over a chain of folders: peak memory and time per level.

    bench/folder_chain.py KRELX [--levels 1000,4000,16000] [--name-length 255] [--rounds R]

A benchmark, not a test: it prints a table and exits 0. Needs /usr/bin/time
(GNU time) for the peak resident memory.

Each row is a chain of LEVELS folders, one inside the other, each named by
NAME-LENGTH bytes, with one class (examples/Hello.class) at the bottom: the
median wall time of `krelx CHAIN`, its peak resident memory, and both per
level. The walk keeps one path for the whole chain and the name of each
level, so the figures per level stay flat as the chain grows (the path at
the bottom is LEVELS x (NAME-LENGTH + 1) bytes, and the naming line prints
it once). The chain is made and removed through descriptors (mkdir and open
relative to the level above), so no path of it is ever longer than one name,
and removed by rm; a file system that refuses the depth says so in its row.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_chain(top, levels, length, payload):
    names = []
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(levels):
            name = ("%06d" % i + "x" * length)[:length]
            os.mkdir(name, dir_fd=fd)
            below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
            names.append(name)
        out = os.open("Hello.class", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(out, payload)
        os.close(out)
    finally:
        os.close(fd)
    return "/".join(names) + "/Hello.class"


def remove_chain(top):
    # rm walks the tree level by level (Python's rmtree recurses once per level).
    subprocess.run(["rm", "-rf", top], check=False)


def measure(krelx, chain, expected_first):
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", krelx, chain], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    first = run.stdout.split(b"\n", 1)[0]
    if first != expected_first:
        raise SystemExit("unexpected naming line (%d bytes), status %d" % (len(first), run.returncode))
    peak_kib = int(run.stderr.decode().strip().splitlines()[-1])
    return wall, peak_kib


def main():
    args = sys.argv[1:]
    if not args:
        raise SystemExit(__doc__)
    krelx = os.path.abspath(args[0])
    levels = [1000, 4000, 16000]
    length = 255
    rounds = 3
    i = 1
    while i < len(args):
        if args[i] == "--levels":
            levels = [int(x) for x in args[i + 1].split(",")]
        elif args[i] == "--name-length":
            length = int(args[i + 1])
        elif args[i] == "--rounds":
            rounds = int(args[i + 1])
        else:
            raise SystemExit("unknown argument " + args[i])
        i += 2
    with open(os.path.join(ROOT, "examples", "Hello.class"), "rb") as f:
        payload = f.read()
    print("| levels of %d-byte names | wall s | per level us | peak MiB | peak per level bytes |" % length)
    print("| ---: | ---: | ---: | ---: | ---: |")
    for n in levels:
        top = tempfile.mkdtemp(prefix="krel_chain_")
        try:
            try:
                relative = make_chain(top, n, length, payload)
            except OSError as e:
                print("| %d | the file system refused the chain: %s | | | |" % (n, e.strerror))
                continue
            expected = b"### " + relative.encode()
            runs = [measure(krelx, top, expected) for _ in range(rounds)]
            wall = statistics.median(r[0] for r in runs)
            peak = statistics.median(r[1] for r in runs)
            print("| %d | %.3f | %.1f | %.1f | %.0f |" % (n, wall, wall / n * 1e6, peak / 1024, peak * 1024 / n))
        finally:
            remove_chain(top)
    return 0


if __name__ == "__main__":
    sys.exit(main())
