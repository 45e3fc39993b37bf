#!/usr/bin/env python3
"""Runs krelx --json (and --json -a) over the given sources and checks that
every line is UTF-8, parses with Python's json and validates against the
shipped schema; that the status and the messages on standard error are
those of the text listing; that an archive gives one object per class, in the order and
under the names of the text listing's naming lines; and prints the counts
(per archive or image, and in all).

    check_json.py KRELX SCHEMA [--jars-in DIR]... SOURCE...

Each class file given is also listed damaged, in a fixed set of ways
(truncated, bytes overwritten; from a fixed seed): every line must still be
one valid object. `--jars-in DIR` adds every .jar of DIR (the shared real
pairs beside the repository), or says that DIR is not here.

The JDK 25 runtime image is read too when it is here: the file that
KREL_JSON_IMAGE names (a lib/modules, or the JDK folder that holds one), by
default /usr/lib/jvm/temurin-25-jdk-amd64/lib/modules; when it is not there
the check says that it skipped it (CI's machines have JDK 17 alone).
KREL_JSON_IMAGE set empty leaves the image out on purpose.

A source that does not exist is left out with a note (the shared jars are
not in every checkout). The lines are checked by a pool of processes
(KREL_JSON_JOBS, default the cores up to four: json_lines.py) as krelx
writes them, so that nothing is held whole. Without Python's jsonschema
module the check is skipped (status 77) with a message naming the
package."""
import os
import subprocess
import random
import shutil
import sys
import tempfile

from json_lines import LineChecker

JDK25_IMAGE = "/usr/lib/jvm/temurin-25-jdk-amd64/lib/modules"


def listing(krelx, args, scratch):
    """krelx run over `args`: its stdout as a stream, and a file that takes
    its stderr."""
    messages = tempfile.TemporaryFile(dir=scratch)
    run = subprocess.Popen([krelx, *args], stdout=subprocess.PIPE, stderr=messages)
    return run, messages


def finished(run, messages):
    """The status and the messages of a run whose output has been read."""
    run.stdout.close()
    status = run.wait()
    messages.seek(0)
    text = messages.read()
    messages.close()
    return status, text


def text_listing(krelx, source, scratch):
    """The text listing's naming lines, its messages and its status."""
    run, messages = listing(krelx, [source], scratch)
    names = [line[4:-1] if line.endswith(b"\n") else line[4:] for line in run.stdout if line.startswith(b"### ")]
    status, text = finished(run, messages)
    return names, text, status


def image_source():
    """The JDK 25 image to read, or None, with the note saying why not."""
    named = os.environ.get("KREL_JSON_IMAGE")
    if named == "":
        print("note: KREL_JSON_IMAGE is empty: the JDK 25 image is not asked for")
        return None
    path = named or JDK25_IMAGE
    if os.path.isdir(path):
        path = os.path.join(path, "lib", "modules")
    if not os.path.isfile(path):
        print(f"note: the JDK 25 image {path} is not here: skipped")
        return None
    return path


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
    krelx, schema_path, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    sources = []
    while rest:
        if rest[0] == "--jars-in" and len(rest) > 1:
            folder = rest[1]
            rest = rest[2:]
            if not os.path.isdir(folder):
                print(f"note: {folder} is not here: its jars are left out")
                continue
            sources += sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".jar"))
        else:
            sources.append(rest.pop(0))
    image = image_source()
    if image is not None:
        sources.append(image)
    checker = LineChecker(schema_path)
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
        expected, messages, status = text_listing(krelx, source, scratch)
        for form in (["--json"], ["--json", "-a"]):
            run, errors = listing(krelx, [*form, source], scratch)
            lines, objects = checker.check_output(run.stdout, f"{source} {form}", failures)
            names = [name for name, _ in objects]
            refusals = sum(1 for _, refused in objects if refused)
            mine = {"objects": len(objects), "classes": len(objects) - refusals, "refusals": refusals}
            run_status, run_messages = finished(run, errors)
            if run_messages != messages or run_status != status:
                failures.append(f"{source} {form}: status {run_status} and messages {run_messages[:200]!r}, "
                                f"the text listing's {status} and {messages[:200]!r}")
            for key, value in mine.items():
                counts[key] += value
            if many:
                print(f"{source} {' '.join(form)}: objects {mine['objects']} (classes {mine['classes']}, "
                      f"entries refused {mine['refusals']})")
            if many and form == ["--json"]:
                if names != expected:
                    failures.append(f"{source}: {len(names)} objects, the text listing names {len(expected)} "
                                    "classes, or not in the same order")
            if not many and lines != 1:
                failures.append(f"{source} {form}: {lines} lines for one class file")
    checker.close()
    shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures[:50]:
        print("FAIL", failure)
    print(f"sources {counts['sources']}, objects {counts['objects']} (classes {counts['classes']}, "
          f"entries refused {counts['refusals']}), failures {len(failures)}")
    return 1 if failures or counts["objects"] == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
