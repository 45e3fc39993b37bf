#!/usr/bin/env python3
"""krelx escapes every invisible format character and every noncharacter,
and only those among the characters it has no other rule for, checked
against Python's own unicodedata.

    check_format_chars.py KRELX FORMAT_CHARS_INC

Every code point from U+00A0 to U+10FFFF but the surrogates goes into a
hand-assembled class, a few thousand to each Utf8 constant, as modified
UTF-8 (those past U+FFFF as their surrogate pair). krelx's pool listing must
show each one of general category Cf, each of the 66 noncharacters
(U+FDD0..U+FDEF and the last two code points of every plane) and the line
and paragraph separators as \\uXXXX (past U+FFFF: the two units of its
pair), and every other one as its UTF-8 bytes.

The listing's table comes from the unicodedata of some Python
(listing/text/make_format_chars.py): when this Python's Unicode version is
not the table's, the check is skipped (status 77), as the two would part
over the characters that one of the versions has not assigned.
"""
import re
import struct
import subprocess
import sys
import tempfile
import os
import unicodedata

SKIPPED = 77
PER_CONSTANT = 4096


def is_noncharacter(c):
    return 0xFDD0 <= c <= 0xFDEF or (c & 0xFFFE) == 0xFFFE


def escaped(c):
    return unicodedata.category(chr(c)) == "Cf" or is_noncharacter(c) or c in (0x2028, 0x2029)


def units(c):
    if c < 0x10000:
        return [c]
    c -= 0x10000
    return [0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)]


def modified_utf8(c):
    out = b""
    for u in units(c):
        out += chr(u).encode("utf-8", "surrogatepass")
    return out


def expected(c):
    if escaped(c):
        return "".join("\\u%04X" % u for u in units(c)).encode("ascii")
    return chr(c).encode("utf-8")


def class_file(chunks):
    pool = b""
    for chunk in chunks:
        text = b"".join(modified_utf8(c) for c in chunk)
        pool += struct.pack(">BH", 1, len(text)) + text
    count = len(chunks) + 1
    # No this class, no super class, no members, no attributes.
    return (struct.pack(">IHHH", 0xCAFEBABE, 0, 52, count) + pool +
            struct.pack(">HHHHHHH", 0x0021, 0, 0, 0, 0, 0, 0))


def main():
    krelx, table = sys.argv[1], sys.argv[2]
    with open(table, encoding="utf-8") as f:
        version = re.search(r"unicode-version: (\S+)", f.read()).group(1)
    if version != unicodedata.unidata_version:
        print("skipped: the table is of Unicode %s, this Python's unicodedata of %s"
              % (version, unicodedata.unidata_version))
        return SKIPPED
    points = [c for c in range(0xA0, 0x110000) if not 0xD800 <= c <= 0xDFFF]
    chunks = [points[i:i + PER_CONSTANT] for i in range(0, len(points), PER_CONSTANT)]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "every_character.class")
        with open(path, "wb") as f:
            f.write(class_file(chunks))
        run = subprocess.run([krelx, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # krelx ends a listing with 0.
    if run.returncode != 0:
        print("krelx ended with status %d: %s" % (run.returncode, run.stderr.decode("utf-8", "replace")))
        return 1
    shown = {}
    for line in run.stdout.split(b"\n"):
        m = re.match(rb"^ *(\d+)\) Utf8:      (.*)$", line)
        if m:
            shown[int(m.group(1))] = m.group(2)
    faults = 0
    checked = escapes = 0
    for slot, chunk in enumerate(chunks, 1):
        text = shown.get(slot)
        if text is None:
            print("no line for constant %d" % slot)
            faults += 1
            continue
        at = 0
        for c in chunk:
            want = expected(c)
            if text[at:at + len(want)] != want:
                print("U+%04X (%s): shown as %r, not %r"
                      % (c, unicodedata.category(chr(c)), text[at:at + 12], want))
                faults += 1
                break
            at += len(want)
            checked += 1
            escapes += escaped(c)
        else:
            if at != len(text):
                print("constant %d: more than its characters: %r" % (slot, text[at:at + 12]))
                faults += 1
    noncharacters = sum(1 for c in points if is_noncharacter(c))
    print("%d code points checked, %d of them escaped (%d noncharacters), Unicode %s: %d faults"
          % (checked, escapes, noncharacters, version, faults))
    if noncharacters != 66:
        print("not all 66 noncharacters were checked")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
