#!/usr/bin/env python3
"""krelx over whole archives, checked against Python's own zip reader.

    check_extracted.py KRELX LIST_EACH [--raw] ARCHIVE...

For each archive: the class entries that Python's zipfile finds (a .jmod's
four-byte header is stepped over), in byte order of their names (entries of
one name in directory order), are extracted once, each into a file of its
own, and listed as single files, one after the other in one process
(LIST_EACH, tests/archive/list_each.cpp, prints what krelx prints for each
file alone); krelx over the whole archive must print, for each, "### " and
the name, then exactly those bytes, and end with status 1. Then the archive
is extracted into a folder, and krelx over the folder must print the same as
over the archive. With --raw, all run with -b.
"""
import io
import os
import re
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


def check(binary, list_each, options, path, work):
    archive = open_archive(path)
    infos = [i for i in archive.infolist() if i.filename.endswith(".class")]
    # Python sorts stably: entries of one name keep the directory's order.
    infos.sort(key=lambda i: i.filename.encode("utf-8"))
    single = os.path.join(work, "single")
    os.makedirs(single, exist_ok=True)
    files = []
    for n, info in enumerate(infos):
        name = info.filename
        assert name.isascii() and name.isprintable(), "the check expects plain names: %r" % name
        files.append("%06d.class" % n)
        with open(os.path.join(single, files[-1]), "wb") as f:
            f.write(archive.read(info))
    # Alone, one after the other in one process, in the reverse order, so that
    # nothing one listing leaves behind shapes the next as it does in krelx's
    # own run; each file under its number, the listings then put back in
    # order under their entries' names (no listing line starts with "### ").
    numbers = "".join("%s\t%d\n" % (files[n], n) for n in reversed(range(len(files))))
    run = subprocess.run([list_each, single, *options], input=numbers.encode(), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if signed(run.returncode) != 1:
        raise SystemExit("%s: %s" % (path, run.stderr.decode(errors="replace").strip()))
    parts = re.split(rb"^### (\d+)\n", run.stdout, flags=re.M)
    if parts[0] != b"":
        raise SystemExit("%s: the single listings start with no naming line" % path)
    alone = {int(number): listing for number, listing in zip(parts[1::2], parts[2::2])}
    expected = b"".join(b"### " + info.filename.encode() + b"\n" + alone[n] for n, info in enumerate(infos))

    status, whole = krelx(binary, options, path)
    if signed(status) != 1:
        raise SystemExit("%s: krelx ends with %d, not 1" % (path, signed(status)))
    if whole != expected:
        report(path, expected, whole)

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
    binary, list_each = sys.argv[1], sys.argv[2]
    options = ["-b"] if sys.argv[3] == "--raw" else []
    archives = sys.argv[4 if options else 3:]
    for path in archives:
        if not os.path.exists(path):
            print("%s: not on this machine, skipped" % path)
            continue
        with tempfile.TemporaryDirectory() as work:
            check(binary, list_each, options, path, work)


if __name__ == "__main__":
    main()
