#!/usr/bin/env python3
"""Two builds of krel and krelx list alike: the same bytes and the same status.

    check_identity.py --base DIR --new DIR [--jobs N] [--skip-large]

DIR holds a `krel` and a `krelx` (a build directory, or two binaries copied
aside). Every run below is made with both builds, its standard output and
standard error hashed as they stream and compared with its exit status:

- every class file of the tree (the fixtures, examples/, tests/regressions/),
  the hand-assembled classes of tests/hostile_classes.h (fuzz/seed_gen.cpp,
  compiled here) and damaged copies of the fixtures (cut short, counts and
  lengths raised, bytes flipped; made from a fixed seed): krel plain and -b
  one file at a time, krelx in every mode over the folders they lie in;
- the fixture folders and jars, the jars of ../shared/real-pairs and
  /usr/share/java's commons-cli and commons-lang3: krelx in every mode;
- java.base.jmod and every JDK runtime image (lib/modules) under /usr/lib/jvm:
  krelx in every mode, and krel plain and -b over every class of java.base
  one file at a time (unless --skip-large);
- classes picked by name from a jar, a jmod, an image and the JDK, and the
  command lines that list nothing (usage, unknown options, --help,
  --version, missing files).

It prints one line per kind of source with its counts, every run that
differs (its command and the first line that differs), and exits with 1 when
any run differs, 0 when none does.

krelx 2.0.0 changed krelx's command line, statuses and messages on purpose
(NEWS). When the base's krelx is 1.x and the new one 2.x, krelx's runs are
held to what 2.0.0 keeps instead of to the same bytes and status:
- a run whose base listed everything (status 1) prints the same bytes on
  standard output and ends with 0;
- a run the base refused whole (its banner on standard output) prints
  nothing on standard output and ends with 1 (2 for a wrong command line);
- an archive or folder with refused entries prints the same bytes (the
  refused entries' lines stay in the listing) and ends with 1;
- picked classes: every listing printed is one the base printed, byte for
  byte (plain names now come in the order asked, names that find nothing
  are said on standard error, and com.x.* no longer takes subpackages);
- the command lines that list nothing (usage, --help, --version, errors)
  are left to the command-line tests (tests/test_krelx_command.cpp).
krel's runs are always compared byte for byte, status and standard error too.
"""
import argparse
import concurrent.futures
import glob
import hashlib
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# krelx's modes: every form of the full listing and the declarations view,
# each visibility filter in both.
KRELX_MODES = [
    [], ["-b"], ["-d"], ["-a"],
    ["-public"], ["-protected"], ["-package"], ["-private"],
    ["-a", "-public"], ["-a", "-protected"], ["-a", "-package"], ["-a", "-private"],
    ["-d", "-public"], ["-d", "-a"], ["-b", "-protected"],
]
KREL_MODES = [[], ["-b"], ["-B"]]


def run_hashed(command, cwd=ROOT):
    """Runs a command; returns (status, sha256 of stdout, byte count, count
    of naming lines, sha256 of stderr, whether stdout starts with the
    banner)."""
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL) as p:
        out = hashlib.sha256()
        size = 0
        names = 0
        tail = b"\n"
        starts_with_banner = False
        while True:
            chunk = p.stdout.read(1 << 20)
            if not chunk:
                break
            out.update(chunk)
            size += len(chunk)
            names += (tail[-1:] + chunk).count(b"\n### ")
            tail = chunk[-1:]
            if size == len(chunk):
                starts_with_banner = chunk.startswith(BANNER)
        err = p.stderr.read()
        status = p.wait()
    return status, out.hexdigest(), size, names, hashlib.sha256(err).hexdigest(), size > 0 and starts_with_banner


def krelx_major(program):
    """The major version krelx --version names (1 for krelx 1.x)."""
    run = subprocess.run([program, "--version"], capture_output=True, stdin=subprocess.DEVNULL)
    words = run.stdout.decode(errors="replace").split()
    try:
        return int(words[1].split(".")[0]) if len(words) == 2 and words[0] == "krelx" else 0
    except ValueError:
        return 0


BANNER = b"Orvane 1.02\n"


def naming_blocks(out):
    """A listing of many classes cut at its naming lines: each "### " line
    with what follows it up to the next."""
    parts = (b"\n" + out).split(b"\n### ")[1:]
    # The split takes each block's last line end but the last block's.
    return [b"### " + part + (b"\n" if i + 1 < len(parts) else b"") for i, part in enumerate(parts)]


def krelx2_alike(group, base_command, new_command, base, new):
    """What krelx 2.0.0 keeps of a krelx 1.x run (see the module's text)."""
    if group == "command lines":
        return True
    base_status, new_status = base[0], new[0]
    if group == "picking":
        a = subprocess.run(base_command, cwd=ROOT, capture_output=True, stdin=subprocess.DEVNULL).stdout
        b = subprocess.run(new_command, cwd=ROOT, capture_output=True, stdin=subprocess.DEVNULL).stdout
        listed = set(naming_blocks(a))
        return all(block in listed for block in naming_blocks(b)) and (new_status == 0) == (base_status == 1)
    if base_status == 1:
        return new_status == 0 and new[1:4] == base[1:4]
    if base[5]:
        return new_status in (1, 2) and new[2] == 0
    return new_status == 1 and new[1:4] == base[1:4]


def first_difference(base_command, new_command):
    """The first line at which two runs' outputs differ, for the report."""
    a = subprocess.run(base_command, cwd=ROOT, capture_output=True, stdin=subprocess.DEVNULL)
    b = subprocess.run(new_command, cwd=ROOT, capture_output=True, stdin=subprocess.DEVNULL)
    for stream, x, y in (("stdout", a.stdout, b.stdout), ("stderr", a.stderr, b.stderr)):
        xl, yl = x.split(b"\n"), y.split(b"\n")
        for i in range(max(len(xl), len(yl))):
            u = xl[i] if i < len(xl) else b"<end>"
            v = yl[i] if i < len(yl) else b"<end>"
            if u != v:
                return "%s line %d:\n      base: %r\n      new:  %r" % (stream, i + 1, u[:200], v[:200])
    return "statuses %d and %d" % (a.returncode, b.returncode)


def damaged_copies(classes, out_dir, seed=20270103):
    """Damaged copies of some fixture classes, the same on every run: cut
    short, one u2 raised to its maximum or by one, one byte flipped."""
    rng = random.Random(seed)
    made = []
    for path in classes:
        data = open(path, "rb").read()
        if len(data) < 16:
            continue
        base = os.path.basename(path)[:-len(".class")].replace("$", "_")
        for k in range(24):
            b = bytearray(data)
            at = rng.randrange(8, len(b) - 1)
            kind = k % 4
            if kind == 0:
                b = b[:at]
            elif kind == 1:
                b[at], b[at + 1] = 0xFF, 0xFF
            elif kind == 2:
                v = ((b[at] << 8) | b[at + 1]) + 1
                b[at], b[at + 1] = (v >> 8) & 0xFF, v & 0xFF
            else:
                b[at] ^= 1 << rng.randrange(8)
            name = os.path.join(out_dir, "%s_%02d.class" % (base, k))
            open(name, "wb").write(b)
            made.append(name)
    return made


def hand_built_classes(out_dir):
    """The hand-assembled classes of tests/hostile_classes.h, written by
    fuzz/seed_gen.cpp compiled here; none when no compiler builds it."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        return []
    gen = os.path.join(out_dir, "seed_gen")
    built = subprocess.run([compiler, "-std=c++20", "-O1", "-I" + ROOT, "-I" + os.path.join(ROOT, "tests"),
                            os.path.join(ROOT, "fuzz", "seed_gen.cpp"), "-o", gen], capture_output=True)
    if built.returncode != 0:
        sys.stderr.write(built.stderr.decode(errors="replace"))
        return []
    classes = os.path.join(out_dir, "hand")
    os.makedirs(classes)
    subprocess.run([gen, classes], check=True)
    return sorted(glob.glob(os.path.join(classes, "*.class")))


def jdk_homes():
    homes = []
    for home in sorted(glob.glob("/usr/lib/jvm/*")):
        if os.path.islink(home):
            continue
        if os.path.isfile(os.path.join(home, "lib", "modules")):
            homes.append(home)
    return homes


def java_base_jmod():
    for home in jdk_homes():
        jmod = os.path.join(home, "jmods", "java.base.jmod")
        if os.path.isfile(jmod):
            return jmod
    return None


def extract_classes(jmod, out_dir):
    data = open(jmod, "rb").read()
    if data[:4] == b"JM\x01\x00":
        data = data[4:]
    made = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for info in z.infolist():
            if info.filename.endswith(".class") and not info.is_dir():
                path = os.path.join(out_dir, info.filename)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(z.read(info))
                made.append(path)
    return made


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--skip-large", action="store_true",
                        help="leave out the JDK's jmod and images (a quick check)")
    args = parser.parse_args()
    programs = {}
    for side in ("base", "new"):
        d = getattr(args, side)
        programs[side] = {p: os.path.abspath(os.path.join(d, p)) for p in ("krel", "krelx")}
        for p in programs[side].values():
            if not os.access(p, os.X_OK):
                sys.exit("no program %s" % p)

    krelx2 = krelx_major(programs["base"]["krelx"]) == 1 and krelx_major(programs["new"]["krelx"]) == 2
    if krelx2:
        print("krelx 1.x against 2.x: krelx's runs held to what 2.0.0 keeps of them")
    work = tempfile.mkdtemp(prefix="krel-identity-")
    try:
        cases = []  # (group, program, arguments)

        def add(group, program, arguments):
            cases.append((group, program, list(arguments)))

        tree_classes = sorted(
            glob.glob(os.path.join(ROOT, "tests", "fixtures", "**", "*.class"), recursive=True) +
            glob.glob(os.path.join(ROOT, "examples", "*.class")) +
            [f for f in glob.glob(os.path.join(ROOT, "tests", "regressions", "*")) if f.endswith(".class")])
        damaged_dir = os.path.join(work, "damaged")
        os.makedirs(damaged_dir)
        fixture_sample = sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "*", "classes", "*.class")))
        damaged = damaged_copies(fixture_sample, damaged_dir)
        hand = hand_built_classes(work)
        groups = [("tree classes", tree_classes), ("hand-assembled classes", hand), ("damaged classes", damaged)]
        for group, files in groups:
            for f in files:
                for mode in KREL_MODES[:2]:
                    add(group, "krel", mode + [f])
                for mode in ([], ["-d"], ["-a"]):
                    add(group, "krelx", mode + [f])
        folders = sorted({os.path.dirname(f) for f in tree_classes} | {damaged_dir} |
                         ({os.path.dirname(hand[0])} if hand else set()))
        jars = sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "**", "*.jar"), recursive=True) +
                      glob.glob(os.path.join(ROOT, "..", "shared", "real-pairs", "*.jar")) +
                      [j for j in ("/usr/share/java/commons-cli.jar", "/usr/share/java/commons-lang3.jar")
                       if os.path.isfile(j)])
        for source in folders + jars:
            for mode in KRELX_MODES:
                add("folders and jars", "krelx", mode + [source])
            add("folders and jars", "krel", [source])

        # Picking classes by name, and command lines that list nothing.
        some_class = os.path.join(ROOT, "examples", "Hello.class")
        if jars:
            add("picking", "krelx", [jars[0], "no.Such"])
            for j in jars:
                if "commons-cli" in j:
                    add("picking", "krelx", [j, "org.apache.commons.cli.Option", "org.apache.commons.cli.*"])
                    add("picking", "krelx", ["-a", "-public", j, "org/apache/commons/cli/Options"])
        add("picking", "krelx", [os.path.join(ROOT, "tests", "fixtures", "classes"), "Nested*", "Planet"])
        add("picking", "krelx", ["java.lang.String"])
        add("picking", "krelx", ["-a", "java.util.List", "java.lang.Object"])
        add("picking", "krelx", ["-d", "java.lang.invoke.*"])
        for argv in ([], ["-x", some_class], ["-b"], ["-b", "-d", some_class], ["-a", "-b", some_class],
                     ["--help"], ["-h"], ["--version"], ["-public", "-private", some_class], ["-d", "-d", some_class],
                     [some_class, some_class], ["no/such/file.class"], ["--jdk", "/no/such", "java.lang.String"],
                     [os.path.join(ROOT, "README.md")], ["-"]):
            add("command lines", "krelx", argv)
        for argv in ([], ["-x", some_class], ["-b"], [some_class, some_class], ["no/such/file.class"],
                     [os.path.join(ROOT, "README.md")], ["--help"], ["-B", some_class]):
            add("command lines", "krel", argv)

        if not args.skip_large:
            jmod = java_base_jmod()
            large = ([jmod] if jmod else []) + [os.path.join(h, "lib", "modules") for h in jdk_homes()]
            for source in large:
                for mode in KRELX_MODES:
                    add("JDK jmod and images", "krelx", mode + [source])
                add("picking", "krelx", [source, "java.lang.String", "java.util.concurrent.*"])
                add("picking", "krelx", ["-a", "-protected", source, "java/util/Map$Entry"])
            for home in jdk_homes():
                add("picking", "krelx", ["--jdk", home, "java.lang.Thread", "java.lang.Record"])
            if jmod:
                extracted = extract_classes(jmod, os.path.join(work, "java.base"))
                for f in sorted(extracted):
                    for mode in KREL_MODES[:2]:
                        add("java.base classes one by one", "krel", mode + [f])

        def one(case):
            group, program, arguments = case
            results = [run_hashed([programs[side][program]] + arguments) for side in ("base", "new")]
            return case, results

        totals = {}
        differing = []
        # The large runs first, so that they overlap the many small ones.
        cases.sort(key=lambda c: c[0] != "JDK jmod and images")
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for case, (base, new) in pool.map(one, cases):
                group, program, arguments = case
                t = totals.setdefault(group, {"runs": 0, "bytes": 0, "named": 0, "differ": 0, "programs": set()})
                t["runs"] += 1
                t["bytes"] += base[2]
                t["named"] += base[3]
                t["programs"].add(program)
                if program == "krelx" and krelx2:
                    same = krelx2_alike(group, [programs["base"][program]] + arguments,
                                        [programs["new"][program]] + arguments, base, new)
                else:
                    same = base == new
                if not same:
                    t["differ"] += 1
                    differing.append(case)
        all_runs = sum(t["runs"] for t in totals.values())
        for group, t in totals.items():
            print("%-30s %6d runs of %s, %12d bytes of output, %7d naming lines: %d differ" %
                  (group, t["runs"], " and ".join(sorted(t["programs"])), t["bytes"], t["named"], t["differ"]))
        for group, program, arguments in differing[:20]:
            shown = " ".join(a.replace(work, "<work>") for a in arguments)
            print("DIFFERS: %s %s" % (program, shown))
            print("    " + first_difference([programs["base"][program]] + arguments,
                                            [programs["new"][program]] + arguments))
        if len(differing) > 20:
            print("... and %d more" % (len(differing) - 20))
        print("identity: %d runs, %d differ" % (all_runs, len(differing)))
        return 1 if differing else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
