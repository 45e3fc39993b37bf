#!/usr/bin/env bash
# Two builds of krelx side by side in one run, round by round (the one, then
# the other, in each round), so that both see the same load: the whole of
# java.base.jmod and of a JDK runtime image in the full listing, the diff
# form and the declarations view, and a set of single class files one at a
# time (per file). Prints the median wall and user+sys seconds of each row,
# and the instructions callgrind counts for the per-file set when valgrind
# is here (repeatable whatever else the machine does).
#
#     bench/revisions.sh BEFORE_KRELX AFTER_KRELX [ROUNDS] [JMOD] [IMAGE]
set -u
before=${1:?usage: bench/revisions.sh BEFORE_KRELX AFTER_KRELX [ROUNDS] [JMOD] [IMAGE]}
after=${2:?usage: bench/revisions.sh BEFORE_KRELX AFTER_KRELX [ROUNDS] [JMOD] [IMAGE]}
rounds=${3:-7}
jmod=${4:-/usr/lib/jvm/java-17-openjdk-amd64/jmods/java.base.jmod}
image=${5:-/usr/lib/jvm/temurin-25-jdk-amd64/lib/modules}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 200 classes of java.base, unpacked, for the per-file rows.
mkdir -p "$work/classes"
python3 - "$jmod" "$work/classes" <<'PY'
import io, sys, zipfile
data = open(sys.argv[1], "rb").read()
z = zipfile.ZipFile(io.BytesIO(data[4:] if data[:4] == b"JM\x01\x00" else data))
names = sorted(n for n in z.namelist() if n.endswith(".class"))
for i, n in enumerate(names[:: max(1, len(names) // 200)][:200]):
    open("%s/c%03d.class" % (sys.argv[2], i), "wb").write(z.read(n))
PY
per_file() { for f in "$work"/classes/*.class; do "$1" "$f"; done; }

# "wall user+sys" of one command, its output thrown away (to the
# millisecond: java.base lists in a few hundredths of a second on many cores).
timed() {
    python3 -c '
import os, resource, subprocess, sys, time
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - t
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f %.3f" % (wall, r.ru_utime + r.ru_stime))' "$@"
}
rows=("java.base.jmod|$jmod" "java.base.jmod -d|-d $jmod" "java.base.jmod -a|-a $jmod")
[ -f "$image" ] && rows+=("JDK image|$image" "JDK image -d|-d $image")
export -f per_file
export work
for ((r = 1; r <= rounds; r++)); do
    for row in "${rows[@]}"; do
        name=${row%%|*}
        read -r -a argv <<<"${row#*|}"
        for side in before after; do
            echo "$name|$side|$(timed "${!side}" "${argv[@]}")" >>"$work/times"
        done
    done
    for side in before after; do
        echo "200 files one by one|$side|$(timed bash -c "per_file ${!side}")" >>"$work/times"
    done
done
printf '%-24s %12s %12s %14s %14s\n' row "wall before" "wall after" "user+sys bef." "user+sys aft."
python3 - "$work/times" <<'PY'
import statistics, sys
rows = {}
order = []
for line in open(sys.argv[1]):
    name, side, times = line.rstrip("\n").split("|")
    wall, cpu = map(float, times.split())
    if name not in rows:
        rows[name] = {"before": [], "after": []}
        order.append(name)
    rows[name][side].append((wall, cpu))
for name in order:
    b, a = rows[name]["before"], rows[name]["after"]
    med = lambda xs, i: statistics.median(x[i] for x in xs)
    print("%-24s %12.3f %12.3f %14.3f %14.3f" % (name, med(b, 0), med(a, 0), med(b, 1), med(a, 1)))
PY
if command -v valgrind >/dev/null; then
    for side in before after; do
        total=0
        for f in "$work"/classes/c00*.class; do
            n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${!side}" "$f" 2>&1 >/dev/null |
                sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
            total=$((total + n))
        done
        echo "callgrind, 10 classes one by one, $side: $total instructions"
    done
fi
