#!/usr/bin/env python3
"""Runs the one-liners of the documentation and checks what they print
against a truth of their own.

    check_one_liners.py KRELX DOC...

A one-liner is the indented block after a line `<!-- one-liner: NAME -->`
in a document: its first line the command (run by bash with pipefail, the
folder of KRELX first on the PATH, so that `krelx` is the one built), the
lines after it what it prints. The command's output must be what TRUTHS
[NAME] finds by other means (javap's view of the class, Python's zipfile
over the archive, Python's json over the same listing); the output shown in
the document is compared too, and a difference is a note (it is the output
of the JDK the document names, and another update of that JDK may differ).
A marker without a truth, and a truth that no document uses, fail.

Skipped (status 77) without jq, GNU parallel or the JDK 17 jmods and
javap."""
import collections
import json
import os
import re
import subprocess
import sys
import zipfile

JDK = "/usr/lib/jvm/java-17-openjdk-amd64"
JMODS = os.path.join(JDK, "jmods")
JAVAP = os.path.join(JDK, "bin", "javap")
MARKER = re.compile(r"^<!-- one-liner: ([a-z0-9-]+) -->$")


def listing(krelx, *args):
    """The objects of krelx --json over args, one at a time."""
    run = subprocess.Popen([krelx, "--json", *args], stdout=subprocess.PIPE)
    for line in run.stdout:
        yield json.loads(line)
    run.stdout.close()
    run.wait()


def javap(*args):
    return subprocess.run([JAVAP, *args], stdout=subprocess.PIPE, check=True, text=True).stdout


def module_classes(name):
    """The class entries of a jmod, as Python's zipfile reads it."""
    with zipfile.ZipFile(os.path.join(JMODS, name)) as z:
        return sum(1 for n in z.namelist() if n.startswith("classes/") and n.endswith(".class"))


def string_methods(krelx):
    # Every method has one descriptor line under javap -p -s, a method's
    # descriptor being the only one that starts with "(".
    return [str(javap("-p", "-s", "java.lang.String").count("descriptor: ("))]


def list_public_methods(krelx):
    names = set(re.findall(r"([A-Za-z_$][\w$]*)\(", javap("-public", "java.util.List")))
    return [" ".join(sorted(names))]


def records(krelx):
    return [obj["this_class"] for obj in listing(krelx, os.path.join(JMODS, "java.base.jmod"))
            if any(a["name"] == "Record" for a in obj.get("attributes", []))]


def common_instructions(krelx):
    counts = collections.Counter()
    for obj in listing(krelx, os.path.join(JMODS, "java.base.jmod")):
        for method in obj.get("methods", []):
            for a in method["attributes"]:
                if a["name"] == "Code":
                    counts.update(i["mnemonic"] for i in a["instructions"])
    # As uniq -c prints them: the count right-aligned in seven columns.
    return [f"{n:7d} {m}" for m, n in counts.most_common(3)]


def module_count(krelx):
    return [str(module_classes("java.sql.jmod"))]


def classes_per_archive(krelx):
    return [f"{m}.jmod {module_classes(m + '.jmod')}" for m in ("java.sql", "java.logging", "java.net.http")]


TRUTHS = {
    "string-methods": string_methods,
    "list-public-methods": list_public_methods,
    "records": records,
    "common-instructions": common_instructions,
    "module-classes": module_count,
    "classes-per-archive": classes_per_archive,
}


def one_liners(doc):
    """(name, line number, command, shown output) of each marked block."""
    lines = open(doc, encoding="utf-8").read().split("\n")
    found = []
    for number, line in enumerate(lines):
        m = MARKER.match(line)
        if m is None:
            continue
        at = number + 1
        while at < len(lines) and lines[at] == "":
            at += 1
        block = []
        while at < len(lines) and lines[at].startswith("    "):
            block.append(lines[at][4:])
            at += 1
        found.append((m.group(1), number + 1, block[0] if block else "", block[1:]))
    return found


def main():
    krelx, docs = os.path.abspath(sys.argv[1]), sys.argv[2:]
    for tool in ("jq", "parallel"):
        if subprocess.run(["sh", "-c", f"command -v {tool}"], stdout=subprocess.DEVNULL).returncode != 0:
            print(f"{tool} is not installed (Debian: apt-get install {tool}): the one-liners are not run")
            return 77
    if not os.path.isdir(JMODS) or not os.path.exists(JAVAP):
        print(f"no JDK 17 with its jmods and javap at {JDK}: the one-liners are not run")
        return 77
    env = dict(os.environ, PATH=os.path.dirname(krelx) + os.pathsep + os.environ.get("PATH", ""))
    failures = []
    used = set()
    for doc in docs:
        for name, number, command, shown in one_liners(doc):
            where = f"{doc}:{number} ({name})"
            used.add(name)
            if name not in TRUTHS:
                failures.append(f"{where}: no truth for this one-liner in check_one_liners.py")
                continue
            if not command.startswith(("krelx ", "parallel ")):
                failures.append(f"{where}: the block does not start with a command of krelx or parallel")
                continue
            run = subprocess.run(["bash", "-o", "pipefail", "-c", command], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env=env)
            output = run.stdout.rstrip("\n").split("\n")
            print(f"$ {command}")
            print("\n".join(output))
            truth = TRUTHS[name](krelx)
            if run.returncode != 0:
                failures.append(f"{where}: status {run.returncode}: {run.stderr[:500]}")
            if output != truth:
                failures.append(f"{where}: printed {output[:10]}, the truth is {truth[:10]}")
            if output != shown:
                print(f"note: {where}: the document shows {shown[:10]}")
    for name in sorted(set(TRUTHS) - used):
        failures.append(f"the truth {name} is used by no one-liner of {', '.join(docs)}")
    for failure in failures:
        print("FAIL", failure)
    print(f"one-liners {len(used)}, failures {len(failures)}")
    return 1 if failures or not used else 0


if __name__ == "__main__":
    sys.exit(main())
