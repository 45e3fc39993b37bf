#!/usr/bin/env python3
"""krelx -sysinfo against Python's own view of the same bytes: for a class
file, a folder's file, a jar's entries (stored and deflated), a .jmod's
entry, a runtime image's entry and standard input (a class and a jar), the
header's path, date, size and SHA-256 are those that os.stat, zipfile and
hashlib give (and, for the image, those javap -sysinfo prints); the listing
under the header is the listing without -sysinfo; with --json the object's
"sysinfo" field holds the same facts, the rest of the object is unchanged,
and every object validates against the shipped schema; wrong spellings are
refused.

    check_sysinfo.py KRELX SCHEMA CLASS_DIR [JDK]

CLASS_DIR holds compiled classes (tests/fixtures/classes); JDK, when it is
there, is a JDK folder whose jmods/java.base.jmod, lib/modules and
bin/javap are read too. Without Python's jsonschema module the objects are
parsed and compared but not validated (said once)."""
import datetime
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

LABELS = ("Class File:", "Modified:", "Size:", "SHA-256:")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def report(what):
    """Prints the failures and the verdict; the process's status."""
    for failure in failures:
        print("FAIL:", failure)
    print(f"{'FAILED' if failures else 'passed'}: {what}, {len(failures)} failures")
    return 1 if failures else 0


def run(krelx, args, stdin=b""):
    return subprocess.run([krelx, *args], input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def utc_text(seconds):
    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=int(seconds))
    return when.strftime("%Y-%m-%dT%H:%M:%S") + "Z"


def dos_text(info):
    return "%04d-%02d-%02dT%02d:%02d:%02d" % info.date_time


def expected_lines(path, modified, data):
    """The header as docs/command-line.md describes it."""
    lines = ["Class File:          " + path]
    if modified is not None:
        lines.append("Modified:            " + modified)
    lines.append("Size:                %d %s" % (len(data), "byte" if len(data) == 1 else "bytes"))
    lines.append("SHA-256:             " + hashlib.sha256(data).hexdigest())
    return lines


def split_header(lines):
    """The header lines at the start of a class's lines, and the rest."""
    n = 0
    while n < len(lines) and lines[n].startswith(LABELS):
        n += 1
    return lines[:n], lines[n:]


def blocks(text):
    """A listing of many classes as (name, lines) per naming line."""
    result = []
    for line in text.decode("utf-8", "replace").split("\n"):
        if line.startswith("### "):
            result.append((line[4:], []))
        elif result:
            result[-1][1].append(line)
    return result


def check_single(krelx, what, args, path, modified, data, stdin=b""):
    """One class, alone: the header, then the listing without -sysinfo, in
    every text view."""
    for view in ([], ["-a"], ["-s"], ["-d"], ["-b"]):
        got = run(krelx, ["-sysinfo", *view, *args], stdin)
        plain = run(krelx, [*view, *args], stdin)
        label = f"{what} {' '.join(view)}"
        check(got.returncode == 0 and got.stderr == b"", f"{label}: status {got.returncode}, {got.stderr!r}")
        header, rest = split_header(got.stdout.decode().split("\n"))
        check(header == expected_lines(path, modified, data), f"{label}: header {header}")
        check("\n".join(rest).encode() == plain.stdout, f"{label}: the listing under the header differs")


def check_many(krelx, what, args, expected, stdin=b""):
    """A source of many classes: each entry's header under its naming line.
    `expected` maps an entry's name to (path, modified, bytes)."""
    for view in ([], ["-a"]):
        got = run(krelx, ["-sysinfo", *view, *args], stdin)
        plain = dict(blocks(run(krelx, [*view, *args], stdin).stdout))
        label = f"{what} {' '.join(view)}"
        check(got.returncode == 0, f"{label}: status {got.returncode}, {got.stderr!r}")
        listed = blocks(got.stdout)
        check(sorted(name for name, _ in listed) == sorted(expected), f"{label}: entries {[n for n, _ in listed]}")
        for name, lines in listed:
            if name not in expected:
                continue
            header, rest = split_header(lines)
            check(header == expected_lines(*expected[name]), f"{label}: {name}: header {header}")
            check(rest == plain.get(name), f"{label}: {name}: the listing under the header differs")


def json_objects(krelx, args, stdin=b""):
    run_ = run(krelx, args, stdin)
    return [json.loads(line) for line in run_.stdout.decode("utf-8").splitlines()], run_.returncode


def check_json(krelx, validator, what, args, expected, stdin=b""):
    """--json -sysinfo: each object's field, the rest as without it.
    `expected` maps an object's source to (path, modified, bytes)."""
    for form in (["--json"], ["--json", "-a"]):
        objects, status = json_objects(krelx, ["-sysinfo", *form, *args], stdin)
        plain, _ = json_objects(krelx, [*form, *args], stdin)
        label = f"{what} {' '.join(form)}"
        check(status == 0 and len(objects) == len(expected) == len(plain), f"{label}: {len(objects)} objects")
        for got, without in zip(objects, plain):
            if validator is not None:
                errors = [e.message for e in validator.iter_errors(got)]
                check(not errors, f"{label}: schema: {errors[:2]}")
            field = got.pop("sysinfo", None)
            check(got == without, f"{label}: {got.get('source')}: the object differs beyond its sysinfo")
            path, modified, data = expected.get(got.get("source"), (None, None, b""))
            want = {"path": path, "modified": modified, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
            check(field == want, f"{label}: {got.get('source')}: {field} != {want}")


def main():
    krelx, schema_path, class_dir = sys.argv[1:4]
    jdk = sys.argv[4] if len(sys.argv) > 4 else ""
    try:
        import jsonschema
        with open(schema_path, encoding="utf-8") as f:
            validator = jsonschema.Draft7Validator(json.load(f))
    except ImportError:
        print("note: python3-jsonschema is not installed: the objects are compared, not validated")
        validator = None
    scratch = tempfile.mkdtemp()
    try:
        names = ["Arrays.class", "Planet.class", "Nested$1.class"]
        classes = {n: open(os.path.join(class_dir, n), "rb").read() for n in names}

        # A class file with a date set, and one as it was just written.
        one = os.path.join(scratch, "One.class")
        with open(one, "wb") as f:
            f.write(classes["Arrays.class"])
        os.utime(one, (1234567890, 1234567890))
        check(utc_text(os.stat(one).st_mtime) == "2009-02-13T23:31:30Z", "the date set is not the date read")
        check_single(krelx, "class file", [one], one, utc_text(os.stat(one).st_mtime), classes["Arrays.class"])
        now = os.path.join(scratch, "Now.class")
        shutil.copyfile(os.path.join(class_dir, "Planet.class"), now)
        check_single(krelx, "new class file", [now], now, utc_text(os.stat(now).st_mtime), classes["Planet.class"])

        # Standard input: no date.
        check_single(krelx, "standard input", ["-"], "standard input", None, classes["Arrays.class"],
                     classes["Arrays.class"])

        # A folder: each file's path below it, its own date.
        folder = os.path.join(scratch, "folder")
        os.makedirs(os.path.join(folder, "p"))
        for k, name in enumerate(names):
            path = os.path.join(folder, "p", name)
            with open(path, "wb") as f:
                f.write(classes[name])
            os.utime(path, (1600000000 + 7 * k, 1600000000 + 7 * k))
        in_folder = {f"p/{n}": (f"{folder}/p/{n}", utc_text(os.stat(os.path.join(folder, "p", n)).st_mtime),
                                classes[n]) for n in names}
        check_many(krelx, "folder", [folder], in_folder)

        # A jar: one entry stored, the others deflated, each with a DOS date of its own.
        jar = os.path.join(scratch, "app.jar")
        dates = [(2021, 7, 4, 13, 5, 58), (1999, 12, 31, 23, 59, 58), (1980, 1, 1, 0, 0, 0)]
        with zipfile.ZipFile(jar, "w") as z:
            z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
            for k, name in enumerate(names):
                info = zipfile.ZipInfo("com/x/" + name, date_time=dates[k])
                info.compress_type = zipfile.ZIP_STORED if k == 0 else zipfile.ZIP_DEFLATED
                z.writestr(info, classes[name])
        with zipfile.ZipFile(jar) as z:
            truth = {i.filename: (dos_text(i), z.read(i.filename)) for i in z.infolist() if i.filename.endswith(".class")}
            check(all(i.compress_size != i.file_size for i in z.infolist()[2:]), "the jar's entries are not deflated")
        in_jar = {n: (f"{jar}!/{n}", d, b) for n, (d, b) in truth.items()}
        check_many(krelx, "jar", [jar], in_jar)
        jar_bytes = open(jar, "rb").read()
        from_stdin = {n: (f"standard input!/{n}", d, b) for n, (d, b) in truth.items()}
        check_many(krelx, "jar from standard input", ["-"], from_stdin, jar_bytes)
        # Looked up by name in the class path.
        found = {"com/x/Planet.class": in_jar["com/x/Planet.class"]}
        check_many(krelx, "jar on the class path", ["-cp", jar, "com.x.Planet", "com.x.Arrays"],
                   {**found, "com/x/Arrays.class": in_jar["com/x/Arrays.class"]})

        # JSON: the same facts, for a file, standard input, a jar and a jar from standard input.
        check_json(krelx, validator, "class file", [one],
                   {one: (one, "2009-02-13T23:31:30Z", classes["Arrays.class"])})
        check_json(krelx, validator, "standard input", ["-"],
                   {"standard input": ("standard input", None, classes["Arrays.class"])}, classes["Arrays.class"])
        check_json(krelx, validator, "jar", [jar], in_jar)
        check_json(krelx, validator, "jar from standard input", ["-"], from_stdin, jar_bytes)

        # A JDK's .jmod (a zip after its header) and its runtime image.
        jmod = os.path.join(jdk, "jmods", "java.base.jmod")
        image = os.path.join(jdk, "lib", "modules")
        if jdk and os.path.exists(jmod):
            with zipfile.ZipFile(jmod) as z:
                entry = "classes/java/lang/Object.class"
                info = z.getinfo(entry)
                check_many(krelx, "jmod", [jmod, "java.lang.Object"],
                           {entry: (f"{jmod}!/{entry}", dos_text(info), z.read(entry))})
        if jdk and os.path.exists(image) and os.path.exists(os.path.join(jdk, "bin", "javap")):
            javap = subprocess.run([os.path.join(jdk, "bin", "javap"), "-sysinfo", "java.lang.Object"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout
            sizes = [line.split("size ")[1].split(" ")[0] for line in javap.splitlines() if "size " in line]
            digests = [line.split()[-1] for line in javap.splitlines() if "SHA-256 checksum" in line]
            got = run(krelx, ["-sysinfo", "-a", "--jdk", jdk, "java.lang.Object"])
            listed = blocks(got.stdout)
            check(len(listed) == 1 and sizes and digests, f"image: {len(listed)} classes; javap said {javap[:200]!r}")
            if listed and sizes and digests:
                header, _ = split_header(listed[0][1])
                entry = "java.base/java/lang/Object.class"
                want = ["Class File:          " + f"{image}!/{entry}",
                        "Modified:            " + utc_text(os.stat(image).st_mtime),
                        "Size:                " + sizes[0] + " bytes", "SHA-256:             " + digests[0]]
                check(header == want, f"image: header {header} != {want}")
        else:
            print(f"note: no JDK at {jdk!r}: the .jmod and the runtime image are left out")

        # Wrong spellings are refused, the right one twice too; without it no header.
        for args, why in ((["--sysinfo"], "--sysinfo: unknown option"), (["-sysInfo"], "-sysInfo: unknown option"),
                          (["-Sysinfo"], "-Sysinfo: unknown option"), (["-sysinfo", "-sysinfo"], "-sysinfo: given twice")):
            got = run(krelx, [*args, one])
            check(got.returncode == 2 and got.stdout == b"" and got.stderr.startswith(f"krelx: {why}\n".encode()),
                  f"{args}: status {got.returncode}, {got.stderr!r}")
        for args in ([one], ["-a", jar], ["--json", jar]):
            check(b"Class File:" not in run(krelx, args).stdout and b"sysinfo" not in run(krelx, args).stdout,
                  f"{args}: file facts without -sysinfo")
    finally:
        shutil.rmtree(scratch)
    return report("krelx -sysinfo")


if __name__ == "__main__":
    sys.exit(main())
