#!/usr/bin/env python3
"""krelx --compare as a user runs it: jars built here from small sources by
javac (and zipped by Python), compared in the three forms; the statuses, the
messages, the JSON records against docs/compare.schema.json, the Markdown
tables against class names that hold '|', '`' and a control byte.

    check_compare_cli.py KRELX SCHEMA [JAVAC]

The verdicts themselves are the API rules' (their own tests and the JVM
harness check them); these cases are ones whose verdicts the rules of
binary compatibility leave no doubt about. Skipped (status 77) without javac;
the schema check is skipped, said so, without python3-jsonschema."""
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

try:
    import jsonschema
except ImportError:
    jsonschema = None

# A final class, so that an added method cannot clash with a subclass's.
BASE = """package p;
public final class Lib {
    public int f(int x) { return x + 1; }
    public void g() {}
    public void io() {}
}
"""
VERSIONS = {
    "base": BASE,
    # A method added: every client still links and compiles.
    "added": BASE.replace("public void g() {}", "public void g() {}\n    public void h() {}"),
    # Only the code of a method changed.
    "code": BASE.replace("x + 1", "x + 2"),
    # A checked exception added to throws: callers still link, but a caller
    # that neither catches nor declares it no longer compiles.
    "throws": BASE.replace("public void io() {}", "public void io() throws java.io.IOException {}"),
    # A method removed: a caller compiled against the old build fails to link.
    "removed": BASE.replace("    public void g() {}\n", ""),
    # Methods whose names get a '|', a '`' and a control byte by hand
    # (javac takes none of them; the class file may hold them).
    "marks": BASE.replace("public void g() {}",
                          "public void g() {}\n    public void pipeXmark() {}\n    public void tickXmark() {}\n"
                          "    public void ctlXmark() {}"),
}
# Two jars of a .war: Sub's method moves up to Base, which another jar holds.
BASE_OLD = "package p;\npublic class Base { }\n"
SUB_OLD = "package q;\npublic class Sub extends p.Base { public int g() { return 1; } }\n"
BASE_NEW = "package p;\npublic class Base { public int g() { return 1; } }\n"
SUB_NEW = "package q;\npublic class Sub extends p.Base { }\n"
OTHER = """package p;
public final class Other { public int k() { return 1; } }
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def compile_version(javac, work, name, source, extra=()):
    src = os.path.join(work, "src-" + name)
    out = os.path.join(work, "classes-" + name)
    os.makedirs(os.path.join(src, "p"), exist_ok=True)
    with open(os.path.join(src, "p", "Lib.java"), "w") as f:
        f.write(source)
    files = [os.path.join(src, "p", "Lib.java")]
    for file_name, text in extra:
        with open(os.path.join(src, "p", file_name), "w") as f:
            f.write(text)
        files.append(os.path.join(src, "p", file_name))
    subprocess.run([javac, "--release", "11", "-g", "-d", out] + files, check=True)
    return out


def classes_of(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return found


def write_jar(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(entries):
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), entries[name])
    return path


def jar_bytes(entries):
    buffer = io.BytesIO()
    write_jar(buffer, entries)
    return buffer.getvalue()


def compile_sources(javac, work, name, sources):
    """Compiles {relative path: text}; returns {entry name: bytes}."""
    src = os.path.join(work, "src-" + name)
    out = os.path.join(work, "classes-" + name)
    files = []
    for relative, text in sources.items():
        path = os.path.join(src, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        files.append(path)
    subprocess.run([javac, "--release", "11", "-g", "-d", out] + files, check=True)
    return classes_of(out)


def run(krelx, *args):
    r = subprocess.run([krelx] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return r.returncode, r.stdout, r.stderr


def no_control_bytes(output, what):
    bad = [b for b in output if b < 0x20 and b != 0x0A or b == 0x7F]
    check(not bad, what + ": no raw control byte (found %r)" % bad[:5])


def main():
    krelx, schema_path = sys.argv[1], sys.argv[2]
    javac = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else shutil.which("javac")
    if not javac or not os.path.exists(javac):
        print("no javac: the comparison's command line is not checked")
        return 77
    work = tempfile.mkdtemp(prefix="krelx-compare-")
    try:
        jars = {}
        for name, source in VERSIONS.items():
            classes = classes_of(compile_version(javac, work, name, source))
            if name == "marks":
                lib = classes["p/Lib.class"]
                for marked, by in ((b"pipeXmark", b"pipe|mark"), (b"tickXmark", b"tick`mark"),
                                   (b"ctlXmark", b"ctl\x01mark")):
                    assert lib.count(marked) == 1
                    lib = lib.replace(marked, by)
                classes["p/Lib.class"] = lib
            jars[name] = classes
            write_jar(os.path.join(work, name + ".jar"), classes)
        # The same sources built once more: bytes alike, another file.
        write_jar(os.path.join(work, "base-again.jar"), classes_of(compile_version(javac, work, "again", BASE)))
        jar = lambda name: os.path.join(work, name + ".jar")
        check(run(krelx, "--compare", "--json", jar("base"), jar("marks"))[0] == 4,
              "the marked names read as a compatible change")

        # The statuses, in each form.
        for old, new, status in (("base", "base-again", 0), ("base", "added", 4), ("base", "code", 4),
                                 ("base", "throws", 5), ("base", "removed", 6), ("removed", "base", 4)):
            for form in ([], ["--json"], ["--markdown"]):
                got, out, err = run(krelx, "--compare", *form, jar(old), jar(new))
                check(got == status, "%s -> %s %s: status %d, wanted %d" % (old, new, form, got, status))
                check(err == b"", "%s -> %s %s: nothing on standard error (%r)" % (old, new, form, err))
            got, out, _ = run(krelx, "--compare", jar(old), jar(new))
            check((b"no difference" in out) == (status == 0), "%s -> %s: 'no difference' said when alike" % (old, new))

        # A source that cannot be read: status 1, its message, no report.
        missing = os.path.join(work, "base-1.0.jar")
        damaged = os.path.join(work, "damaged.jar")
        with open(damaged, "wb") as f:
            f.write(b"PK\x03\x04" + b"\x00" * 40)
        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        for old, new, bad, why in ((missing, jar("base"), missing, b"no such file"),
                                   (jar("base"), missing, missing, b"no such file"),
                                   (jar("base"), damaged, damaged, b"not a readable archive"),
                                   (jar("base"), empty, empty, b"no class files"),
                                   (jar("base"), jar("base") + os.pathsep + missing, missing, b"no such file")):
            for form in ([], ["--json"], ["--markdown"]):
                got, out, err = run(krelx, "--compare", *form, old, new)
                check(got == 1, "unreadable %s %s: status %d" % (bad, form, got))
                check(out == b"", "unreadable %s %s: no report (%r)" % (bad, form, out[:80]))
                check(err.startswith(b"krelx: " + bad.encode()) and why in err,
                      "unreadable %s %s: message %r" % (bad, form, err))

        # Wrong command lines: status 2, a message, nothing on standard output.
        for args in (["--compare", jar("base")], ["--compare", "-d", jar("base"), jar("added")],
                     ["--compare", "-b", jar("base"), jar("added")], ["--compare", "-a", jar("base"), jar("added")],
                     ["--compare", "-s", jar("base"), jar("added")],
                     ["--compare", "--json", "--markdown", jar("base"), jar("added")],
                     ["--compare", "-cp", work, jar("base"), jar("added")],
                     ["--compare", "--jdk", work, jar("base"), jar("added")],
                     ["--compare", "-", jar("added")], ["--markdown", jar("base")], ["--no-debug", jar("base")],
                     ["--compare", "-public", "-private", jar("base"), jar("added")]):
            got, out, err = run(krelx, *args)
            check(got == 2 and out == b"" and b"Try 'krelx --help'" in err, "wrong command line %s: %d %r" % (args, got, err))

        # Classes paired by name in both builds, narrowed by a pattern; a
        # class path as a build; a multi-release entry by its whole name.
        other = classes_of(compile_version(javac, work, "other", BASE, [("Other.java", OTHER)]))
        versioned = dict(jars["base"])
        versioned["META-INF/versions/11/p/Lib.class"] = jars["base"]["p/Lib.class"]
        versioned_new = dict(jars["base"])
        versioned_new["META-INF/versions/11/p/Lib.class"] = jars["removed"]["p/Lib.class"]
        write_jar(jar("versioned"), versioned)
        write_jar(jar("versioned-new"), versioned_new)
        write_jar(jar("other"), {"p/Other.class": other["p/Other.class"]})
        got, out, _ = run(krelx, "--compare", "--json", jar("versioned"), jar("versioned-new"))
        summary = json.loads(out.splitlines()[-1])["summary"]
        classes = {json.loads(line).get("class") for line in out.splitlines()[:-1]}
        check(got == 6 and summary["changed_classes"] == ["META-INF/versions/11/p/Lib"]
              and classes == {"META-INF/versions/11/p/Lib"},
              "a multi-release entry is paired and named by its whole name: %d %s %s" % (got, summary, classes))
        got, out, _ = run(krelx, "--compare", "--json", jar("base"), jar("removed") + os.pathsep + jar("other"))
        summary = json.loads(out.splitlines()[-1])["summary"]
        check(got == 6 and summary["added_classes"] == ["p/Other"] and summary["changed_classes"] == ["p/Lib"]
              and summary["old"]["classes"] == 1 and summary["new"]["classes"] == 2,
              "a class path as NEW: %d %s" % (got, summary))
        got, out, _ = run(krelx, "--compare", "--json", jar("base"), jar("removed") + os.pathsep + jar("other"), "p.Other")
        summary = json.loads(out.splitlines()[-1])["summary"]
        check(got == 4 and summary["added_classes"] == ["p/Other"] and summary["changed_classes"] == []
              and summary["old"]["classes"] == 0, "a pattern narrows both builds: %d %s" % (got, summary))
        # A class path with a class twice: the first place's counts, as a
        # class path has it, whichever build the other place's copy is from.
        # (the one without g: NEW has a method more, status 4).
        for old, status in ((jar("base") + os.pathsep + jar("removed"), 0), (jar("removed") + os.pathsep + jar("base"), 4)):
            got, _, _ = run(krelx, "--compare", old, jar("base-again"))
            check(got == status, "a class path's first copy of a class counts: %s -> %d" % (old, got))
        # A folder and a single class file are builds as a jar is.
        folder = os.path.join(work, "folder")
        os.makedirs(os.path.join(folder, "p"))
        with open(os.path.join(folder, "p", "Lib.class"), "wb") as f:
            f.write(jars["removed"]["p/Lib.class"])
        for new in (folder, os.path.join(folder, "p", "Lib.class")):
            got, out, _ = run(krelx, "--compare", "--json", jar("base"), new)
            summary = json.loads(out.splitlines()[-1])["summary"]
            check(got == 6 and summary["changed_classes"] == ["p/Lib"], "%s as NEW: %d %s" % (new, got, summary))
        got, out, err = run(krelx, "--compare", jar("base"), jar("added"), "p.Nothing")
        check(got == 1 and out == b"" and b"p.Nothing: no class matched" in err, "a pattern that picks nothing: %r" % err)

        # An entry that cannot be read is counted for its build; in the new
        # build it is taken as breaking whoever loads it.
        broken = dict(jars["base"])
        broken["p/Lib.class"] = b"\xca\xfe\xba\xbe broken"
        write_jar(jar("broken"), broken)
        for old, new, status, side in (("base", "broken", 6, "new"), ("broken", "base", 4, "old")):
            got, out, err = run(krelx, "--compare", "--json", jar(old), jar(new))
            summary = json.loads(out.splitlines()[-1])["summary"]
            check(got == status and summary[side]["unreadable_classes"] == ["p/Lib"] and
                  b"1 of 1 class could not be read" in err,
                  "an unreadable entry in %s: %d %s %r" % (side, got, summary, err))

        # A member added or removed is one record, the API change, which
        # carries the member's lines: never also a code change of it.
        for old, new, member, kind, sign in (("base", "added", "h:()V", "method-added", "+"),
                                             ("base", "removed", "g:()V", "method-removed", "-")):
            got, out, _ = run(krelx, "--compare", "--json", jar(old), jar(new))
            named = [r for r in map(json.loads, out.splitlines()[:-1]) if r["member"] == member]
            check([r["kind"] for r in named] == [kind], "%s -> %s: %s reported once, as %s: %s" %
                  (old, new, member, kind, [r["kind"] for r in named]))
            lines = named[0]["hunks"] if named else []
            check(any(line.startswith(sign + " ") and "return" in line for line in lines) and
                  all(line[:1] in (sign, "@") for line in lines),
                  "%s -> %s: the %s's record holds its code, every line %s: %s" % (old, new, kind, sign, lines))
            got, out, _ = run(krelx, "--compare", jar(old), jar(new))
            check(out.count(b" " + member.encode() + b":") == 1, "%s -> %s: the text names %s once" % (old, new, member))

        # The Markdown form: one heading a hunk (the code's own), no heading
        # of the report's in front of it.
        got, out, _ = run(krelx, "--compare", "--markdown", jar("base"), jar("code"))
        text = out.decode("utf-8")
        headings = [line for line in text.split("\n") if line.startswith("@@")]
        check(len(headings) == 1 and re.match(r"^@@ -\d+,\d+ \+\d+,\d+ p/Lib f:\(I\)I @@ code-changed$", headings[0]),
              "Markdown: one heading for the one hunk: %s" % headings)

        # Archives inside archives: a .war whose WEB-INF/lib jars changed.
        # Classes pair by their whole path; a pattern picks them by their
        # own name; the API rules find a class of another inner jar by its
        # binary name (Sub's method moved to Base: compatible).
        old_classes = compile_sources(javac, work, "war-old", {"p/Lib.java": BASE, "p/Base.java": BASE_OLD,
                                                               "q/Sub.java": SUB_OLD, "p/Other.java": OTHER})
        new_classes = compile_sources(javac, work, "war-new", {"p/Lib.java": VERSIONS["removed"],
                                                               "p/Base.java": BASE_NEW, "q/Sub.java": SUB_NEW,
                                                               "p/Other.java": OTHER})

        def war(path, classes):
            return write_jar(path, {
                "WEB-INF/lib/x.jar": jar_bytes({n: classes[n] for n in ("p/Lib.class", "p/Base.class")}),
                "WEB-INF/lib/y.jar": jar_bytes({"q/Sub.class": classes["q/Sub.class"]}),
                "WEB-INF/classes/p/Other.class": classes["p/Other.class"]})

        old_war = war(os.path.join(work, "old.war"), old_classes)
        new_war = war(os.path.join(work, "new.war"), new_classes)
        got, out, err = run(krelx, "--compare", "--json", old_war, new_war)
        records = [json.loads(line) for line in out.splitlines()]
        summary = records[-1]["summary"]
        check(got == 6 and summary["changed_classes"] == ["WEB-INF/lib/x.jar!/p/Base", "WEB-INF/lib/x.jar!/p/Lib",
                                                          "WEB-INF/lib/y.jar!/q/Sub"]
              and summary["added"] == 0 and summary["removed"] == 0 and summary["unchanged"] == 1
              and summary["old"]["classes"] == 4 and err == b"",
              "a .war's inner jars pair by the whole path: %d %s %r" % (got, summary, err))
        kinds = {(r["class"], r["member"], r["kind"]) for r in records[:-1]}
        check(("WEB-INF/lib/x.jar!/p/Lib", "g:()V", "method-removed") in kinds and
              ("WEB-INF/lib/y.jar!/q/Sub", "g:()I", "method-moved-to-supertype") in kinds and
              ("WEB-INF/lib/x.jar!/p/Base", "g:()I", "method-added") in kinds,
              "a .war's changes named by the whole path, a supertype found in another inner jar: %s" % sorted(kinds))
        got, out, _ = run(krelx, "--compare", "--json", old_war, new_war, "q.Sub")
        summary = json.loads(out.splitlines()[-1])["summary"] if out else {}
        check(got == 4 and summary.get("changed_classes") == ["WEB-INF/lib/y.jar!/q/Sub"]
              and summary["old"]["classes"] == 1, "a pattern picks an inner jar's class by its name: %d %s" % (got, summary))
        # Pairing is by the whole path: the same jar under another name in
        # the new .war is every class removed and added.
        renamed = write_jar(os.path.join(work, "renamed.war"), {
            "WEB-INF/lib/x-2.jar": jar_bytes({n: old_classes[n] for n in ("p/Lib.class", "p/Base.class")})})
        plain = write_jar(os.path.join(work, "plain.war"), {
            "WEB-INF/lib/x.jar": jar_bytes({n: old_classes[n] for n in ("p/Lib.class", "p/Base.class")})})
        got, out, _ = run(krelx, "--compare", "--json", plain, renamed)
        summary = json.loads(out.splitlines()[-1])["summary"]
        check(got == 6 and summary["removed_classes"] == ["WEB-INF/lib/x.jar!/p/Base", "WEB-INF/lib/x.jar!/p/Lib"]
              and summary["added_classes"] == ["WEB-INF/lib/x-2.jar!/p/Base", "WEB-INF/lib/x-2.jar!/p/Lib"],
              "an inner jar renamed: its classes removed and added: %d %s" % (got, summary))

        # The JSON form: a record a line, valid, in name order, the summary last.
        validator = None
        if jsonschema is None:
            print("python3-jsonschema is not installed: the records are not validated against the schema")
        else:
            with open(schema_path, encoding="utf-8") as f:
                validator = jsonschema.Draft7Validator(json.load(f))
        for old, new in (("base", "removed"), ("base", "marks"), ("base", "throws"), ("base", "broken"),
                         ("versioned", "versioned-new")):
            got, out, _ = run(krelx, "--compare", "--json", jar(old), jar(new))
            out.decode("utf-8")
            records = [json.loads(line) for line in out.splitlines()]
            check(records and "summary" in records[-1] and all("summary" not in r for r in records[:-1]),
                  "%s -> %s: the summary is the last record" % (old, new))
            check(records[-1]["summary"]["status"] == got, "%s -> %s: the summary's status is the exit status" % (old, new))
            names = [r["class"].encode("utf-8") for r in records[:-1]]
            check(names == sorted(names), "%s -> %s: records in name order" % (old, new))
            no_control_bytes(out, "%s -> %s --json" % (old, new))
            if validator is not None:
                for r in records:
                    errors = list(validator.iter_errors(r))
                    check(not errors, "%s -> %s: %s does not validate: %s" % (old, new, r, errors[:1]))
        got, out, _ = run(krelx, "--compare", "--json", jar("base"), jar("marks"))
        members = {r["member"] for r in map(json.loads, out.splitlines()[:-1])}
        check({"pipe|mark:()V", "tick`mark:()V", "ctl\u0001mark:()V"} <= members,
              "the marked members in JSON: %s" % members)

        # The Markdown form: each table row has its seven cells, whatever
        # the class data holds; no backtick opens a code span outside the
        # fences; no raw control byte.
        got, out, _ = run(krelx, "--compare", "--markdown", jar("base"), jar("marks"))
        no_control_bytes(out, "--markdown")
        text = out.decode("utf-8")
        in_fence = False
        in_table = False
        rows = 0
        for line in text.split("\n"):
            if line.startswith("```"):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            unescaped = re.sub(r"\\.", "", line)
            check("`" not in unescaped, "Markdown: a raw backtick in %r" % line)
            if line.startswith("| member | change |"):
                in_table = True
            elif not line.startswith("| "):
                in_table = False
            elif in_table and not line.startswith("| ---"):
                rows += 1
                check(unescaped.count("|") == 8, "Markdown: a row of other than seven cells: %r" % line)
        check(rows >= 3, "Markdown: the marked members' rows are there (%d rows)" % rows)
        check("pipe\\|mark" in text and "tick\\`mark" in text and "ctl\\\\u0001mark" in text,
              "Markdown: the marks escaped")
        got, out, _ = run(krelx, "--compare", jar("base"), jar("marks"))
        no_control_bytes(out, "the text form")
        check(b"ctl\\u0001mark:()V" in out, "the text form escapes the control byte as krelx does")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("the comparison's command line: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
