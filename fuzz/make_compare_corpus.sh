#!/bin/sh
# Makes the compare fuzzer's seed corpus in a fresh directory:
#   fuzz/make_compare_corpus.sh <directory> [pairs-dir]
# Each seed is two classes in fuzz_compare.cpp's framing (the old class's
# length in two bytes, little-endian, the old class, the new class): every
# fixture class (tests/fixtures/classes, modern/classes, decl/, examples/,
# fixtures/attrs/classes with its modules, exact/) with itself and with its
# neighbour in name order, and with no class on either
# side. With a directory of real releases of one library (jars side by side,
# default ../shared/real-pairs from the tree, or from
# the folder above it), the first classes of each
# jar next to the same classes of the following release. Classes of 64 KB and
# more are left out.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
pairs=${2:-}
if [ -z "$pairs" ]; then
    # From a worktree the shared folder is one level further up.
    for d in "$root/../shared/real-pairs" "$root/../../shared/real-pairs"; do
        [ -d "$d" ] && { pairs=$d; break; }
    done
fi
rm -rf "$dir"
mkdir -p "$dir"
n=0
prefix=pair_

# seed <old file or empty> <new file or empty>
seed() {
    size=0
    [ -z "$1" ] || size=$(wc -c <"$1")
    [ "$size" -lt 65536 ] || return 0
    n=$((n + 1))
    {
        printf "\\$(printf %03o $((size % 256)))\\$(printf %03o $((size / 256)))"
        [ -z "$1" ] || cat "$1"
        [ -z "$2" ] || cat "$2"
    } >"$dir/${prefix}$n"
}

list=$(find "$root/tests/fixtures/classes" "$root/tests/fixtures/modern/classes" "$root/tests/fixtures/decl" \
    "$root/tests/fixtures/attrs/classes" "$root/tests/fixtures/exact" \
    "$root/examples" -name '*.class' 2>/dev/null | sort)
previous=
for f in $list; do
    seed "$f" "$f"
    seed "$f" ""
    seed "" "$f"
    [ -z "$previous" ] || { seed "$previous" "$f"; seed "$f" "$previous"; }
    previous=$f
done

if [ -n "$pairs" ] && [ -d "$pairs" ] && command -v unzip >/dev/null; then
    scratch=$dir.jars
    rm -rf "$scratch"
    previous=
    j=0
    for jar in $(ls "$pairs"/*.jar 2>/dev/null | sort -V); do
        j=$((j + 1))
        prefix=real_$(basename "$jar" .jar)_
        mkdir -p "$scratch/$j"
        unzip -q -o "$jar" '*.class' -d "$scratch/$j" 2>/dev/null || true
        if [ -n "$previous" ]; then
            (cd "$previous" && find . -name '*.class' | sort | head -n 12) | while read -r c; do
                [ -f "$scratch/$j/$c" ] && seed "$previous/$c" "$scratch/$j/$c"
            done
        fi
        previous=$scratch/$j
    done
    rm -rf "$scratch"
fi
echo "$(ls "$dir" | wc -l) seeds in $dir"
