#!/usr/bin/env python3
"""How many lines a small edit changes, per listing.

    bench/diff_lines.py [--krelx build/krelx] before.class after.class [before after ...]
    bench/diff_lines.py [--krelx build/krelx] --edits [Fixture ...]
    bench/diff_lines.py [--krelx build/krelx] --history
    bench/diff_lines.py [--krelx build/krelx] --upgrade

With pairs of class files, lists each pair four ways (krelx, krelx -d,
javap -c -p, javap -v -p), and a fifth with ASM's Textifier when the Debian
libasm-java package is installed, and prints, per listing, the lines of the
listing before the edit and the lines that `diff` reports (lines starting
with < or >).

With --edits, it makes the edits itself on the sources in tests/fixtures/java
(every one, or those named), compiles each source before and after with javac
into scratch directories, and does the same for every class of the source:

  call          a call added as a statement of its own, on a new line before
                the first statement of the first static method
  field         a static int field added on a new line after the opening
                brace of the first class in the source
  method        a small static method added before the last brace
  string        the first string literal changed
  same-line     a call added before the first statement of the first static
                method, on that statement's line (so no source line moves)
  constant      the first small int literal assigned or returned made one that
                only the constant pool can hold (1234567): one constant added
  line          an empty line inserted at the top of the source

With --history, it replays the edits of HISTORY one after another on the
sources of tests/fixtures/java and tests/fixtures/modern/java, each edit that
compiles a commit, and compares every commit with the one before (all classes
of both; a class that only one has counts whole); then, as --upgrade does
alone, each source built by javac 17 with the same source built by javac 25
for release 17.

javap -v prints the path, the date and the checksum of the file it read; those
three lines are left out of its listing so that they do not count against it.
The summary gives, per listing, the lines before and the lines changed over
the four kinds of edit that diffs of two builds mostly show (call, field,
method, string), then the lines changed per kind, each saying whether
krelx -d changed fewer lines than every other listing, and the lines that
javap -c -p -constants changes on the string edits (javap -c alone does not
show the value of a constant field, so that a changed constant string that
no code loads changes none of its lines). This is a benchmark: it reports,
it does not fail.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LISTINGS = ["krelx", "krelx -d", "javap -c", "javap -v"]
ASM_JARS = ["/usr/share/java/asm.jar", "/usr/share/java/asm-util.jar"]
if all(os.path.exists(j) for j in ASM_JARS):
    LISTINGS.append("asm")
# The kinds of edit the summary adds up: those that diffs of two builds
# mostly show.
SUMMED = ["call", "field", "method", "string"]


def listing(kind, path, krelx):
    if kind == "krelx":
        cmd = [krelx, path]
    elif kind == "krelx -d":
        cmd = [krelx, "-d", path]
    elif kind == "asm":
        cmd = ["java", "-cp", ":".join(ASM_JARS), "org.objectweb.asm.util.Textifier", path]
    elif kind == "javap -c":
        cmd = ["javap", "-c", "-p", path]
    elif kind == "javap -c -constants":
        cmd = ["javap", "-c", "-p", "-constants", path]
    else:
        cmd = ["javap", "-v", "-p", path]
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    lines = out.decode("latin-1").splitlines()
    if kind == "javap -v":
        lines = [l for l in lines if not re.match(r"\s*(Classfile |Last modified |SHA-256 checksum |MD5 checksum )", l)]
    return lines


def changed_lines(before, after):
    with tempfile.NamedTemporaryFile("w", delete=False) as a, tempfile.NamedTemporaryFile("w", delete=False) as b:
        a.write("\n".join(before) + "\n")
        b.write("\n".join(after) + "\n")
    out = subprocess.run(["diff", "-a", a.name, b.name], stdout=subprocess.PIPE).stdout.decode("latin-1")
    os.unlink(a.name)
    os.unlink(b.name)
    return sum(1 for l in out.splitlines() if l.startswith("<") or l.startswith(">"))


def compare(before, after, krelx):
    """{listing: (lines before, changed lines)}; a class missing on one side
    counts as an empty listing there."""
    result = {}
    for kind in LISTINGS:
        b = listing(kind, before, krelx) if os.path.exists(before) else []
        a = listing(kind, after, krelx) if os.path.exists(after) else []
        result[kind] = (len(b), changed_lines(b, a))
    return result


POOL = concurrent.futures.ThreadPoolExecutor(max_workers=8)


def class_names(before_dir, after_dir):
    """The class files of either directory, in name order."""
    return sorted(set(f for d in (before_dir, after_dir) for f in os.listdir(d) if f.endswith(".class")))


def compare_dirs(before_dir, after_dir, krelx):
    """[(class, result)] for every class of either directory, in name order."""
    names = class_names(before_dir, after_dir)
    jobs = [POOL.submit(compare, os.path.join(before_dir, n), os.path.join(after_dir, n), krelx) for n in names]
    return [(n[:-6], j.result()) for n, j in zip(names, jobs)]


def print_row(name, result):
    cells = "".join("%9d %7d" % result[k] for k in LISTINGS)
    print("%-34s%s" % (name[:34], cells))


def print_header():
    print("%-34s%s" % ("", "".join("%17s" % k for k in LISTINGS)))
    print("%-34s%s" % ("pair", "    lines changed" * len(LISTINGS)))


# ---- edits on the fixture sources

FIRST_STATIC_METHOD = re.compile(r"(\bstatic\b[^;{=]*\([^)]*\)[^;{]*\{)[ \t]*\n([ \t]*)")


def before_first_statement(src, lines):
    """`lines` put on lines of their own before the first statement of the
    first static method, at its indent; None without such a method."""
    m = FIRST_STATIC_METHOD.search(src)
    if not m:
        return None
    return src[: m.end()] + "".join(line + "\n" + m.group(2) for line in lines) + src[m.end():]


def edit_call(src):
    return before_first_statement(src, ["System.nanoTime();"])


def edit_same_line(src):
    m = FIRST_STATIC_METHOD.search(src)
    if not m:
        return None
    return src[: m.end()] + "System.nanoTime(); " + src[m.end():]


def edit_field(src):
    m = re.search(r"\bclass\b[^{]*\{[ \t]*\n", src)
    if not m:
        return None
    return src[: m.end()] + "    static int benchAddedField;\n" + src[m.end():]


def last_brace(src, text):
    i = src.rstrip().rfind("}")
    return src[:i] + text + src[i:]


def edit_constant(src):
    # The first small int literal assigned or returned in a method becomes one
    # that only the pool can hold.
    m = re.search(r"(=|return)\s*(\d{1,3})\s*;", src)
    if not m:
        return None
    return src[: m.start(2)] + "1234567" + src[m.end(2):]


def edit_method(src):
    return last_brace(src, "    static int benchAdded(int x) { return x * 31 + 7; }\n")


def edit_string(src):
    m = re.search(r'"([^"\\]|\\.)*"', src)
    if not m:
        return None
    return src[: m.end() - 1] + "!" + src[m.end() - 1:]


def edit_line(src):
    return "\n" + src


EDITS = [("call", edit_call), ("field", edit_field), ("method", edit_method), ("string", edit_string),
         ("same-line", edit_same_line), ("constant", edit_constant), ("line", edit_line)]


JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64/bin/javac"
JDK25 = "/usr/lib/jvm/temurin-25-jdk-amd64/bin/javac"


def compile_source(name, text, where, javac=JDK17, release=None):
    os.makedirs(where, exist_ok=True)
    path = os.path.join(where, name + ".java")
    with open(path, "w") as f:
        f.write(text)
    options = ["--release", release] if release else []
    r = subprocess.run([javac, "-g"] + options + ["-d", where, path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return r.returncode == 0


def constants_changed(before_dir, after_dir):
    """The lines javap -c -p -constants changes over every class of a pair:
    javap -c without -constants shows no constant field's value, so a
    changed constant string changes no line of it where it is not also
    loaded in code."""
    kind = "javap -c -constants"
    total = 0
    for n in class_names(before_dir, after_dir):
        b, a = os.path.join(before_dir, n), os.path.join(after_dir, n)
        total += changed_lines(listing(kind, b, None) if os.path.exists(b) else [],
                               listing(kind, a, None) if os.path.exists(a) else [])
    return total


def run_edits(names, krelx):
    java_dir = os.path.join(ROOT, "tests", "fixtures", "java")
    if not names:
        names = sorted(f[:-5] for f in os.listdir(java_dir) if f.endswith(".java"))
    totals = {edit: {k: 0 for k in LISTINGS} for edit, _ in EDITS}
    sizes = {k: 0 for k in LISTINGS}  # lines before, over the summed edits
    edits = 0
    string_with_constants = 0
    print_header()
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            with open(os.path.join(java_dir, name + ".java")) as f:
                src = f.read()
            before_dir = os.path.join(scratch, name, "before")
            if not compile_source(name, src, before_dir):
                continue
            for edit, change in EDITS:
                changed = change(src)
                after_dir = os.path.join(scratch, name, edit)
                if changed is None or not compile_source(name, changed, after_dir):
                    continue
                edits += edit in SUMMED
                for cls, result in compare_dirs(before_dir, after_dir, krelx):
                    print_row("%s %s" % (edit, cls), result)
                    for k in LISTINGS:
                        totals[edit][k] += result[k][1]
                        if edit in SUMMED:
                            sizes[k] += result[k][0]
                if edit == "string":
                    string_with_constants += constants_changed(before_dir, after_dir)
    print()
    print("%d edits of the kinds %s, all classes of each pair:" % (edits, ", ".join(SUMMED)))
    print()
    print("| listing | lines | changed | share |")
    print("|---|---|---|---|")
    for k in LISTINGS:
        changed = sum(totals[e][k] for e in SUMMED)
        print("| %s | %s | %s | %.1f%% |" % (k, format(sizes[k], ","), format(changed, ","),
                                            100.0 * changed / max(sizes[k], 1)))
    print()
    print("%-34s%s" % ("lines changed, per kind", "".join("%17s" % k for k in LISTINGS)))
    for edit, _ in EDITS:
        t = totals[edit]
        fewest = all(t["krelx -d"] < t[k] for k in LISTINGS if k != "krelx -d")
        print("%-34s%s   %s" % (edit, "".join("%17d" % t[k] for k in LISTINGS),
                                 "krelx -d fewest" if fewest else "krelx -d NOT fewest"))
    print()
    print("string, javap -c -p -constants (which shows a constant's value, as ConstantValue): %d"
          % string_with_constants)


# ---- history: consecutive commits made by replaying edits, and a compiler upgrade

def h_flag(src):
    m = re.search(r"\bclass\b[^{]*\{[ \t]*\n", src)
    if not m:
        return None
    return src[: m.end()] + "    static boolean benchFlag;\n" + src[m.end():]


def h_condition(src):
    # The first if's condition gets an alternative before it: a new branch
    # target where a position was one of another kind.
    if "benchFlag" not in src:
        return None
    m = re.search(r"\bif \(", src)
    if not m:
        return None
    return src[: m.end()] + "benchFlag || " + src[m.end():]


def h_lambda_method(src):
    return last_brace(src, "    static Runnable benchTask() {\n        return () -> System.nanoTime();\n    }\n")


def h_early_lambda(src):
    return before_first_statement(src, ["((Runnable) () -> System.nanoTime()).run();"])


def h_drop_call(src):
    i = src.find("System.nanoTime();\n")
    if i < 0:
        return None
    j = src.rfind("\n", 0, i) + 1
    if src[j:i].strip():
        return None
    return src[:j] + src[i + len("System.nanoTime();\n"):]


def h_loop(src):
    return before_first_statement(src, ["for (int benchI = 0; benchI < 2; benchI++) {", "    System.nanoTime();", "}"])


# One commit after another, each on top of the one before.
HISTORY = [("call", edit_call), ("string", edit_string), ("field", h_flag), ("condition", h_condition),
           ("lambda method", h_lambda_method), ("early lambda", h_early_lambda), ("call removed", h_drop_call),
           ("loop", h_loop), ("method", edit_method), ("constant", edit_constant)]


def history_sources():
    out = []
    for d in ("tests/fixtures/java", "tests/fixtures/modern/java"):
        full = os.path.join(ROOT, d)
        out += [os.path.join(full, f) for f in sorted(os.listdir(full)) if f.endswith(".java")]
    return out


def print_summary(title, totals, sizes):
    print()
    print(title)
    print()
    print("| listing | lines | changed | share |")
    print("|---|---|---|---|")
    for k in LISTINGS:
        print("| %s | %s | %s | %.1f%% |" % (k, format(sizes[k], ","), format(totals[k], ","),
                                            100.0 * totals[k] / max(sizes[k], 1)))


def run_upgrade(krelx):
    """Each source built by javac 17 against the same source built by javac
    25 for the same release (17: ASM 9.4 reads no later class version, and
    javap -c shows no version), all classes."""
    totals, sizes = {k: 0 for k in LISTINGS}, {k: 0 for k in LISTINGS}
    print_header()
    with tempfile.TemporaryDirectory() as scratch:
        for path in history_sources():
            name = os.path.basename(path)[:-5]
            with open(path) as f:
                src = f.read()
            old, new = os.path.join(scratch, name, "17"), os.path.join(scratch, name, "25")
            if not compile_source(name, src, old) or not compile_source(name, src, new, JDK25, "17"):
                continue
            for cls, result in compare_dirs(old, new, krelx):
                print_row("javac 25 %s" % cls, result)
                for k in LISTINGS:
                    totals[k] += result[k][1]
                    sizes[k] += result[k][0]
    print_summary("The same sources built by javac 17 and by javac 25 --release 17:", totals, sizes)


def run_history(krelx):
    """Replays HISTORY on each source (a commit per edit that compiles), then
    compares each commit with the one before, all classes; then run_upgrade."""
    per_kind = {name: {k: 0 for k in LISTINGS} for name, _ in HISTORY}
    totals, sizes = {k: 0 for k in LISTINGS}, {k: 0 for k in LISTINGS}
    pairs = 0
    print_header()
    with tempfile.TemporaryDirectory() as scratch:
        commits = {}  # source -> [(kind, dir)]
        for path in history_sources():
            name = os.path.basename(path)[:-5]
            with open(path) as f:
                src = f.read()
            base = os.path.join(scratch, name, "0")
            if not compile_source(name, src, base):
                continue
            chain = [(None, base)]
            for n, (kind, edit) in enumerate(HISTORY, 1):
                changed = edit(src)
                where = os.path.join(scratch, name, str(n))
                if changed is None or not compile_source(name, changed, where):
                    continue
                src = changed
                chain.append((kind, where))
            commits[name] = chain
        for name, chain in sorted(commits.items()):
            for (_, before), (kind, after) in zip(chain, chain[1:]):
                pairs += 1
                for cls, result in compare_dirs(before, after, krelx):
                    print_row("%s %s" % (kind, cls), result)
                    for k in LISTINGS:
                        per_kind[kind][k] += result[k][1]
                        totals[k] += result[k][1]
                        sizes[k] += result[k][0]
    print_summary("%d consecutive commit pairs (javac 17), all classes of each pair:" % pairs, totals, sizes)
    print()
    print("%-34s%s" % ("lines changed, per commit kind", "".join("%17s" % k for k in LISTINGS)))
    for kind, _ in HISTORY:
        print("%-34s%s" % (kind, "".join("%17d" % per_kind[kind][k] for k in LISTINGS)))
    print()
    run_upgrade(krelx)


def main(argv):
    krelx = os.path.join(ROOT, "build", "krelx")
    if len(argv) >= 2 and argv[0] == "--krelx":
        krelx, argv = argv[1], argv[2:]
    if argv and argv[0] == "--upgrade":
        run_upgrade(krelx)
        return 0
    if argv and argv[0] == "--history":
        run_history(krelx)
        return 0
    if argv and argv[0] == "--edits":
        run_edits(argv[1:], krelx)
        return 0
    if not argv or len(argv) % 2:
        print(__doc__.strip())
        return 2
    print_header()
    for before, after in zip(argv[::2], argv[1::2]):
        print_row(os.path.basename(after), compare(before, after, krelx))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
