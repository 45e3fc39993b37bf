#!/bin/sh
# Makes the fuzzer's seed corpus in a fresh directory:
#   fuzz/make_corpus.sh <seed_gen binary> <directory>
# Seeds: the compiled fixtures (tests/fixtures/classes/*.class and, with the
# later constant kinds, tests/fixtures/modern/classes/*.class), the bundled
# examples (examples/*.class), the fixtures of the attributes krelx decodes
# (tests/fixtures/attrs/classes), the reproducers kept in tests/regressions/ and
# the hand-assembled classes that seed_gen writes (among them every later
# kind, invokedynamic and BootstrapMethods, well-formed and not).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seed_gen=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
for f in "$root"/tests/fixtures/classes/*.class "$root"/examples/*.class "$root"/tests/regressions/*; do
    [ -f "$f" ] || continue
    case "$f" in *README*) continue ;; esac
    cp "$f" "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"
done
for f in "$root"/tests/fixtures/modern/classes/*.class; do
    [ -f "$f" ] || continue
    cp "$f" "$dir/modern_$(basename "$f")"
done
# The fixtures of the attributes that krelx decodes, packages and modules
# included.
if [ -d "$root/tests/fixtures/attrs/classes" ]; then
    find "$root/tests/fixtures/attrs/classes" -name '*.class' | while read -r f; do
        cp "$f" "$dir/attrs_$(echo "${f#"$root"/tests/fixtures/attrs/classes/}" | tr '/' '_')"
    done
fi
"$seed_gen" "$dir"
echo "$(ls "$dir" | wc -l) seeds in $dir"
