#!/bin/sh
# Lists every class of some JDK modules with krelx, and counts how many of
# them krel refuses:
#   bench/jdk_modules.sh <krel> <krelx> <jmods directory> [module ...]
# The modules default to java.base, java.xml, jdk.compiler and jdk.jshell.
# Each .jmod is extracted into a scratch directory under /tmp, each class is
# listed with its output thrown away, and the exit statuses are counted per
# module; the time is that of the whole krelx run, process starts included.
# Not part of the test run: it needs a JDK's jmods and takes a while.
set -eu
krel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
krelx=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
jmods=$3
shift 3
[ $# -gt 0 ] || set -- java.base java.xml jdk.compiler jdk.jshell
work=$(mktemp -d /tmp/krel-jmods-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Prints "<count> <status>" lines for every class below a directory.
statuses() {
    find "$2" -name '*.class' -print0 | xargs -0 sh -c 'for f; do "$0" "$f" >/dev/null; echo $?; done' "$1" |
        sort | uniq -c | awk '{printf "%s%s=%s", sep, $2, $1; sep=" "} END {print ""}'
}

total_classes=0
total_time=0
for module in "$@"; do
    jmod extract --dir "$work/$module" "$jmods/$module.jmod"
    classes=$(find "$work/$module" -name '*.class' | wc -l)
    start=$(date +%s.%N)
    listed=$(statuses "$krelx" "$work/$module")
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc)
    refused=$(statuses "$krel" "$work/$module")
    echo "$module: $classes classes; krelx statuses: $listed in ${seconds}s; krel statuses: $refused"
    total_classes=$((total_classes + classes))
    total_time=$(echo "$total_time + $seconds" | bc)
    rm -rf "${work:?}/$module"
done
echo "all: $total_classes classes, krelx ${total_time}s"
