#!/usr/bin/env python3
"""krelx over whole archives, checked against Python's own zip reader.

    check_extracted.py KRELX [--raw] ARCHIVE...

For each archive: the class entries that Python's zipfile finds (a .jmod's
four-byte header is stepped over), in byte order of their names (entries of
one name in directory order), are extracted one by one and listed by krelx as
single files; krelx over the whole archive must print, for each, "### " and
the name, then exactly those bytes, and end with status 1. Then the archive
is extracted into a folder, and krelx over the folder must print the same as
over the archive. With --raw, both run with -b.
"""
import concurrent.futures
import io
import os
import subprocess
import sys
import tempfile
import zipfile


def open_archive(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"JM\x01\x00":
        data = data[4:]
    return zipfile.ZipFile(io.BytesIO(data))


def krelx(binary, options, source):
    run = subprocess.run([binary, *options, source], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return run.returncode, run.stdout


def signed(status):
    return status - 256 if status > 127 else status


def check(binary, options, path, work):
    archive = open_archive(path)
    infos = [i for i in archive.infolist() if i.filename.endswith(".class")]
    # Python sorts stably: entries of one name keep the directory's order.
    infos.sort(key=lambda i: i.filename.encode("utf-8"))
    files = []
    for n, info in enumerate(infos):
        name = os.path.join(work, "single", "%06d.class" % n)
        os.makedirs(os.path.dirname(name), exist_ok=True)
        with open(name, "wb") as f:
            f.write(archive.read(info))
        files.append(name)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        singles = list(pool.map(lambda f: krelx(binary, options, f), files))
    expected = io.BytesIO()
    for info, (status, listing) in zip(infos, singles):
        name = info.filename
        assert name.isascii() and name.isprintable(), "the check expects plain names: %r" % name
        if signed(status) != 1:
            raise SystemExit("%s: %s alone ends with %d" % (path, name, signed(status)))
        expected.write(b"### " + name.encode() + b"\n" + listing)

    status, whole = krelx(binary, options, path)
    if signed(status) != 1:
        raise SystemExit("%s: krelx ends with %d, not 1" % (path, signed(status)))
    if whole != expected.getvalue():
        report(path, expected.getvalue(), whole)

    folder = os.path.join(work, "folder")
    for info in archive.infolist():
        if not info.is_dir() and not os.path.isabs(info.filename) and ".." not in info.filename.split("/"):
            archive.extract(info, folder)
    status, listed = krelx(binary, options, folder)
    if signed(status) != 1:
        raise SystemExit("%s extracted: krelx ends with %d, not 1" % (path, signed(status)))
    if listed != whole:
        report(path + " extracted into a folder", whole, listed)
    print("%s: %d class entries, %d bytes of listing, the same as alone and as a folder"
          % (path, len(infos), len(whole)))


def report(what, expected, got):
    e = expected.split(b"\n")
    g = got.split(b"\n")
    for i, (a, b) in enumerate(zip(e, g)):
        if a != b:
            raise SystemExit("%s: line %d differs:\n  expected %r\n  got      %r" % (what, i + 1, a, b))
    raise SystemExit("%s: %d lines expected, %d printed" % (what, len(e), len(g)))


def main():
    binary = sys.argv[1]
    options = ["-b"] if sys.argv[2] == "--raw" else []
    archives = sys.argv[3 if options else 2:]
    for path in archives:
        if not os.path.exists(path):
            print("%s: not on this machine, skipped" % path)
            continue
        with tempfile.TemporaryDirectory() as work:
            check(binary, options, path, work)


if __name__ == "__main__":
    main()
