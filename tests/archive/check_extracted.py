#!/usr/bin/env python3
"""krelx over whole archives, checked against Python's own zip reader.

    check_extracted.py KRELX LIST_EACH [--raw] ARCHIVE...

For each archive: the class entries that Python's zipfile finds (a .jmod's
four-byte header is stepped over), in byte order of their names (entries of
one name in directory order), those of archives inside it (found by their
first bytes, read by zipfile from memory) in the place of their archive and
named after it ("lib/x.jar!/a/B.class"), are extracted once, each into a file of its
own, and listed as single files, one after the other in one process
(LIST_EACH, tests/archive/list_each.cpp, prints what krelx prints for each
file alone); krelx over the whole archive must print, for each, "### " and
the name, then exactly those bytes, and end with status 0 (everything
listed; LIST_EACH ends each listing as krel does, with 1). Then the archive
is extracted into a folder, and krelx over the folder must print the same as
over the archive but for the nested classes (a folder's archives are files). With --raw, all run with -b.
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


def run_to_file(command, work, stdin=None):
    """Runs `command` with its output in a file of `work`, read back whole
    (a pipe hands a listing of hundreds of megabytes over in small reads)."""
    out_path = os.path.join(work, "out")
    with open(out_path, "wb") as out:
        run = subprocess.run(command, input=stdin, stdout=out, stderr=subprocess.PIPE)
    with open(out_path, "rb") as out:
        data = out.read()
    os.remove(out_path)
    return run.returncode, data, run.stderr


def krelx(binary, options, source, work):
    status, out, _ = run_to_file([binary, *options, source], work)
    return status, out


def naming_split(data):
    """The pieces of `data` around its naming lines "### N" (each at the start
    of a line), as re.split(rb"^### (\d+)\n", data, flags=re.M) gives them:
    the text before the first, then each number and the text after it.
    Split on the marker in one pass; a "### " that starts no naming line is
    joined back to the text it stands in."""
    pieces = (b"\n" + data).split(b"\n### ")
    # Each piece with the line end that the next marker took back: it ends
    # the piece's last line (or names its number), but for the marker put in
    # front of the data.
    texts = [piece + b"\n" for piece in pieces[:-1]] + [pieces[-1]]
    texts[0] = texts[0][1:] if not data.startswith(b"### ") else b""
    parts = [texts[0]]
    naming = re.compile(rb"(\d+)\n")
    for text in texts[1:]:
        m = naming.match(text)
        if m is None:
            parts[-1] += b"### " + text
        else:
            parts.append(m.group(1))
            parts.append(text[m.end():])
    return parts


def signed(status):
    return status - 256 if status > 127 else status


def nested_archive(data):
    """The archive an entry's bytes are, by their first bytes, or None."""
    if len(data) < 22 or data[:4] not in (b"PK\x03\x04", b"PK\x05\x06", b"JM\x01\x00"):
        return None
    if data[:4] == b"JM\x01\x00":
        data = data[4:]
    return zipfile.ZipFile(io.BytesIO(data))


def class_entries(archive, prefix=""):
    """(full path, bytes) of every class entry, in the order krelx lists
    them: byte order of the names (entries of one name in directory order,
    Python sorts stably), an archive inside (a jar in a .jmod's lib/) in its
    place, its own entries named after it and "!/"."""
    infos = sorted(archive.infolist(), key=lambda i: i.filename.encode("utf-8"))
    for info in infos:
        if info.filename.endswith(".class"):
            yield prefix + info.filename, archive.read(info)
        elif not info.is_dir():
            inner = nested_archive(archive.read(info))
            if inner is not None:
                yield from class_entries(inner, prefix + info.filename + "!/")


def check(binary, list_each, options, path, work):
    archive = open_archive(path)
    infos = list(class_entries(archive))
    single = os.path.join(work, "single")
    os.makedirs(single, exist_ok=True)
    files = []
    for n, (name, data) in enumerate(infos):
        assert name.isascii() and name.isprintable(), "the check expects plain names: %r" % name
        files.append("%06d.class" % n)
        with open(os.path.join(single, files[-1]), "wb") as f:
            f.write(data)
    # Alone, one after the other in one process, in the reverse order, so that
    # nothing one listing leaves behind shapes the next as it does in krelx's
    # own run; each file under its number, the listings then put back in
    # order under their entries' names (no listing line starts with "### ").
    numbers = "".join("%s\t%d\n" % (files[n], n) for n in reversed(range(len(files))))
    status, out, err = run_to_file([list_each, single, *options], work, numbers.encode())
    if signed(status) != 1:
        raise SystemExit("%s: %s" % (path, err.decode(errors="replace").strip()))
    parts = naming_split(out)
    if parts[0] != b"":
        raise SystemExit("%s: the single listings start with no naming line" % path)
    alone = {int(number): listing for number, listing in zip(parts[1::2], parts[2::2])}
    def listing(keep):
        return b"".join(b"### " + name.encode() + b"\n" + alone[n] for n, (name, _) in enumerate(infos) if keep(name))
    expected = listing(lambda name: True)

    status, whole = krelx(binary, options, path, work)
    if signed(status) != 0:
        raise SystemExit("%s: krelx ends with %d, not 0" % (path, signed(status)))
    if whole != expected:
        report(path, expected, whole)

    nested = sum("!/" in name for name, _ in infos)
    if nested == len(infos):
        print("%s: %d class entries, all in archives inside it, the same as alone" % (path, len(infos)))
        return
    folder = os.path.join(work, "folder")
    for info in archive.infolist():
        if not info.is_dir() and not os.path.isabs(info.filename) and ".." not in info.filename.split("/"):
            archive.extract(info, folder)
    status, listed = krelx(binary, options, folder, work)
    if signed(status) != 0:
        raise SystemExit("%s extracted: krelx ends with %d, not 0" % (path, signed(status)))
    # A folder's archives are files like any other: only the classes at the top.
    top = listing(lambda name: "!/" not in name)
    if listed != top:
        report(path + " extracted into a folder", top, listed)
    print("%s: %d class entries (%d in archives inside it), %d bytes of listing, the same as alone and as a folder"
          % (path, len(infos), nested, len(whole)))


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
