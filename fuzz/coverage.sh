#!/bin/sh
# Source coverage that a fuzzing corpus reaches in the parser and the listing:
#   fuzz/coverage.sh <corpus-dir>...
# Builds the target with clang's source-based coverage (no sanitizers) in
# build-libfuzzer-cov, runs every input of the corpora once and prints
# llvm-cov's report for classfile/ and listing/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || { echo "usage: fuzz/coverage.sh <corpus-dir>..." >&2; exit 2; }
out=${KREL_FUZZ_COV_BUILD:-$root/build-libfuzzer-cov}
mkdir -p "$out"
cxx=${CLANGXX:-clang++}
sources="$(ls "$root"/classfile/*.cpp "$root"/listing/*/*.cpp) $root/platform/posix.cpp $root/fuzz/fuzz_krel.cpp"
$cxx -std=c++20 -O1 -g -I"$root" -I"$root/tests" -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping \
    $sources -o "$out/fuzz_krel_cov"
rm -f "$out"/*.profraw
LLVM_PROFILE_FILE="$out/run.profraw" "$out/fuzz_krel_cov" -runs=0 -max_len=16384 "$@" >"$out/replay.log" 2>&1
llvm-profdata merge -sparse "$out/run.profraw" -o "$out/run.profdata"
llvm-cov report "$out/fuzz_krel_cov" -instr-profile="$out/run.profdata" \
    "$root/classfile" "$root/listing"
