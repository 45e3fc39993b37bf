#!/bin/sh
# krelx --compare over two JDKs, on two cores, side by side in one run:
#   bench/compare.sh <krelx> [old JDK] [new JDK] [runs]
# 1. java.base: the old JDK's jmods/java.base.jmod against the new one's (a
#    JDK without jmods, as JDK 25's builds may come: its java.base is taken
#    out of its runtime image with its own jimage and packed with its own
#    jmod, classes only);
# 2. the two whole runtime images (lib/modules).
# Each run in each form (text, --json, --markdown) to /dev/null under
# `taskset -c 0,1` and /usr/bin/time -v; prints the median wall time and the
# largest peak RSS of each, and the status. Not part of the test run.
set -eu
krelx=$1
old=${2:-/usr/lib/jvm/java-17-openjdk-amd64}
new=${3:-/usr/lib/jvm/temurin-25-jdk-amd64}
runs=${4:-5}
work=$(mktemp -d /tmp/krel-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
new_base=$new/jmods/java.base.jmod
if [ ! -f "$new_base" ]; then
    "$new/bin/jimage" extract --dir "$work/x" --include 'regex:/java.base/.*' "$new/lib/modules"
    "$new/bin/jmod" create --class-path "$work/x/java.base" "$work/java.base.jmod"
    rm -rf "$work/x"
    new_base=$work/java.base.jmod
fi

measure() {  # name, then krelx's arguments
    name=$1
    shift
    : >"$work/times"
    i=0
    while [ $i -lt "$runs" ]; do
        status=0
        /usr/bin/time -v -o "$work/time" taskset -c 0,1 "$krelx" "$@" >/dev/null || status=$?
        awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = t[n] + (n > 1 ? 60 * t[n - 1] : 0); print s}
                    /Maximum resident/ {print "rss", $2}
                    /User time|System time/ {print "cpu", $2}' "$work/time" >>"$work/times"
        i=$((i + 1))
    done
    median=$(grep -v 'rss\|cpu' "$work/times" | sort -n | awk '{t[n++] = $1} END {print t[int((n - 1) / 2)]}')
    cpu=$(awk '$1 == "cpu" {c += $2} END {printf "%.2f", c / '"$runs"'}' "$work/times")
    rss=$(awk '$1 == "rss" && $2 > m {m = $2} END {print int(m / 1024)}' "$work/times")
    printf '%-24s median %.2f s  cpu %s s  peak %d MiB  status %d\n' "$name" "$median" "$cpu" "$rss" "$status"
}

for form in "" --json --markdown; do
    measure "java.base ${form:-text}" --compare $form "$old/jmods/java.base.jmod" "$new_base"
done
for form in "" --json --markdown; do
    measure "images ${form:-text}" --compare $form "$old/lib/modules" "$new/lib/modules"
done
