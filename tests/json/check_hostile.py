#!/usr/bin/env python3
"""Hostile inputs in JSON form: krelx --json (and --json -a) over the fuzz
targets' seeds and corpora and over damaged copies of them, in batches of
operands. Every line of standard output must be UTF-8, parse with Python's
json and validate against the shipped schema; each class file given gets
exactly one object; the status is 0 or 1 (a sanitizer report, a crash or a
fault of the system is none of these); and every line of standard error is
`krelx: <operand>: <why>` with an operand of the batch and a why that the
documentation names (the table WHYS below, each looked up in docs/ so that
they cannot drift apart).

    check_hostile.py KRELX SCHEMA SEED_GEN ARCHIVE_SEED_GEN ROOT [COUNT]

The inputs, in a scratch folder:
  - the class seeds: what SEED_GEN writes (tests/hostile_classes.h), the
    fixture classes, tests/regressions/ and examples/;
  - the archive seeds: what ARCHIVE_SEED_GEN writes (archives and runtime
    images, the hostile shapes among them) and the fixture jars;
  - the fuzzers' grown corpora, fuzz/corpus-run/work and work-archive,
    when a fuzzing run left them (a sample);
  - damaged copies of the seeds, from a fixed seed: cut short, bytes
    flipped, two-byte and four-byte fields set to 0, 1, their neighbours
    and all ones (counts, lengths and pool indexes are such fields).
COUNT (default 3000) is how many inputs are listed in all; the seeds always
are, the corpora and the damaged copies fill the rest. Run by ctest as
Json.HostileInputs, also in the ASan+UBSan build of .ci/run. A batch that
fails is run again an input at a time, to name the input."""
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from json_lines import LineChecker

# The messages a source can get, as the documents name them, and the form
# each stands for (a number for any number, and the count's singular).
WHYS = [
    ("not a class file (or a damaged one)", "docs/command-line.md", None),
    ("no class files in it", "docs/command-line.md", None),
    ("2 of 40 classes could not be listed", "docs/command-line.md", r"\d+ of \d+ class(?:es)? could not be listed"),
    ("not a readable archive (its directory is damaged)", "docs/archives.md", None),
    ("not a readable runtime image (its index is damaged)", "docs/runtime-images.md", None),
    ("cannot be read", "docs/archives.md", None),
]
BATCH = 40


def documented_whys(root):
    """The patterns of WHYS, each checked to stand in its document."""
    patterns = []
    for why, doc, form in WHYS:
        with open(os.path.join(root, doc), encoding="utf-8") as f:
            if why not in f.read():
                sys.exit(f"{doc} no longer names the message '{why}': the table of check_hostile.py is out of date")
        patterns.append(form or re.escape(why))
    return re.compile("(?:" + "|".join(patterns) + ")")


def files_below(folder, suffixes=None):
    out = []
    for base, _, names in os.walk(folder):
        for name in names:
            if suffixes is None or name.endswith(suffixes):
                out.append(os.path.join(base, name))
    return sorted(out)


def damaged(data, rng):
    """One damaged copy of `data`."""
    d = bytearray(data)
    if len(d) < 4:
        return bytes(d)
    how = rng.randrange(4)
    if how == 0:
        return bytes(d[:rng.randrange(len(d))])
    if how == 1:
        for _ in range(rng.randrange(1, 4)):
            d[rng.randrange(len(d))] ^= 1 << rng.randrange(8)
        return bytes(d)
    width = 2 if how == 2 else 4
    at = rng.randrange(len(d) - width + 1)
    old = int.from_bytes(d[at:at + width], "big")
    top = (1 << (8 * width)) - 1
    new = rng.choice([0, 1, top, (old + 1) & top, (old - 1) & top])
    # Class files are big-endian, zip and image fields little-endian: either.
    d[at:at + width] = new.to_bytes(width, rng.choice(["big", "little"]))
    return bytes(d)


def make_inputs(seed_gen, archive_seed_gen, root, scratch, count):
    """(class files, archives and images): paths in the scratch folder."""
    seeds = os.path.join(scratch, "seeds")
    made = os.path.join(scratch, "made")
    os.makedirs(os.path.join(seeds, "c"))
    os.makedirs(os.path.join(seeds, "a"))
    os.makedirs(made)
    subprocess.run([seed_gen, os.path.join(seeds, "c")], check=True)
    subprocess.run([archive_seed_gen, os.path.join(seeds, "a")], check=True)
    tests = os.path.join(root, "tests")
    class_seeds = files_below(os.path.join(seeds, "c")) + files_below(os.path.join(tests, "fixtures"), ".class") + \
        [p for p in files_below(os.path.join(tests, "regressions")) if "README" not in p] + \
        files_below(os.path.join(root, "examples"), ".class")
    archive_seeds = files_below(os.path.join(seeds, "a")) + files_below(os.path.join(tests, "fixtures"), (".jar",))
    rng = random.Random(31)
    classes, archives = list(class_seeds), list(archive_seeds)
    room = max(count - len(classes) - len(archives), 0)
    # A quarter of the room for the grown corpora, the rest for damaged copies.
    for name, into in (("work", classes), ("work-archive", archives)):
        corpus = os.path.join(root, "fuzz", "corpus-run", name)
        if os.path.isdir(corpus):
            found = files_below(corpus)
            into += rng.sample(found, min(len(found), room // 8))
        else:
            print(f"note: no fuzzing corpus in {corpus}: the seeds and their damaged copies alone")
    room = max(count - len(classes) - len(archives), 0)
    kinds = [(class_seeds, classes, ".class")] * 3 + [(archive_seeds, archives, ".bin")]
    for n in range(room):
        pool, into, suffix = kinds[n % len(kinds)]
        source = rng.choice(pool)
        with open(source, "rb") as f:
            data = f.read()
        path = os.path.join(made, f"{n}{suffix}")
        with open(path, "wb") as f:
            f.write(damaged(data, rng))
        into.append(path)
    return classes, archives


def check_run(checker, krelx, form, operands, classes_given, whys):
    """krelx over `operands`: the failures, and the number of lines."""
    run = subprocess.run([krelx, *form, *operands], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    failures = []
    where = f"krelx {' '.join(form)} over {len(operands)} inputs from {operands[0]}"
    if run.returncode not in (0, 1):
        failures.append(f"{where}: status {run.returncode}: {run.stderr[-2000:].decode('utf-8', 'replace')}")
    lines, objects = checker.check_output(io.BytesIO(run.stdout), where, failures, chunk=2)
    sources = [source for source, _ in objects]
    given = set(operands)
    for message in run.stderr.decode("utf-8", "replace").splitlines():
        m = re.fullmatch(r"krelx: (.*): (.*)", message)
        if m is None or m.group(1) not in given or not whys.fullmatch(m.group(2)):
            failures.append(f"{where}: a message the documentation does not name: {message[:300]}")
    for operand in operands:
        if operand in classes_given and sources.count(operand.encode()) != 1:
            failures.append(f"{where}: {sources.count(operand.encode())} objects for the class file {operand}")
    return failures, lines


def main():
    krelx, schema, seed_gen, archive_seed_gen, root = sys.argv[1:6]
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 3000
    whys = documented_whys(root)
    checker = LineChecker(schema)
    scratch = tempfile.mkdtemp()
    try:
        classes, archives = make_inputs(seed_gen, archive_seed_gen, root, scratch, count)
        inputs = classes + archives
        classes_given = set(classes)
        failures = []
        objects = 0
        for form in (["--json"], ["--json", "-a"]):
            for at in range(0, len(inputs), BATCH):
                batch = inputs[at:at + BATCH]
                found, listed = check_run(checker, krelx, form, batch, classes_given, whys)
                objects += listed
                if found:
                    # Once more an input at a time, to name the one at fault.
                    named = [f for one in batch for f in check_run(checker, krelx, form, [one], classes_given, whys)[0]]
                    failures += named or found
        for failure in failures[:30]:
            print("FAIL", failure)
        print(f"inputs {len(inputs)} (class files {len(classes)}, archives and images {len(archives)}), "
              f"objects {objects} in two forms, failures {len(failures)}")
        return 1 if failures or objects == 0 else 0
    finally:
        checker.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
