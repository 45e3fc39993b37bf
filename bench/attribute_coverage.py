#!/usr/bin/env python3
"""Counts, per attribute name, how many attributes krelx decoded and how many it
dumped, over every class of some archives (jars, jmods) or folders, and checks
that every listing is valid UTF-8 with no control byte but the line end.

    bench/attribute_coverage.py <krelx> <source> [source ...]

Each class is extracted with Python's zipfile (a jmod's four header bytes are
skipped by zipfile itself, which finds the directory from the end) into a
scratch folder and listed by krelx as a single file. An attribute counts as
dumped when the line after its header is a hex-dump line; as decoded
otherwise. Not part of the test run: it needs the archives and takes a while.
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import zipfile

PREDEFINED = """ConstantValue Code StackMapTable BootstrapMethods NestHost NestMembers
PermittedSubclasses Exceptions InnerClasses EnclosingMethod Synthetic Signature Record SourceFile
LineNumberTable LocalVariableTable LocalVariableTypeTable SourceDebugExtension Deprecated
RuntimeVisibleAnnotations RuntimeInvisibleAnnotations RuntimeVisibleParameterAnnotations
RuntimeInvisibleParameterAnnotations RuntimeVisibleTypeAnnotations RuntimeInvisibleTypeAnnotations
AnnotationDefault MethodParameters Module ModulePackages ModuleMainClass ModuleHashes ModuleResolution
ModuleTarget CharacterRangeTable SourceID CompilationID StackMap""".split()

HEADER = re.compile(rb"^( *)\d+\) ([A-Za-z_$][A-Za-z0-9_$]*)$")
DUMP = re.compile(rb"^ *[0-9A-F]{8}:  ")


def classes_of(source, scratch):
    if os.path.isdir(source):
        for top, _, names in os.walk(source):
            for n in names:
                if n.endswith(".class"):
                    yield os.path.join(top, n)
        return
    with zipfile.ZipFile(source) as z:
        for i, info in enumerate(z.infolist()):
            if info.filename.endswith(".class") and not info.is_dir():
                path = os.path.join(scratch, "%d.class" % i)
                with open(path, "wb") as f:
                    f.write(z.read(info))
                yield path


def list_one(krelx, path):
    r = subprocess.run([krelx, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return path, r.returncode, r.stdout


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    krelx = os.path.abspath(sys.argv[1])
    decoded = collections.Counter()
    dumped = collections.Counter()
    statuses = collections.Counter()
    unclean = []
    classes = 0
    for source in sys.argv[2:]:
        with tempfile.TemporaryDirectory(prefix="krel-coverage-") as scratch:
            paths = list(classes_of(source, scratch))
            with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                for path, status, out in pool.map(lambda p: list_one(krelx, p), paths):
                    classes += 1
                    statuses[status] += 1
                    try:
                        out.decode("utf-8")
                        clean = not any(b < 0x20 and b != 0x0A or b == 0x7F for b in out)
                    except UnicodeDecodeError:
                        clean = False
                    if not clean:
                        unclean.append(source + ": " + os.path.basename(path))
                    lines = out.split(b"\n")
                    for k, line in enumerate(lines):
                        m = HEADER.match(line)
                        if not m:
                            continue
                        name = m.group(2).decode()
                        following = lines[k + 1] if k + 1 < len(lines) else b""
                        if DUMP.match(following):
                            dumped[name] += 1
                        elif name in PREDEFINED:
                            decoded[name] += 1
        print("%s: done" % source, file=sys.stderr)
    print("classes: %d; krelx statuses: %s" % (classes, dict(sorted(statuses.items()))))
    print("listings that are not clean UTF-8 text: %d" % len(unclean))
    for u in unclean[:20]:
        print("  " + u)
    print()
    print("| attribute | decoded | dumped |")
    print("|---|---:|---:|")
    for name in sorted(set(decoded) | set(dumped), key=lambda n: -(decoded[n] + dumped[n])):
        print("| %s | %d | %d |" % (name, decoded[name], dumped[name]))
    missing = [n for n in PREDEFINED if n in dumped]
    print()
    print("predefined attributes dumped somewhere: %s" % (", ".join(missing) if missing else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
