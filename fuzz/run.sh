#!/bin/sh
# Builds the fuzzer, makes the seed corpus and fuzzes for a bounded time:
#   fuzz/run.sh <seconds> [corpus-dir]
# KREL_FUZZ_TARGET picks the target: krel (the class-file parser and the
# listing, the default) or archive (the zip reader, then the same parser and
# listing for each entry, seeded with small archives and fuzz/archive.dict)
# or compare (two classes, krelx --compare's API rules, code comparison and
# reports, seeded with pairs of fixture classes: fuzz/make_compare_corpus.sh).
# The corpus grows in fuzz/corpus-run/work (work-archive for the archive
# target, work-compare for compare; git-ignored) unless a directory is
# given; each run starts from that corpus plus fresh seeds. The seeds, the
# findings and the log sit next to the corpus (<corpus>.seeds,
# <corpus>.artifacts, <corpus>.log), so runs on different corpora can go on
# side by side. KREL_FUZZ_BUILD names the build directory; KREL_FUZZ_FLAGS
# adds libFuzzer flags. Exits non-zero on
# any finding (crash, sanitizer report, leak, timeout, out-of-memory) and
# prints the executions and the coverage reached.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh <seconds> [corpus-dir]}
target=${KREL_FUZZ_TARGET:-krel}
run_dir=$root/fuzz/corpus-run
build=${KREL_FUZZ_BUILD:-$root/build-libfuzzer}

"$root/fuzz/build.sh" "$build" >/dev/null
case $target in
    krel) work=${2:-$run_dir/work}; dict=$root/fuzz/class.dict ;;
    archive) work=${2:-$run_dir/work-archive}; dict=$root/fuzz/archive.dict ;;
    compare) work=${2:-$run_dir/work-compare}; dict=$root/fuzz/class.dict ;;
    *) echo "fuzz: no target $target" >&2; exit 2 ;;
esac
fuzzer=$build/fuzz_$target
seeds=$work.seeds
artifacts=$work.artifacts
log=$work.log
if [ "$target" = krel ]; then
    "$root/fuzz/make_corpus.sh" "$build/seed_gen" "$seeds"
elif [ "$target" = compare ]; then
    "$root/fuzz/make_compare_corpus.sh" "$seeds"
else
    rm -rf "$seeds"
    mkdir -p "$seeds"
    "$build/archive_seed_gen" "$seeds"
    # A zip quine, built by the test that checks its refusal.
    if command -v python3 >/dev/null; then python3 "$root/tests/archive/check_quine.py" --write "$seeds/nested_real_quine.zip"; fi
    echo "$(ls "$seeds" | wc -l) seeds in $seeds"
fi
mkdir -p "$work" "$artifacts"
rm -f "$artifacts"/*

# -max_len keeps every run fast: a class of a few kilobytes already reaches
# every decoder, and the listing's length can grow with the square of the
# input (every String line repeats its text). -timeout catches hangs,
# -rss_limit_mb runaway memory; leaks are found by LeakSanitizer at exit of
# each input. Two classes of the compare target need a larger -max_len.
max_len=16384
[ "$target" != compare ] || max_len=65536
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
"$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -dict="$dict" -print_final_stats=1 ${KREL_FUZZ_FLAGS:-} -artifact_prefix="$artifacts/" \
    "$work" "$seeds" >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -n 1)
slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -n 1)
peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
corpus=$(ls "$work" | wc -l)
echo "fuzz ($target): ${seconds}s, ${executions:-?} executions, ${coverage:-no coverage line} of ${edges:-?} edges," \
    "corpus $corpus inputs, slowest input ${slowest:-?}s, peak RSS ${peak:-?} MB"

findings=$(ls "$artifacts" | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "fuzz: FINDING (fuzzer status $status); reproducers in $artifacts:"
    ls -l "$artifacts"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -n 20
    echo "full log: $log"
    exit 1
fi
echo "fuzz: no finding"
