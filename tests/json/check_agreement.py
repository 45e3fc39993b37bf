#!/usr/bin/env python3
"""The JSON listing agrees with the text listing and with javap: for every
fixture class that has javap's view beside it (tests/fixtures/javap/X.txt,
tests/fixtures/modern/javap/X.txt), the views rebuilt from krelx --json
  - the instruction lines of every method (offset, mnemonic, pool index) and
    each Code attribute's limits, against javap -c -v's Code sections and
    against krelx's text listing;
  - the Utf8 texts of the pool (those of printable ASCII), against the text
    listing's pool lines;
  - the declarations' names and descriptors, against javap's member list.

    check_agreement.py KRELX TESTS_DIR"""
import glob
import json
import os
import re
import subprocess
import sys

JAVAP_INSTRUCTION = re.compile(r"^\s+(\d+): ([a-z][a-z0-9_]*)(?:\s+#(\d+))?")
JAVAP_LIMITS = re.compile(r"^\s+stack=(\d+), locals=(\d+)")
TEXT_INSTRUCTION = re.compile(r"^\s+(\d+)    ([a-z][a-z0-9_]*)(?:\s+#(\d+)=)?")
TEXT_WIDENED = re.compile(r"\s+(\d+)    ([a-z][a-z0-9_]*)")
TEXT_UTF8 = re.compile(r"^\s*(\d+)\) Utf8:      (.*)$")
JAVAP_DESCRIPTOR = re.compile(r"^\s+descriptor: (\S+)$")


def json_of(krelx, path, *options):
    out = subprocess.run([krelx, "--json", *options, path], stdout=subprocess.PIPE, check=False).stdout
    return json.loads(out.decode("utf-8"))


def instructions(obj):
    """Per Code attribute, in file order: its (offset, mnemonic, pool index)
    rows; and the attributes' limits."""
    codes, limits = [], []
    for method in obj["methods"]:
        for attribute in method["attributes"]:
            if attribute["name"] != "Code" or "instructions" not in attribute:
                continue
            limits.append((attribute["max_stack"], attribute["max_locals"]))
            codes.append([(i["offset"], i["mnemonic"], i.get("ref", {}).get("index"))
                          for i in attribute["instructions"]])
    return codes, limits


def as_javap_writes(code):
    """javap shows a wide and the instruction it widens as one, at the wide's
    offset, named with "_w"."""
    rows = []
    for k, (offset, mnemonic, ref) in enumerate(code):
        if k > 0 and code[k - 1][1] == "wide":
            rows[-1] = (code[k - 1][0], mnemonic + "_w", ref)
        else:
            rows.append((offset, mnemonic, ref))
    return rows


def main():
    krelx, tests = sys.argv[1], sys.argv[2]
    failures, classes, compared = [], 0, 0
    for javap in sorted(glob.glob(os.path.join(tests, "fixtures", "*", "javap", "*.txt")) +
                        glob.glob(os.path.join(tests, "fixtures", "javap", "*.txt"))):
        folder = os.path.dirname(os.path.dirname(javap))
        path = os.path.join(folder, "classes", os.path.basename(javap)[:-4] + ".class")
        if not os.path.exists(path):
            continue
        classes += 1
        obj = json_of(krelx, path)
        codes, limits = instructions(obj)
        lines = open(javap, encoding="utf-8", errors="replace").read().split("\n")
        javap_rows = []
        for line in lines:
            m = JAVAP_INSTRUCTION.match(line)
            if m:
                javap_rows.append((int(m.group(1)), m.group(2), int(m.group(3)) if m.group(3) else None))
        javap_limits = [(int(m.group(1)), int(m.group(2))) for m in map(JAVAP_LIMITS.match, lines) if m]
        if javap_rows and [row for code in codes for row in as_javap_writes(code)] != javap_rows:
            failures.append(f"{path}: instructions differ from javap's")
        if javap_limits and limits != javap_limits:
            failures.append(f"{path}: Code limits {limits} against javap's {javap_limits}")
        text = subprocess.run([krelx, path], stdout=subprocess.PIPE, check=False).stdout.decode("utf-8")
        # The text listing's methods come statics first: the codes are compared
        # as a set of instruction sequences, each starting at offset 0.
        text_codes = []
        for line in text.split("\n"):
            m = TEXT_INSTRUCTION.match(line)
            if m:
                row = (int(m.group(1)), m.group(2), int(m.group(3)) if m.group(3) else None)
                if row[0] == 0:
                    text_codes.append([])
                text_codes[-1].append(row)
                # The text listing writes a wide and what it widens on one line.
                widened = TEXT_WIDENED.match(line, m.end()) if row[1] == "wide" else None
                if widened:
                    text_codes[-1].append((int(widened.group(1)), widened.group(2), None))
        if sorted(text_codes) != sorted(codes):
            failures.append(f"{path}: instructions differ from the text listing's")
        utf8 = {int(m.group(1)): m.group(2) for m in map(TEXT_UTF8.match, text.split("\n")) if m}
        for entry in obj["pool"]:
            t = entry.get("text")
            if entry["kind"] == "Utf8" and re.fullmatch(r"[ -\[\]-~]*", t) and utf8.get(entry["index"]) != t:
                failures.append(f"{path}: pool #{entry['index']} {t!r} against {utf8.get(entry['index'])!r}")
        # Every member descriptor javap shows is a member of the JSON object.
        ours_descriptors = sorted(m["descriptor"] for m in obj["fields"] + obj["methods"])
        javap_descriptors = sorted(m.group(1) for m in map(JAVAP_DESCRIPTOR.match, lines) if m)
        if javap_descriptors and not set(javap_descriptors) <= set(ours_descriptors):
            failures.append(f"{path}: member descriptors {javap_descriptors} not all in {ours_descriptors}")
        compared += sum(len(code) for code in codes)
    for failure in failures[:40]:
        print("FAIL", failure)
    print(f"classes {classes}, instructions compared {compared}, failures {len(failures)}")
    return 1 if failures or classes == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
