#!/usr/bin/env python3
"""Runs krelx --json (and --json -a) over the given sources and checks that
every line is UTF-8, parses with Python's json and validates against the
shipped schema; that the status and the messages on standard error are
those of the text listing; that an archive gives one object per class, in the order and
under the names of the text listing's naming lines; and prints the counts.

    check_json.py KRELX SCHEMA SOURCE...

Each class file given is also listed damaged, in a fixed set of ways
(truncated, bytes overwritten; from a fixed seed): every line must still be
one valid object.

A source that does not exist is left out with a note (the shared jars are
not in every checkout). Without Python's jsonschema module the check is
skipped (status 77) with a message naming the package."""
import json
import os
import subprocess
import random
import shutil
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (Debian: apt-get install python3-jsonschema): "
          "the JSON listing is not validated")
    sys.exit(77)


def text_listing(krelx, source):
    """The text listing's naming lines, its messages and its status."""
    run = subprocess.run([krelx, source], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return [line[4:] for line in run.stdout.split(b"\n") if line.startswith(b"### ")], run.stderr, run.returncode


def damaged_copies(path, count=8):
    """The class file at `path` cut short or with bytes overwritten, from a
    fixed seed: the same copies in every run."""
    data = open(path, "rb").read()
    rng = random.Random(len(data))
    for k in range(count):
        d = bytearray(data)
        if k % 2 == 0:
            d = d[:rng.randrange(len(d))]
        else:
            for _ in range(1 + k // 2):
                d[rng.randrange(len(d))] = rng.randrange(256)
        yield bytes(d)


def main():
    krelx, schema_path, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft7Validator(schema)
    failures = []
    counts = {"sources": 0, "objects": 0, "classes": 0, "refusals": 0}
    scratch = tempfile.mkdtemp()
    expanded = []
    for source in sources:
        expanded.append(source)
        if source.endswith(".class") and os.path.exists(source):
            for k, data in enumerate(damaged_copies(source)):
                copy = os.path.join(scratch, f"{len(expanded)}-{k}.class")
                with open(copy, "wb") as f:
                    f.write(data)
                expanded.append(copy)
    for source in expanded:
        if not os.path.exists(source):
            print(f"note: {source} is not here, left out")
            continue
        counts["sources"] += 1
        many = not source.endswith(".class")
        expected, messages, status = text_listing(krelx, source)
        for form in (["--json"], ["--json", "-a"]):
            run = subprocess.run([krelx, *form, source], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if run.stderr != messages or run.returncode != status:
                failures.append(f"{source} {form}: status {run.returncode} and messages {run.stderr[:200]!r}, "
                                f"the text listing's {status} and {messages[:200]!r}")
            lines = run.stdout.split(b"\n")
            if lines[-1] != b"":
                failures.append(f"{source} {form}: the last line has no line end")
            lines = lines[:-1]
            names = []
            for number, line in enumerate(lines, 1):
                where = f"{source} {form} line {number}"
                try:
                    obj = json.loads(line.decode("utf-8"))
                except (UnicodeDecodeError, ValueError) as e:
                    failures.append(f"{where}: {e}")
                    continue
                error = jsonschema.exceptions.best_match(validator.iter_errors(obj))
                if error is not None:
                    failures.append(f"{where}: {list(error.absolute_path)}: {error.message[:300]}")
                counts["objects"] += 1
                counts["refusals" if "error" in obj else "classes"] += 1
                names.append(obj.get("source", "").encode("utf-8", "surrogatepass"))
            if many and form == ["--json"]:
                if names != expected:
                    failures.append(f"{source}: {len(names)} objects, the text listing names {len(expected)} "
                                    "classes, or not in the same order")
            if not many and len(lines) != 1:
                failures.append(f"{source} {form}: {len(lines)} lines for one class file")
    shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures[:50]:
        print("FAIL", failure)
    print(f"sources {counts['sources']}, objects {counts['objects']} (classes {counts['classes']}, "
          f"entries refused {counts['refusals']}), failures {len(failures)}")
    return 1 if failures or counts["objects"] == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
