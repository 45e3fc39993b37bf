#!/usr/bin/env python3
"""krelx over archives inside archives, and picking many names.

    bench/nested_archives.py KRELX [--before OLD_KRELX] [--rounds R] [--jar JAR] [--war-jars J1,J2,J3]

A benchmark, not a test: it prints a table and exits 0. Needs /usr/bin/time
(GNU time) for the peak resident memory.

Rows:
- a Spring Boot fat jar: JAR (default ../shared/real-pairs/commons-cli-1.11.0.jar)
  stored under BOOT-INF/lib/ beside one class of its own: the classes listed
  from inside the library, against the class entries of JAR listed alone;
- a .war of three jars (deflated under WEB-INF/lib/): the same count;
- a nested bomb (16 x 16 x 16 jars of 16 MiB, 64 GiB in 19 KB): time and
  peak memory;
- picking 10,000 class names (every tenth entry) from a jar of 100,000
  class entries: the time, with OLD_KRELX as well when given (the revision
  before picking went through a table of names).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_archives  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command):
    start = time.monotonic()
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start, run.returncode


def peak_mib(command):
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(run.stderr.decode().split()[-1]) / 1024


def naming_lines(krelx, path):
    out = subprocess.run([krelx, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return [line[4:].decode() for line in out.split(b"\n") if line.startswith(b"### ")]


def class_count(path):
    with zipfile.ZipFile(path) as z:
        return sum(1 for name in z.namelist() if name.endswith(".class"))


def median_time(command, rounds):
    return statistics.median(timed(command)[0] for _ in range(rounds))


def main():
    args = sys.argv[1:]
    krelx = os.path.abspath(args.pop(0))
    options = dict(zip(args[::2], args[1::2]))
    before = options.get("--before")
    rounds = int(options.get("--rounds", "3"))
    jar = options.get("--jar", os.path.join(HERE, "..", "..", "shared", "real-pairs", "commons-cli-1.11.0.jar"))
    war_jars = options.get("--war-jars", ",".join([jar, "/usr/share/java/commons-lang3.jar",
                                                    "/usr/share/java/guava.jar"])).split(",")
    print("%-58s %8s %8s %9s %9s" % ("case", "classes", "alone", "wall s", "peak MiB"))
    with tempfile.TemporaryDirectory() as work:
        boot = os.path.join(work, "boot.jar")
        with zipfile.ZipFile(boot, "w") as z:
            z.writestr("BOOT-INF/classes/app/Main.class", hostile_archives.small_class("app/Main"))
            z.write(jar, "BOOT-INF/lib/" + os.path.basename(jar), compress_type=zipfile.ZIP_STORED)
        inside = sum("!/" in name for name in naming_lines(krelx, boot))
        print("%-58s %8d %8d %9.3f %9.1f" % ("fat jar, %s under BOOT-INF/lib/" % os.path.basename(jar), inside,
                                             class_count(jar), median_time([krelx, boot], rounds),
                                             peak_mib([krelx, boot])))

        war = os.path.join(work, "app.war")
        present = [j for j in war_jars if os.path.exists(j)]
        with zipfile.ZipFile(war, "w", zipfile.ZIP_DEFLATED) as z:
            for j in present:
                z.write(j, "WEB-INF/lib/" + os.path.basename(j))
        inside = sum("!/" in name for name in naming_lines(krelx, war))
        print("%-58s %8d %8d %9.3f %9.1f" % (".war of %d jars (%s)" % (len(present), ", ".join(
            os.path.basename(j) for j in present)), inside, sum(class_count(j) for j in present),
            median_time([krelx, war], rounds), peak_mib([krelx, war])))

        bomb = os.path.join(work, "bomb.jar")
        hostile_archives.nested_bomb(bomb, 16, 3)
        print("%-58s %8s %8s %9.3f %9.1f" % ("nested bomb, 16^3 jars of 16 MiB in %d KB" % (
            os.path.getsize(bomb) // 1024), "", "", median_time([krelx, bomb], rounds), peak_mib([krelx, bomb])))

        many = os.path.join(work, "many.jar")
        one = hostile_archives.small_class("p/C")
        with zipfile.ZipFile(many, "w", zipfile.ZIP_STORED) as z:
            for i in range(100000):
                z.writestr("p/q%d/C%d.class" % (i % 100, i), one)
        names = ["p.q%d.C%d" % (i % 100, i) for i in range(0, 100000, 10)]
        for label, program in (("after", krelx), ("before", before)):
            if program is None:
                continue
            seconds = median_time([program, many] + names, rounds)
            print("%-58s %8d %8s %9.3f %9.1f" % ("picking 10,000 names from 100,000 entries, %s" % label,
                                                 len(names), "", seconds, peak_mib([program, many] + names)))


if __name__ == "__main__":
    main()
